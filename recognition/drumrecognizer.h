// SPDX-License-Identifier: GPL-3.0-or-later
// The drum recognizer (Pitch.Method 9): a 96-note spectrogram with 7 ms
// frames; a frame where many rows rise at once, weighted towards the high
// rows, is a hit; the drum detector's centroid sorts each hit into a low,
// medium or high drum; the strongest hit of each cluster becomes one General
// MIDI percussion note on channel 10.
//
// Times are samples at 22050 Hz from the selection begin; levels level units.
#pragma once

#include <cstdint>
#include <vector>

#include "model/spectralmatrix.h"
#include "recognition/drumdetector.h"
#include "recognition/recognizer.h"

class TDrumRecognizer : public Recognition::TGenericRecognizer
{
public:
    static constexpr int kRows = 96;          // MIDI 24 (C1) .. 119 (B8)
    static constexpr double kFrameLength = 154.35;
    static constexpr int kClusterSpan = 1500;  // samples
    static constexpr int kNoteLength = 3307;   // samples (150 ms)

    TDrumRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                    TFeatures& features);

    void processWaveToNotes() override;

    // The members below from the parameters.
    void setupFromParameters();
    void createSpectra();
    // Hits by score, then FilterDrums().
    void processdrums();
    void FilterDrums();
    void detectnotes();

    // 0 below the low margin, 2 at or above the high margin, else 1.
    int convertToPitch(double centroid) const;
    // The velocity of trunc((hit level - loudest frame level) x velocity factor).
    int getMidiVelocity(const TDrumInfo& hit) const;
    // The onset score of frame i (i >= 1) of the drum spectrogram.
    int scoreFrame(int i) const;
    // Row weight: 0 for rows 0..11 up to 107 for row 95.
    static int rowWeight(int row);

    double frameLength = kFrameLength;
    double velocityFactor = 1.0;
    std::int16_t loudestFrameLevel = 0;
    std::int32_t minimumVelocity = 0;
    std::int32_t riseThreshold = 0;
    std::int32_t spreadThreshold = 3400;
    std::int32_t scoreThreshold = 0;
    std::int32_t boosts[3] = {0, 0, 0};
    bool detect[3] = {true, true, true};
    std::int32_t drumKeys[3] = {0, 0, 0};  // note keys: instrument + 11 (MIDI instrument + 35)
    double lowMargin = 0, highMargin = 0;  // Hz
    double equalizerGains[kRows] = {};
    HSpectralMatrix spectrogram;
    std::vector<std::int32_t> frameLevels;
    TDrumLineData bandData;
    TDrumList hits, chosenHits;
};
