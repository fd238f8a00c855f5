// SPDX-License-Identifier: GPL-3.0-or-later
// A short piece of music made for the analysis and property dialogs: a
// seeded melody over the G major scale (its tonic triad favoured), played
// a few cents sharp, synthesised, transcribed by the real recognition entry
// and analysed as the conversion does it (global tuning, then the key
// candidates of the notes). Shared by the dialog tests and their pictures.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/keydetect.h"
#include "recognition/recognition.h"
#include "recognition/tuning.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace ruvo::test {

struct TAnalysedPiece
{
    std::shared_ptr<TNotes> notes = std::make_shared<TNotes>();
    TFeatures features;
};

// MIDI pitches of the G major scale from G3 up, with the tonic triad's
// notes (G, B, D) twice as likely.
inline synth::TSignal gMajorMelody(double cents, unsigned seed = 25)
{
    const int scale[] = {55, 57, 59, 60, 62, 64, 66, 67, 69, 71, 72, 74};
    const int weights[] = {2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2};
    std::mt19937 gen(seed);
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    std::uniform_real_distribution<double> length(0.35, 0.6);
    constexpr int kNotes = 44;
    double total = 0.3;
    std::vector<std::pair<int, double>> melody;
    for (int i = 0; i < kNotes; ++i) {
        melody.push_back({scale[pick(gen)], length(gen)});
        total += melody.back().second + 0.05;
    }
    synth::TSignal signal(total + 0.4);
    double t = 0.3;
    for (const auto& [pitch, duration] : melody) {
        signal.note(pitch, t, duration, 0.25, 6, cents);
        t += duration + 0.05;
    }
    signal.noise(0, signal.seconds(), 0.0005, seed);
    return signal;
}

// Transcribes the signal with the default recognition settings and
// analyses it: the features hold the tuning verdict and the key candidates.
inline TAnalysedPiece analysePiece(const synth::TSignal& signal, const std::string& name = "piece")
{
    const std::string path = scratchDir(name) + name + ".wav";
    synth::writeWav16(path, signal);
    hwav wave(22050);
    if (wave.readWave(path) != 0)
        throw std::runtime_error("cannot read " + path);
    wave.setSelection(0, -1);

    TAnalysedPiece piece;
    halgdat parameters;
    HSpectralMatrix display;
    Recognition::processWaveToNotes(wave, &display, *piece.notes, parameters, piece.features, false);

    TAutoTune tune(wave, nullptr, nullptr);
    const TTuningInfo tuning = tune.getTuning();
    piece.features.tuningState = tuning.state;
    piece.features.detune = tuning.deviation;
    piece.features.quality = tuning.quality;
    piece.features.comment = tuning.text;
    Tonality::getKey(*piece.notes, piece.features.keyCandidates);
    return piece;
}

}  // namespace ruvo::test
