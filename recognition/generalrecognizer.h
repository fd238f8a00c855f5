// SPDX-License-Identifier: GPL-3.0-or-later
// The general polyphonic recognizer ("Veltrin"): the default offline
// recognizer. It works on layers of frames x 98 pitch rows (row r = MIDI note
// 23 + r, note key r - 1), 220.5 samples (10 ms) per frame:
//   spectrogram layer -> peak layer -> onset layer -> short-run filter with gap
//   bridging -> onset move -> re-onset split -> short-run filter
// and then on note candidates (TPeak):
//   candidates -> harmonic filter -> equalizer and absolute volume -> tail
//   trimming -> minimum duration -> voices -> notes.
// Levels are level units (500 ln); -20000 in the peak layer marks "no peak".
//
// Its thresholds (DetectorParameters) and onset reach table are process-wide
// and rewritten at the start of every run: two general recognitions must never
// run at the same time. A run belongs to the calling thread (the worker of a
// long operation).
#pragma once

#include <array>
#include <vector>

#include "model/spectralmatrix.h"
#include "recognition/peaks.h"
#include "recognition/recognizer.h"

// The recognizer's internal thresholds.
struct TNoteDetectorParameters
{
    double minimumRun = 0.031;        // seconds: runs up to this long are dropped
    double gapBridge = 0.031;         // seconds: gaps up to this long are bridged
    int absoluteOffset = -5756;       // level units below the spectrogram maximum
    int relativeOffset = -4605;       // level units below the frame level
    double onsetReach = 0.12;         // seconds
    double reonsetThreshold = 500;    // level units of onset rise that split a run
    double overtoneThreshold = 0.2;   // share: less overtone support erases
    double harmonicThreshold = 0.3;   // share: a higher harmonic score erases
    double tailOverlap = 0.031;       // seconds
};

// The values in use; rewritten by TVeltrinRecognizer::setupInternalParameters.
extern TNoteDetectorParameters DetectorParameters;
// Entry r: 32.7 * 2^((r + 98) / 12), filled before every run; read by the onset move.
extern std::array<double, 98> OnsetReachTable;

class TVeltrinRecognizer : public Recognition::TGenericRecognizer
{
public:
    static constexpr int kRows = 98;
    static constexpr int kFirstMidi = 23;
    static constexpr short kNoPeak = -20000;
    static constexpr int kMaxVoices = 167;

    TVeltrinRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                       TFeatures& features);

    // Length check, tables, equalizer gains, thresholds, then processSequence().
    void processWaveToNotes() override;
    // DetectorParameters from Pitch.Veltrin.Sensitivity, .HarmonicsFiltering
    // and .VibratoSuppression.
    void setupInternalParameters();
    // The whole pipeline with progress and status texts.
    void processSequence();

    // The stages, each working on the members below. Public so that each can
    // be run on hand-made layers and candidate sets.
    void fillOnsetReachTable();
    void computeEqualizerGains();
    void makeOriginalLayer();
    // makeDefaultVisualization(220.5) and makeOriginalLayer() in one pass
    // over the samples (a display must be present).
    void makeDisplayAndOriginalLayer();
    // Frame levels of the spectrogram layer (part of makeOriginalLayer).
    void computeFrameLevels();
    void createPeakLayer();
    void getDiffTimeLayer();
    void filterShortPeaks(bool fillGaps);
    void moveOnsets();
    void disjointPeaks();
    void createPeaks();
    void filterHarmonics();
    void applyEqualizerAndSetAbsoluteVolume();
    void removeExtraIntersections();
    void applyMinimalNoteDuration();
    void applyPolyphony();
    void convertPeaksToNotes();
    void destroyExtraLayers();

    HSpectralMatrix layer;       // spectrogram: 98 rows from MIDI 23, frame length 220.5
    HSpectralMatrix peakLayer;   // the level where a peak lies, kNoPeak elsewhere
    HSpectralMatrix onsetLayer;  // level rise per frame, with the neighbours' rises
    std::vector<int> frameLevels;  // level of the summed intensity of each frame
    int frameCount = 0;
    int spectrogramMaximum = 0;
    int absoluteThreshold = 0;
    double frameLength = 220.5;  // samples
    std::array<int, kRows> equalizerGains{};  // level offset per key 0..97 (84..97 hold 0)
    TPeaks candidates;
};
