// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced sensors recognizer measured on synthetic recordings: a
// monophonic melody note for note, a chord, monophonic mode, the frame
// lengths of the time tick, and silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/advsensorsrecognizer.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

struct Found
{
    int key;
    double begin, end;  // seconds
    long long level;
};

struct Outcome
{
    std::vector<Found> notes;  // by begin, then key
    double frameLength = 0;
    int frameCount = 0;
    int displayFrames = 0;
};

Outcome recognize(const TSignal& sig, halgdat params = halgdat())
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("advsens") + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    EXPECT_EQ(wave.readWave(path), 0);
    wave.setSelection(0, -1);
    params.Pitch_Method = 3;
    TNotes notes;
    notes.InsertNote(0, 100, 10, 0, 0, 1, 1);  // replaced by the result
    TFeatures features;
    HSpectralMatrix display;
    TAdvSensRecognizer rec(wave, &display, notes, params, features);
    rec.processWaveToNotes();
    Outcome run;
    run.frameLength = rec.matrix.frameLength;
    run.frameCount = rec.matrix.frameCount;
    run.displayFrames = display.frameCount;
    TNoteArray all;
    notes.getAllNotes(all);
    for (TNote* n : all) run.notes.push_back({n->key, n->GetBeginTime() / 22050.0, n->GetEndTime() / 22050.0, n->level});
    std::sort(run.notes.begin(), run.notes.end(),
              [](const Found& a, const Found& b) { return a.begin != b.begin ? a.begin < b.begin : a.key < b.key; });
    return run;
}

// The note map follows a resonator's ring-down after a note as long as it
// stays within 2500 units (22 dB) of its own start and above the map's -4000
// floor: a loud note that stops abruptly is followed by a short, quieter
// note of the same key from its last frame or two on. These tails are split
// off here (and each is checked to be one).
std::vector<Found> withoutTails(const std::vector<Found>& notes, int* tails = nullptr)
{
    std::vector<Found> main;
    int count = 0;
    for (const Found& n : notes) {
        bool tail = false;
        for (const Found& m : main)
            if (m.key == n.key && n.begin >= m.end - 0.025 && n.begin <= m.end + 0.001) {
                EXPECT_LT(n.end - n.begin, 0.1);
                EXPECT_LT(n.level, m.level);
                tail = true;
            }
        if (tail)
            ++count;
        else
            main.push_back(n);
    }
    if (tails) *tails = count;
    return main;
}

std::string describe(const std::vector<Found>& notes)
{
    std::string s;
    char buf[64];
    for (const Found& n : notes) {
        std::snprintf(buf, sizeof buf, "[%d %.3f-%.3f] ", n.key, n.begin, n.end);
        s += buf;
    }
    return s;
}

TEST(AdvSensRecognizer, MonophonicMelodyNoteForNote)
{
    // Keys (0 = C1) of a melody over two octaves, 0.3 s notes 0.1 s apart,
    // eight harmonics each, over a faint noise floor; monophonic mode.
    const std::vector<int> keys{36, 40, 43, 48, 47, 45, 41, 38, 50, 55, 52, 33};
    TSignal sig(0.3 + keys.size() * 0.4 + 0.3);
    for (size_t i = 0; i < keys.size(); ++i) sig.note(keys[i] + 24, 0.3 + i * 0.4, 0.3, 0.25, 8);
    sig.noise(0, sig.seconds(), 0.001, 7);
    halgdat mono;
    mono.Pitch_AdvSensors_Monophonic = 1;
    const Outcome run = recognize(sig, mono);
    int tails = 0;
    const std::vector<Found> notes = withoutTails(run.notes, &tails);
    ASSERT_EQ(notes.size(), keys.size()) << describe(run.notes);
    EXPECT_LE(tails, static_cast<int>(keys.size()));
    // The detector confirms a note over three 10 ms frames after its
    // resonator has built up, so every onset comes 40 to 60 ms late; the
    // onsets keep their spacing within two frames.
    std::vector<double> lags;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(notes[i].key, keys[i]) << describe(run.notes);
        lags.push_back(notes[i].begin - (0.3 + i * 0.4));
        EXPECT_GE(lags.back(), 0.0) << i;
        EXPECT_LE(lags.back(), 0.07) << i;
        EXPECT_NEAR(notes[i].end, 0.6 + i * 0.4, 0.06) << "note " << i << " " << describe(run.notes);
    }
    std::vector<double> sorted = lags;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < lags.size(); ++i) EXPECT_NEAR(lags[i], median, 0.0201) << "note " << i;
    EXPECT_NEAR(run.frameLength, 220.5, 0);
    EXPECT_EQ(run.displayFrames, run.frameCount);
}

TEST(AdvSensRecognizer, ChordAndMonophonicMode)
{
    TSignal chord(1.5);
    chord.chord({60, 64, 67}, 0.3, 0.8, 0.2, 4);
    chord.noise(0, chord.seconds(), 0.001, 3);
    Outcome run = recognize(chord);
    std::vector<int> keys;
    for (const Found& f : withoutTails(run.notes)) keys.push_back(f.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{36, 40, 43})) << describe(run.notes);

    TSignal pair(1.5);
    pair.chord({57, 64}, 0.3, 0.8, 0.2, 4);
    pair.noise(0, pair.seconds(), 0.001, 4);
    halgdat mono;
    mono.Pitch_AdvSensors_Monophonic = 1;
    run = recognize(pair, mono);
    const std::vector<Found> lower = withoutTails(run.notes);
    ASSERT_EQ(lower.size(), 1u) << describe(run.notes);
    EXPECT_EQ(lower[0].key, 33);
}

TEST(AdvSensRecognizer, TimeTickSetsTheFrameLength)
{
    TSignal sig(1.0);
    sig.note(69, 0.2, 0.6, 0.25, 4);
    sig.noise(0, sig.seconds(), 0.001, 5);
    halgdat p;
    p.Pitch_TimeTick = 7;
    Outcome run = recognize(sig, p);
    EXPECT_DOUBLE_EQ(run.frameLength, 154.35);
    EXPECT_EQ(run.frameCount, static_cast<int>(22050 / 154.35 + 0.5));
    const std::vector<Found> a4 = withoutTails(run.notes);
    ASSERT_EQ(a4.size(), 1u) << describe(run.notes);
    EXPECT_EQ(a4[0].key, 45);
    p.Pitch_TimeTick = 200;
    run = recognize(sig, p);
    EXPECT_DOUBLE_EQ(run.frameLength, 4410);
    EXPECT_EQ(run.frameCount, 5);
    EXPECT_EQ(run.displayFrames, 100);  // the display keeps 10 ms frames
}

TEST(AdvSensRecognizer, SilenceGivesNoNotes)
{
    for (int autoTune : {0, 1}) {
        halgdat p;
        p.Pitch_AdvSensors_AutoTune = autoTune;
        const Outcome run = recognize(TSignal(2.0), p);
        EXPECT_TRUE(run.notes.empty()) << describe(run.notes);
    }
}

}  // namespace
