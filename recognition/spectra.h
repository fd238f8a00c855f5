// SPDX-License-Identifier: GPL-3.0-or-later
// The note spectrogram of a selection: a resonator bank on a pitch grid run
// over the samples, its intensities read once per frame as levels.
#pragma once

#include <functional>
#include <vector>

class hwav;
class HSpectralMatrix;

namespace Recognition {

// Level units (500 ln) of silence: an intensity of 0 gives trunc(500 ln 1e-5).
constexpr int kFloorLevel = -5756;

// The spectrogram level of an intensity: trunc(500 ln(I + 1e-5)), with the
// intensity widened to double. A non-finite intensity (a resonator that ran
// away) counts as silence, and levels above 32767 stay at 32767, so the
// 16-bit result is always defined.
short levelOfIntensity(float intensity);

// Puts `count` samples, frames begin .. begin+count-1, into `out` (zeros
// outside the recording).
using TBlockSource = std::function<void(std::vector<int>& out, int begin, int count)>;

// Fills `matrix` with the spectrogram of the samples [selectionBegin,
// selectionEnd) taken from `source`.
//   frameLength  samples at 22050 Hz per frame, may be fractional;
//   firstMidi    MIDI number of the lowest note;
//   noteCount    notes (semitones) covered;
//   cents        tuning offset of the recording, positive = sharp;
//   binsPerNote  bins per semitone.
// frames = trunc((end - begin) / frameLength + 0.5); frame h holds the bank's
// levels after the samples up to trunc(begin + (h + 1) * frameLength). The
// bank starts at sample 0 of the recording, so frame 0 also reflects the
// audio before the selection; that pre-roll is fed in bounded blocks.
// Reports h / frames per frame through the global progress meter, whose
// cancel check may throw (the matrix then holds the frames done so far).
void createSpectraFromBlocks(const TBlockSource& source, int selectionBegin, int selectionEnd,
                             HSpectralMatrix& matrix, double frameLength, int firstMidi, int noteCount,
                             double cents, int binsPerNote);

// The same over the current selection of `wave`.
void createSpectraFromWave(hwav& wave, HSpectralMatrix& matrix, double frameLength, int firstMidi,
                           int noteCount, double cents, int binsPerNote);

// One spectrogram of a set computed together.
struct TSpectraLayout
{
    HSpectralMatrix* matrix;
    int firstMidi;
    int noteCount;
    int binsPerNote;
};

// Several spectrograms with the same frame length and tuning in one pass over
// the samples: each matrix gets exactly what createSpectraFromBlocks would
// give it, but the samples (decoded, resampled, read back from a long file)
// are fetched once. Progress h / frames is reported once per frame.
void createSpectraSetFromBlocks(const TBlockSource& source, int selectionBegin, int selectionEnd,
                                double frameLength, double cents, const std::vector<TSpectraLayout>& layouts);
void createSpectraSetFromWave(hwav& wave, double frameLength, double cents,
                              const std::vector<TSpectraLayout>& layouts);

}  // namespace Recognition
