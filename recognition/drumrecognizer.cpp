// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/drumrecognizer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/errors.h"
#include "foundation/progress.h"
#include "foundation/translation.h"
#include "model/notes.h"
#include "recognition/notesf.h"
#include "recognition/peaks.h"
#include "recognition/spectra.h"

TDrumRecognizer::TDrumRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                                 TFeatures& features)
    : TGenericRecognizer(wave, display, notes, parameters, features)
{
    setupFromParameters();
}

// Each value is derived from the current parameters. Sensitivity 50 gives riseThreshold 200 and
// scoreThreshold 8000. An equalizer coefficient of 1000 gives gain 0 and 2000 gives about 346
// level units. Rows from 83 up all take coefficient 83.
void TDrumRecognizer::setupFromParameters()
{
    const halgdat& p = mParameters;
    velocityFactor = std::exp(int(p.Notes_VelocityRange) * 0.125);
    minimumVelocity = p.Notes_MinVelocity;
    const int s = p.Pitch_Drums_Sensitivity;
    riseThreshold = std::max(450 - 5 * s, 0);
    spreadThreshold = 3400;
    scoreThreshold = 13000 - 100 * s;
    boosts[0] = p.Pitch_Drums_Low_Boost;
    boosts[1] = p.Pitch_Drums_Medium_Boost;
    boosts[2] = p.Pitch_Drums_High_Boost;
    detect[0] = int(p.Pitch_Drums_Low_Detect) != 0;
    detect[1] = int(p.Pitch_Drums_Medium_Detect) != 0;
    detect[2] = int(p.Pitch_Drums_High_Detect) != 0;
    drumKeys[0] = int(p.Pitch_Drums_Low_Instrument) + 11;
    drumKeys[1] = int(p.Pitch_Drums_Medium_Instrument) + 11;
    drumKeys[2] = int(p.Pitch_Drums_High_Instrument) + 11;
    lowMargin = NotesF[int(p.Pitch_Drums_LowMarginKey)];
    highMargin = NotesF[int(p.Pitch_Drums_HighMarginKey)];
    for (int k = 0; k < kRows; ++k) {
        const int c = p.Equalizer.pitchCoefficients[static_cast<size_t>(std::min(k, 83))];
        equalizerGains[k] = static_cast<std::int16_t>(static_cast<int>(500.0 * std::log(c / 1000.0 + 0.00001)));
    }
}

void TDrumRecognizer::processWaveToNotes()
{
    checkMinAudioLength();
    // Runs again here so that parameters changed since construction take effect before the spectra
    // and hits are made.
    setupFromParameters();
    sendinfo((std::string(LLL("Calculating Spectra", 11488)) + "...").c_str());
    ProgressMeter::setLocalBoundaries(0, 0.5);
    makeDefaultVisualization(220.5);
    ProgressMeter::setNextMilestone(0.8);
    createSpectra();
    sendinfo(LLL("Detecting drums...", 11169));
    // processdrums reads the spectrogram and frame levels built by createSpectra, and detectnotes
    // reads the chosenHits left by processdrums, so these three calls must run in this order.
    processdrums();
    detectnotes();
}

void TDrumRecognizer::createSpectra()
{
    Recognition::createSpectraFromWave(mWave, spectrogram, frameLength, 24, kRows, tuningOffset(), 1);
    const int frames = static_cast<int>(spectrogram.frames.size());
    frameLevels.assign(static_cast<size_t>(frames), 0);
    loudestFrameLevel = -32768;
    for (int f = 0; f < frames; ++f) {
        HSpectralBar& bar = spectrogram.frames[static_cast<size_t>(f)];
        // Only the top octave (C8..B8) gets a gain, that of B7.
        double sum = 0.0;
        for (int k = 84; k < kRows; ++k) {
            bar[static_cast<size_t>(k)] =
                static_cast<std::int16_t>(static_cast<int>(bar[static_cast<size_t>(k)] + equalizerGains[k]));
            sum += std::exp(2.0 * bar[static_cast<size_t>(k)] / 1000.0);
        }
        // The level is 500 ln of the summed powers of rows 84..95, so a frame with one
        // nonzero-power row of value x gets level x.
        frameLevels[static_cast<size_t>(f)] = static_cast<std::int16_t>(static_cast<int>(500.0 * std::log(sum + 0.00001)));
        loudestFrameLevel = static_cast<std::int16_t>(std::max<int>(loudestFrameLevel, frameLevels[static_cast<size_t>(f)]));
    }
    // With no frames the starting value -32768 would remain, so it is set to 0 instead.
    if (frames == 0) loudestFrameLevel = 0;
}

int TDrumRecognizer::rowWeight(int j)
{
    // The weights join without steps: 72 at row 72, 96 at row 84, and 107 at row 95.
    if (j < 12) return 0;
    if (j <= 72) return j;
    if (j <= 84) return 72 + 2 * (j - 72);
    return 96 + (j - 84);
}

