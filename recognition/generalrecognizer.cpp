// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/generalrecognizer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/errors.h"
#include "foundation/progress.h"
#include "foundation/translation.h"
#include "model/hwav.h"
#include "recognition/spectra.h"

// Only gapBridge, absoluteOffset, relativeOffset, reonsetThreshold, overtoneThreshold and
// harmonicThreshold are rewritten by setupInternalParameters; minimumRun, onsetReach and
// tailOverlap keep the struct's defaults.
TNoteDetectorParameters DetectorParameters;
std::array<double, 98> OnsetReachTable{};

namespace {
constexpr short kNoPeak = TVeltrinRecognizer::kNoPeak;
constexpr int kRows = TVeltrinRecognizer::kRows;
}  // namespace

TVeltrinRecognizer::TVeltrinRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes,
                                       const halgdat& parameters, TFeatures& features)
    : TGenericRecognizer(wave, display, notes, parameters, features)
{
}

void TVeltrinRecognizer::processWaveToNotes()
{
    checkMinAudioLength();
    fillOnsetReachTable();
    computeEqualizerGains();
    frameLength = 220.5;
    // A rounded estimate (22050 selected samples give 100 frames); computeFrameLevels replaces it
    // with the spectrogram layer's own frame count.
    frameCount = static_cast<int>(
        (static_cast<double>(mWave.selectionEnd) - static_cast<double>(mWave.selectionBegin)) / 220.5 + 0.5);
    setupInternalParameters();
    processSequence();
}

void TVeltrinRecognizer::fillOnsetReachTable()
{
    // Example: row 0 gives 32.7 * 2^(98/12), about 9398; moveOnsets divides the onset reach by
    // these entries.
    for (int r = 0; r < kRows; ++r)
        OnsetReachTable[r] = 32.7 * std::pow(2.0, (r + 98) / 12.0);
}

void TVeltrinRecognizer::computeEqualizerGains()
{
    int corrections[halgdat::kKeyCount];
    mParameters.readfreqcorr(corrections);
    // Rows from halgdat::kKeyCount up to kRows get no correction and must stay 0.
    equalizerGains.fill(0);
    for (int k = 0; k < halgdat::kKeyCount; ++k)
        equalizerGains[k] = static_cast<int>(1000.0 * std::log(corrections[k] / 1000.0 + 0.00001));
}

void TVeltrinRecognizer::setupInternalParameters()
{
    const double s = mParameters.Pitch_Veltrin_Sensitivity.value;
    const double h = mParameters.Pitch_Veltrin_HarmonicsFiltering.value;
    const double v = mParameters.Pitch_Veltrin_VibratoSuppression.value;
    TNoteDetectorParameters p;
    // Vibrato suppression up to 50 keeps 31 ms; at 100 gaps of up to 66 ms are bridged.
    p.gapBridge = v > 50 ? 0.031 + 0.0007 * (v - 50) : 0.031;
    // Frame levels are 500 ln(power), so 115.129 (50 ln 10) turns decibels into level units.
    // Sensitivity 0 gives -20 dB, which truncates to -2302.
    p.absoluteOffset = static_cast<int>((-20.0 - s / 1.5) * 115.129);
    p.relativeOffset = static_cast<int>((-6.0 - s / 1.5) * 115.129);
    // Vibrato suppression 50 gives a split threshold of 500 onset units.
    p.reonsetThreshold = 10 * v;
    p.overtoneThreshold = (s - 50) * -0.004 + 0.2;
    // Harmonics filtering 0 gives 1.05 and 75 gives 0.3.
    p.harmonicThreshold = h * -0.01 + 1.05;
    DetectorParameters = p;
}

