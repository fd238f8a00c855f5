// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/spectra.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/progress.h"
#include "model/hwav.h"
#include "model/spectralmatrix.h"
#include "recognition/filterbank.h"

namespace Recognition {

namespace {
// The largest block asked of the sample source at once. The first frame
// reaches back to sample 0, which for a late selection in a long recording is
// millions of samples; the bank's countdown and state carry across calls, so
// splitting changes nothing in the result.
constexpr int kMaxBlock = 65536;
}  // namespace

short levelOfIntensity(float intensity)
{
    const double level = 500.0 * std::log(static_cast<double>(intensity) + 0.00001);
    // NaN is tested before the range checks because every comparison with NaN is false, so it
    // would otherwise reach the conversion.
    if (!std::isfinite(level)) return static_cast<short>(kFloorLevel);
    if (level >= 32767.0) return 32767;
    // An intensity is never negative, so the level is never below the floor;
    // the guard only keeps the conversion defined.
    if (level <= -32768.0) return -32768;
    // The int conversion truncates toward zero: 500 ln(1e-5) ≈ -5756.46 becomes -5756.
    return static_cast<short>(static_cast<int>(level));
}

void createSpectraSetFromBlocks(const TBlockSource& source, int selectionBegin, int selectionEnd,
                                double frameLength, double cents, const std::vector<TSpectraLayout>& layouts)
{
    const double begin = selectionBegin;
    // Rounds to the nearest frame count: 1000 samples at frame length 300 give 3.33 + 0.5, so 3
    // frames. An empty or reversed selection gives 0 frames; then no samples are fed and the
    // matrices are only reinitialized.
    const int frames =
        std::max(0, static_cast<int>((static_cast<double>(selectionEnd) - begin) / frameLength + 0.5));
    std::vector<std::unique_ptr<TSensors>> banks;
    for (const TSpectraLayout& l : layouts) {
        l.matrix->reInit(l.firstMidi - 24, l.noteCount, frameLength, frames, l.binsPerNote);
        // The second argument is the bin distance from the lowest note up to MIDI 69: firstMidi 23
        // with 2 bins per note gives 92, and 85 notes give 170 bins in all.
        banks.push_back(std::make_unique<TSensors>(22050, (69 - l.firstMidi) * l.binsPerNote,
                                                   l.noteCount * l.binsPerNote, 1.0 / l.binsPerNote));
        // Cents become semitones for the bank: +25 cents gives 0.25.
        banks.back()->SetFrequencyDeviation(static_cast<float>(cents / 100));
    }

    std::vector<int> block;
    // Starting at 0 makes frame 0 feed every sample from the start of the recording up to its own
    // end.
    int previousEnd = 0;
    for (int h = 0; h < frames; ++h) {
        // Each end is computed from begin rather than added up, so a fractional frame length does
        // not drift: begin 1000 with length 220.5 gives ends 1220, 1441 and 1661.
        const int end = static_cast<int>(begin + (h + 1) * frameLength);
        for (int from = previousEnd; from < end;) {
            const int count = std::min(kMaxBlock, end - from);
            source(block, from, count);
            // Every bank gets the same block, which is how the layouts share one fetch of the
            // samples.
            for (auto& bank : banks)
                bank->ProcessSamples(block.data(), count);
            from += count;
        }
        for (size_t i = 0; i < layouts.size(); ++i) {
            const float* intensity = banks[i]->GetIntensities();
            HSpectralBar& bar = layouts[i].matrix->frames[h];
            const int bins = layouts[i].noteCount * layouts[i].binsPerNote;
            for (int k = 0; k < bins; ++k)
                bar[k] = levelOfIntensity(intensity[k]);
        }
        // Progress is reported after frame h is stored. A cancel thrown here leaves frames 0..h
        // filled and skips findAbsoluteMaximum; the reported value stops at (frames - 1) / frames.
        ProgressMeter::setLocalProgressAndCheckCancel(static_cast<float>(h) / static_cast<float>(frames));
        previousEnd = std::max(previousEnd, end);
    }
    for (const TSpectraLayout& l : layouts)
        l.matrix->findAbsoluteMaximum();
}

void createSpectraFromBlocks(const TBlockSource& source, int selectionBegin, int selectionEnd,
                             HSpectralMatrix& matrix, double frameLength, int firstMidi, int noteCount,
                             double cents, int binsPerNote)
{
    createSpectraSetFromBlocks(source, selectionBegin, selectionEnd, frameLength, cents,
                               {{&matrix, firstMidi, noteCount, binsPerNote}});
}

namespace {
TBlockSource blocksOf(hwav& wave)
{
    // The lambda holds a reference to wave, so the source is valid only while the wave lives; both
    // callers use it within the call.
    return [&wave](std::vector<int>& out, int begin, int count) { wave.makeBlock(out, begin, count); };
}
}  // namespace

void createSpectraSetFromWave(hwav& wave, double frameLength, double cents,
                              const std::vector<TSpectraLayout>& layouts)
{
    createSpectraSetFromBlocks(blocksOf(wave), wave.selectionBegin, wave.selectionEnd, frameLength, cents,
                               layouts);
}

void createSpectraFromWave(hwav& wave, HSpectralMatrix& matrix, double frameLength, int firstMidi,
                           int noteCount, double cents, int binsPerNote)
{
    createSpectraFromBlocks(blocksOf(wave), wave.selectionBegin, wave.selectionEnd, matrix, frameLength, firstMidi,
                            noteCount, cents, binsPerNote);
}

}  // namespace Recognition
