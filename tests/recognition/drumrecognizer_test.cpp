// SPDX-License-Identifier: GPL-3.0-or-later
// The drum recognizer: synthetic kick, snare and hi-hat hits at known times
// come back as the low, medium and high drum keys at those times; the onset
// score, the clustering and the note rules on hand-made inputs; silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/drumrecognizer.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

// A kick: a sine sweeping from 150 Hz down towards 50 Hz, decaying over 0.14 s.
void kick(TSignal& sig, double at, double amplitude)
{
    auto& s = sig.samples();
    double phase = 0;
    for (int n = 0; n < static_cast<int>(0.5 * sig.rate()); ++n) {
        const size_t i = static_cast<size_t>(at * sig.rate()) + static_cast<size_t>(n);
        if (i >= s.size()) break;
        const double t = static_cast<double>(n) / sig.rate();
        phase += 2 * M_PI * (50 + 100 * std::exp(-t / 0.04)) / sig.rate();
        s[i] += amplitude * std::exp(-t / 0.14) * std::min(1.0, t / 0.001) * std::sin(phase);
    }
}

// Noise made of many random-phase sines between lo and hi Hz, decaying.
void band(TSignal& sig, double at, double amplitude, double lo, double hi, double decay, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int count = 80;
    std::vector<double> freq(count), phase(count);
    for (int k = 0; k < count; ++k) {
        freq[static_cast<size_t>(k)] = lo + (hi - lo) * u(gen);
        phase[static_cast<size_t>(k)] = 2 * M_PI * u(gen);
    }
    auto& s = sig.samples();
    const double norm = amplitude / std::sqrt(count / 2.0);
    for (int n = 0; n < static_cast<int>(6 * decay * sig.rate()); ++n) {
        const size_t i = static_cast<size_t>(at * sig.rate()) + static_cast<size_t>(n);
        if (i >= s.size()) break;
        const double t = static_cast<double>(n) / sig.rate();
        double v = 0;
        for (int k = 0; k < count; ++k)
            v += std::sin(2 * M_PI * freq[static_cast<size_t>(k)] * t + phase[static_cast<size_t>(k)]);
        s[i] += norm * std::exp(-t / decay) * std::min(1.0, t / 0.0005) * v;
    }
}

struct Hit
{
    int midi;
    long long begin;
    int velocity;
    int channel;
};

std::vector<Hit> recognize(const TSignal& sig, halgdat params = halgdat())
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("drums") + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    EXPECT_EQ(wave.readWave(path), 0);
    wave.setSelection(0, -1);
    params.Pitch_Method = 9;
    TNotes notes;
    TFeatures features;
    TDrumRecognizer rec(wave, nullptr, notes, params, features);
    rec.processWaveToNotes();
    TNoteArray all;
    notes.getAllNotes(all);
    all.sortByNoteBeginnings();
    std::vector<Hit> hits;
    for (const TNote* n : all) {
        hits.push_back({n->key + 24, n->GetBeginTime(), n->GetMidiVelocity(), n->channel});
        EXPECT_EQ(n->GetDuration(), 3307);
        EXPECT_EQ(n->getTrack(), 1);
        EXPECT_EQ(n->program, 1);
    }
    return hits;
}

std::string describe(const std::vector<Hit>& hits)
{
    std::string s;
    char buf[64];
    for (const Hit& h : hits) {
        std::snprintf(buf, sizeof buf, "[%d at %lld v%d] ", h.midi, h.begin, h.velocity);
        s += buf;
    }
    return s;
}

TEST(DrumRecognizer, KickSnareAndHatAtTheirTimes)
{
    // A bar of eighths: kick, hat, snare, hat, kick, hat, snare, hat.
    TSignal sig(3.0);
    struct Played
    {
        double at;
        int midi;
    };
    std::vector<Played> played;
    for (int i = 0; i < 8; ++i) {
        const double at = 0.3 + 0.3 * i;
        if (i % 2 == 1) {
            band(sig, at, 0.25, 6000, 10000, 0.03, 100u + i);
            played.push_back({at, 42});
        } else if (i % 4 == 0) {
            kick(sig, at, 0.7);
            played.push_back({at, 36});
        } else {
            band(sig, at, 0.35, 400, 1400, 0.08, 200u + i);
            played.push_back({at, 38});
        }
    }
    const std::vector<Hit> hits = recognize(sig);
    ASSERT_EQ(hits.size(), played.size()) << describe(hits);
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(hits[i].midi, played[i].midi) << i << " " << describe(hits);
        EXPECT_EQ(hits[i].channel, 10);
        // A hit is stamped at the start of its 7 ms frame, at most two
        // frames before or after the onset.
        EXPECT_NEAR(static_cast<double>(hits[i].begin), played[i].at * 22050, 2 * 154.35) << i << " " << describe(hits);
    }
}

TEST(DrumRecognizer, SilenceAndASustainedToneGiveNothing)
{
    EXPECT_TRUE(recognize(TSignal(2.0)).empty());
    TSignal tone(2.0);
    tone.note(57, 0.0, 2.0, 0.3, 8);  // no attack inside the selection
    // (Its start at 0 falls in frames 0 and 1, which never hold a hit.)
    EXPECT_TRUE(recognize(tone).empty()) << describe(recognize(tone));
}

// A recognizer over a hand-made drum spectrogram (no audio is read).
struct Bench
{
    hwav wave{22050};
    TNotes notes;
    TFeatures features;
    halgdat params;
    TDrumRecognizer rec{wave, nullptr, notes, params, features};