int TDrumRecognizer::scoreFrame(int i) const
{
    const HSpectralBar& now = spectrogram.frames[static_cast<size_t>(i)];
    const HSpectralBar& before = spectrogram.frames[static_cast<size_t>(i - 1)];
    const int level = frameLevels[static_cast<size_t>(i)];
    auto qualifies = [&](int j) {
        const int x = now[static_cast<size_t>(j)];
        // A row qualifies when it lies within 8000 of the loudest frame level, within
        // spreadThreshold of this frame's level, and rose by more than riseThreshold since the
        // previous frame.
        return loudestFrameLevel - x < 8000 && level - x < spreadThreshold &&
               x - before[static_cast<size_t>(j)] > riseThreshold;
    };
    int score = 0;
    int j = 0;
    while (j < kRows) {
        if (!qualifies(j)) {
            ++j;
            continue;
        }
        const int a = j;
        while (j < kRows && qualifies(j)) ++j;
        const int n = j - a;
        // A run scores (weight of first row + weight of last row) x min(n, cap) x n, where the cap
        // is 4 only for a run ending at row 95. Rows 60..64 give 124 x 3 x 5 = 1860, and rows
        // 90..95 give 209 x 4 x 6 = 5016.
        if (j == kRows)
            score += (rowWeight(a) + rowWeight(kRows - 1)) * std::min(n, 4) * n;
        else
            score += (rowWeight(a) + rowWeight(j - 1)) * std::min(n, 3) * n;
    }
    return score;
}

int TDrumRecognizer::convertToPitch(double centroid) const
{
    if (centroid < lowMargin) return 0;
    if (centroid >= highMargin) return 2;
    return 1;
}

int TDrumRecognizer::getMidiVelocity(const TDrumInfo& hit) const
{
    return Recognition::velocityOfLevel(static_cast<int>((hit.level - loudestFrameLevel) * velocityFactor));
}

void TDrumRecognizer::processdrums()
{
    TDrumDetector detector(mWave, bandData);
    hits.clear();
    const int frames = static_cast<int>(spectrogram.frames.size());
    const int reach = static_cast<int>(kNoteLength / kFrameLength);  // 21 frames
    // Starting at 2 keeps frame i - 1, which scoreFrame reads, inside the spectrogram.
    for (int i = 2; i < frames; ++i) {
        const int score = scoreFrame(i);
        if (score <= scoreThreshold) continue;
        TDrumInfo hit;
        hit.time = static_cast<std::int32_t>(i * frameLength);
        detector.AnalyseDrum(hit);
        hit.score = score;
        hit.drumClass = convertToPitch(hit.centroid);
        // The level is the loudest of up to 21 following frames (3307 / 154.35, truncated),
        // clipped at the last frame, so a hit never exceeds loudestFrameLevel.
        const int m = std::min(frames - i - 1, reach);
        int level = frameLevels[static_cast<size_t>(i)];
        for (int f = i; f <= i + m; ++f) level = std::max(level, frameLevels[static_cast<size_t>(f)]);
        hit.level = static_cast<std::int16_t>(level);
        if (getMidiVelocity(hit) >= minimumVelocity) hits[hit.time] = hit;
    }
    FilterDrums();
}

void TDrumRecognizer::FilterDrums()
{
    chosenHits.clear();
    if (hits.empty()) return;
    auto it = hits.begin();
    TDrumInfo best = it->second;
    ++it;
    for (;;) {
        // The window runs from the current best, not from the cluster's first hit.
        if (it != hits.end() && it->first - best.time < kClusterSpan) {
            if (it->second.score > best.score) best = it->second;
            ++it;
            continue;
        }
        // The best hit is stored when the cluster ends, and also after the last hit, so the final
        // cluster is never lost.
        chosenHits[best.time] = best;
        if (it == hits.end()) break;
        best = it->second;
        ++it;
    }
}

void TDrumRecognizer::detectnotes()
{
    const bool differentiate = int(mParameters.Pitch_Drums_DiffInstruments) != 0;
    const bool velocities = int(mParameters.Pitch_Drums_DiffVelocity) != 0;
    int c = 120;
    for (const auto& entry : chosenHits) {
        const TDrumInfo& hit = entry.second;
        // Without differentiation every hit uses the medium class's detect flag and key.
        const int cls = differentiate ? hit.drumClass : 1;
        if (!detect[cls]) continue;
        // The boost follows the hit's own class even when all hits share one key.
        if (velocities) c = getMidiVelocity(hit) + boosts[hit.drumClass];
        // Without velocity differentiation c stays 120 for every note, and all notes pass or all
        // fail this test together.
        if (c < minimumVelocity) continue;
        // The note lasts 3307 samples, and c maps through integer division: 120 gives -162 and 127
        // gives 0.
        mNotes.InsertNote(hit.time, static_cast<long long>(hit.time) + kNoteLength,
                          static_cast<unsigned char>(drumKeys[cls]), (693 * c - 88026) / 30, 1, 1, 10);
    }
}