void TVeltrinRecognizer::processSequence()
{
    const std::string veltrin = LLL("Veltrin", 1041);
    sendinfo((std::string(LLL("Calculating Spectra", 11488)) + " - " + veltrin + "...").c_str());
    if (mNoDisplay) {
        ProgressMeter::setLocalBoundaries(0, 0.4);
        makeDefaultVisualization(220.5);
        ProgressMeter::setNextMilestone(0.68);
        makeOriginalLayer();
    } else {
        // The display spectrogram and the layer share their frames: both are
        // computed in one pass, so a long or compressed recording is read
        // (and for a late selection its pre-roll run) once, not twice. The
        // matrices are the same as from two separate passes.
        ProgressMeter::setLocalBoundaries(0, 0.68);
        makeDisplayAndOriginalLayer();
    }
    sendinfo((std::string(LLL("Getting Notes", 11489)) + " - " + veltrin + "...").c_str());
    createPeakLayer();
    getDiffTimeLayer();
    // The first short-run filter also bridges gaps. The second, after disjointPeaks has split
    // runs, only drops the short pieces the split left.
    filterShortPeaks(true);
    moveOnsets();
    disjointPeaks();
    filterShortPeaks(false);
    ProgressMeter::setProgress(0.75);
    createPeaks();
    ProgressMeter::setNextMilestone(0.95);
    filterHarmonics();
    applyEqualizerAndSetAbsoluteVolume();
    removeExtraIntersections();
    applyMinimalNoteDuration();
    applyPolyphony();
    convertPeaksToNotes();
    // Only the onset layer is released; layer and peakLayer stay for later use.
    destroyExtraLayers();
    ProgressMeter::setProgress(1.0);
}

void TVeltrinRecognizer::makeOriginalLayer()
{
    Recognition::createSpectraFromWave(mWave, layer, 220.5, kFirstMidi, kRows, tuningOffset(), 1);
    computeFrameLevels();
}

void TVeltrinRecognizer::makeDisplayAndOriginalLayer()
{
    Recognition::createSpectraSetFromWave(mWave, 220.5, tuningOffset(),
                                          {{mDisplay, 23, 85, 2}, {&layer, kFirstMidi, kRows, 1}});
    computeFrameLevels();
}

void TVeltrinRecognizer::computeFrameLevels()
{
    // Every later stage loops over this count, so it must match the layer's actual frames.
    frameCount = layer.frameCount;
    frameLevels.assign(frameCount, 0);
    for (int f = 0; f < frameCount; ++f) {
        double sum = 0.0;
        for (int r = 0; r < kRows; ++r)
            sum += std::exp(2.0 * layer.frames[f][r] / 1000.0);
        const double level = 500.0 * std::log(sum + 0.00001);
        frameLevels[f] = static_cast<short>(static_cast<int>(level));
    }
}

void TVeltrinRecognizer::createPeakLayer()
{
    peakLayer.reInit(0, kRows, frameLength, frameCount, 1);
    spectrogramMaximum = layer.findAbsoluteMaximum();
    absoluteThreshold = spectrogramMaximum + DetectorParameters.absoluteOffset;
    const int relative = DetectorParameters.relativeOffset;
    for (int f = 0; f < frameCount; ++f) {
        const HSpectralBar& l = layer.frames[f];
        HSpectralBar& p = peakLayer.frames[f];
        std::fill(p.begin(), p.end(), kNoPeak);
        // The first and last frames never hold peaks. Rows 0 and 97 are skipped because they lack
        // a neighbour on both sides.
        if (f == 0 || f == frameCount - 1) continue;
        for (int r = 1; r <= kRows - 2; ++r) {
            const int x = l[r];
            // A cell at the floor holds no energy: in digital silence every
            // row would otherwise be a plateau "peak" that passes thresholds
            // relative to a silent recording's own maximum.
            if (x > Recognition::kFloorLevel && x >= l[r - 1] && x >= l[r + 1] && x >= absoluteThreshold &&
                x >= frameLevels[f] + relative)
                p[r] = l[r];
        }
    }
}

void TVeltrinRecognizer::getDiffTimeLayer()
{
    onsetLayer.reInit(0, kRows, frameLength, frameCount, 1);
    // Raw rises are kept apart from the onset layer so that the neighbour sums below read
    // unmodified values and never cascade. Example: a level going from 1000 to 1500 gives a rise
    // of 300.
    std::vector<std::array<short, kRows>> rise(frameCount);
    for (int f = 0; f < frameCount; ++f)
        for (int r = 0; r < kRows; ++r)
            rise[f][r] = f == 0 ? 0
                                : static_cast<short>(static_cast<int>(
                                      (layer.frames[f][r] - layer.frames[f - 1][r]) * 0.6));
    for (int f = 0; f < frameCount; ++f) {
        HSpectralBar& o = onsetLayer.frames[f];
        for (int r = 0; r < kRows; ++r)
            o[r] = rise[f][r];
        for (int r = 1; r <= kRows - 2; ++r) {
            // Only a positive rise gains its neighbours' positive rises.
            if (rise[f][r] <= 0) continue;
            if (rise[f][r - 1] > 0) o[r] = static_cast<short>(o[r] + rise[f][r - 1]);
            if (rise[f][r + 1] > 0) o[r] = static_cast<short>(o[r] + rise[f][r + 1]);
        }
    }
}