    void frames(int count, short fill)
    {
        rec.spectrogram.reInit(0, 96, 154.35, count, 1);
        for (HSpectralBar& bar : rec.spectrogram.frames) std::fill(bar.begin(), bar.end(), fill);
        rec.frameLevels.assign(static_cast<size_t>(count), 0);
    }
};

TEST(DrumRecognizer, OnsetScoreFromRisingRows)
{
    Bench b;
    b.rec.setupFromParameters();  // sensitivity 50: rise > 200, score > 8000
    EXPECT_EQ(b.rec.riseThreshold, 200);
    EXPECT_EQ(b.rec.scoreThreshold, 8000);
    EXPECT_EQ(TDrumRecognizer::rowWeight(11), 0);
    EXPECT_EQ(TDrumRecognizer::rowWeight(12), 12);
    EXPECT_EQ(TDrumRecognizer::rowWeight(72), 72);
    EXPECT_EQ(TDrumRecognizer::rowWeight(84), 96);
    EXPECT_EQ(TDrumRecognizer::rowWeight(95), 107);
    b.frames(4, -3000);
    b.rec.loudestFrameLevel = 0;
    b.rec.frameLevels[2] = 0;
    auto& now = b.rec.spectrogram.frames[2];
    // Rows 0..11 only: no weight.
    for (int j = 0; j < 12; ++j) now[static_cast<size_t>(j)] = -1000;
    EXPECT_EQ(b.rec.scoreFrame(2), 0);
    // A run of 5 rows 20..24: (20 + 24) x 3 x 5; a run reaching row 95,
    // rows 90..95: (102 + 107) x 4 x 6.
    for (int j = 20; j < 25; ++j) now[static_cast<size_t>(j)] = -1000;
    for (int j = 90; j < 96; ++j) now[static_cast<size_t>(j)] = -1000;
    EXPECT_EQ(b.rec.scoreFrame(2), 44 * 3 * 5 + 209 * 4 * 6);
    // A rise of exactly the threshold does not count, nor a row 3400 under
    // the frame level, nor one 8000 under the loudest frame.
    now[20] = -3000 + 200;
    now[22] = -3400;
    b.rec.frameLevels[2] = 0;
    // Rows 21 and 23..24 remain of that run.
    EXPECT_EQ(b.rec.scoreFrame(2), (21 + 21) * 1 * 1 + (23 + 24) * 2 * 2 + 209 * 4 * 6);
    b.rec.loudestFrameLevel = 7000;  // -1000 is now 8000 under
    EXPECT_EQ(b.rec.scoreFrame(2), 0);
}

TEST(DrumRecognizer, ClustersKeepTheBestHitFromTheCurrentBest)
{
    Bench b;
    auto hit = [](int time, int score) {
        TDrumInfo h;
        h.time = time;
        h.score = score;
        return h;
    };
    // 0 and 1499 are one cluster (equal scores: the earlier stays); 2999
    // lies 1500 after 1499 but the best is still 0, so it starts a cluster.
    for (const TDrumInfo& h : {hit(0, 10), hit(1499, 10), hit(2999, 5), hit(4000, 7), hit(5400, 6)})
        b.rec.hits[h.time] = h;
    b.rec.FilterDrums();
    std::vector<int> times;
    for (const auto& e : b.rec.chosenHits) times.push_back(e.first);
    EXPECT_EQ(times, (std::vector<int>{0, 4000}));
    // The window moves with the best: 4000 took over from 2999, so 5400 (1400
    // after it) joined that cluster.
    b.rec.hits.clear();
    for (const TDrumInfo& h : {hit(0, 1), hit(1400, 2), hit(2800, 3), hit(4299, 1), hit(4300, 1)}) b.rec.hits[h.time] = h;
    b.rec.FilterDrums();
    times.clear();
    for (const auto& e : b.rec.chosenHits) times.push_back(e.first);
    EXPECT_EQ(times, (std::vector<int>{2800, 4300}));
}

TEST(DrumRecognizer, NotesFromChosenHits)
{
    auto run = [](int diffInstruments, int diffVelocity, int highBoost) {
        Bench b;
        b.params.Pitch_Drums_DiffInstruments = diffInstruments;
        b.params.Pitch_Drums_DiffVelocity = diffVelocity;
        b.params.Pitch_Drums_High_Boost = highBoost;
        TDrumRecognizer rec(b.wave, nullptr, b.notes, b.params, b.features);
        rec.loudestFrameLevel = 0;
        TDrumInfo low, high;
        low.time = 1000;
        low.drumClass = 0;
        low.level = -1000;  // velocity 84
        high.time = 9000;
        high.drumClass = 2;
        high.level = 0;  // velocity 127
        rec.chosenHits[low.time] = low;
        rec.chosenHits[high.time] = high;
        rec.detectnotes();
        std::vector<std::pair<int, long long>> out;  // (MIDI note, level)
        TNoteArray all;
        b.notes.getAllNotes(all);
        all.sortByNoteBeginnings();
        for (const TNote* n : all) out.push_back({n->key + 24, n->level});
        return out;
    };
    using Out = std::vector<std::pair<int, long long>>;
    // Keys 36 and 42; levels (693 c - 88026) / 30 for c = 84 and 127 + 30.
    EXPECT_EQ(run(1, 1, 30), (Out{{36, (693 * 84 - 88026) / 30}, {42, (693 * 157 - 88026) / 30}}));
    // Without velocities every note is velocity 120 (level -162).
    EXPECT_EQ(run(1, 0, 30), (Out{{36, -162}, {42, -162}}));
    // Without instruments both use the medium key; the boost still follows
    // the high hit's own class.
    EXPECT_EQ(run(0, 1, -50), (Out{{38, (693 * 84 - 88026) / 30}, {38, (693 * 77 - 88026) / 30}}));
}

}  // namespace