void TVeltrinRecognizer::filterShortPeaks(bool fillGaps)
{
    // With the default 31 ms: 683 samples / 220.5 truncates to 3 frames. gapFrames uses the same
    // arithmetic.
    const int minFrames =
        static_cast<int>(static_cast<int>(DetectorParameters.minimumRun * 22050) / 220.5);
    const int gapFrames = static_cast<int>(static_cast<int>(DetectorParameters.gapBridge * 22050) / 220.5);
    auto P = [this](int f, int r) -> short& { return peakLayer.frames[f][r]; };
    for (int f = 0; f <= frameCount - 2; ++f) {
        for (int r = 1; r <= kRows - 2; ++r) {
            // f must be the last frame of a run: a peak at f and none at f + 1.
            if (P(f, r) == kNoPeak || P(f + 1, r) != kNoPeak) continue;
            if (fillGaps) {
                // The lookahead covers at most gapFrames frames after f (for f = 10 and 3 frames:
                // 11 to 13). Once a peak reappears there, the gap is filled with spectrogram
                // levels and the run is kept.
                const int hi = std::min(f + 1 + gapFrames, frameCount);
                int k = f + 1;
                while (k < hi && P(k, r) == kNoPeak)
                    ++k;
                if (k < hi) {
                    for (int m = f + 1; m < k; ++m)
                        P(m, r) = layer.frames[m][r];
                    continue;
                }
            }
            // Walks back to the run's first frame, but no further than lo. Example: f = 10 and
            // minFrames 3 give lo = 7; a run of frames 8 to 10 is erased, while one reaching frame
            // 7 is kept.
            const int lo = std::max(f - minFrames, 0);
            int m = f;
            while (m > lo && P(m - 1, r) != kNoPeak)
                --m;
            if (m > lo) {
                for (int k = m; k <= f; ++k)
                    P(k, r) = kNoPeak;
            }
        }
    }
}

void TVeltrinRecognizer::moveOnsets()
{
    const int reachSamples = static_cast<int>(DetectorParameters.onsetReach * 22050);
    for (int f = 0; f <= frameCount - 2; ++f) {
        for (int r = 0; r < kRows; ++r) {
            if (peakLayer.frames[f][r] != kNoPeak || peakLayer.frames[f + 1][r] == kNoPeak) continue;
            // Example for row 0: 2646 / (9398 * 0.03125) truncates to 9 samples, well under a
            // frame. So at f = 10, start = trunc(9.96) = 9, and frames 10 and 9 are compared.
            const int w = static_cast<int>(reachSamples / (OnsetReachTable[r] * 0.03125));
            const int start = static_cast<int>(std::max(f - w / 220.5, 0.0));
            int best = f + 1;
            int bestRise = onsetLayer.frames[f + 1][r];
            // Only a strictly larger rise moves the onset, so on ties the later frame wins. If no
            // earlier frame beats frame f + 1, nothing changes.
            for (int m = f; m >= start; --m) {
                if (onsetLayer.frames[m][r] > bestRise) {
                    best = m;
                    bestRise = onsetLayer.frames[m][r];
                }
            }
            for (int m = best; m <= f; ++m)
                peakLayer.frames[m][r] = layer.frames[m][r];
        }
    }
}

void TVeltrinRecognizer::disjointPeaks()
{
    const double threshold = DetectorParameters.reonsetThreshold;
    for (int f = 0; f <= frameCount - 2; ++f) {
        for (int r = 0; r < kRows; ++r) {
            // Only run starts are handled: no peak at f, a peak at f + 1, and frame f + 2 present.
            if (peakLayer.frames[f][r] != kNoPeak || f + 2 >= frameCount || peakLayer.frames[f + 1][r] == kNoPeak)
                continue;
            for (int k = f + 2; k < frameCount; ++k) {
                if (peakLayer.frames[k][r] == kNoPeak) break;
                // Clearing the frame before a strong rise splits the run. The outer loop then
                // meets that cleared frame as a new run start and scans on from there.
                if (static_cast<double>(onsetLayer.frames[k][r]) > threshold) peakLayer.frames[k - 1][r] = kNoPeak;
            }
        }
    }
}

void TVeltrinRecognizer::destroyExtraLayers() { onsetLayer.resize(0); }
