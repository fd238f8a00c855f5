// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: synthetic audio from known notes goes through a WAV file, the
// cached samples and the general recognizer; the notes that come back are
// compared with the notes that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/generalrecognizer.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

struct Found
{
    int key;
    double begin, end;  // seconds
    int velocity;
    int track;
};

struct Result
{
    std::vector<Found> notes;  // by begin, then key
    HSpectralMatrix display;
};

Result transcribe(const TSignal& sig, const halgdat& params = halgdat(), int begin = 0, int end = -1,
               const TFeatures& features = TFeatures())
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("transcribe") + "in" + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    EXPECT_EQ(wave.readWave(path), 0);
    wave.setSelection(begin, end);
    TNotes notes;
    TFeatures f = features;
    Result run;
    TVeltrinRecognizer rec(wave, &run.display, notes, params, f);
    rec.processWaveToNotes();
    TNoteArray all;
    notes.getAllNotes(all);
    for (TNote* n : all)
        run.notes.push_back({n->key, n->GetBeginTime() / 22050.0, n->GetEndTime() / 22050.0,
                             n->GetMidiVelocity(), n->getTrack()});
    std::sort(run.notes.begin(), run.notes.end(),
              [](const Found& a, const Found& b) { return a.begin != b.begin ? a.begin < b.begin : a.key < b.key; });
    return run;
}

std::string describe(const std::vector<Found>& notes)
{
    std::string s;
    char buf[96];
    for (const Found& n : notes) {
        std::snprintf(buf, sizeof buf, "[key %d %.3f-%.3f v%d t%d] ", n.key, n.begin, n.end, n.velocity, n.track);
        s += buf;
    }
    return s;
}

std::vector<int> keysOf(const std::vector<Found>& notes)
{
    std::vector<int> k;
    for (const Found& n : notes)
        k.push_back(n.key);
    std::sort(k.begin(), k.end());
    return k;
}

TEST(Transcription, HarmonicA4OfOneSecond)
{
    TSignal sig(2.0);
    sig.note(69, 0.5, 1.0, 0.3, 8);
    const Result run = transcribe(sig);
    ASSERT_EQ(run.notes.size(), 1u) << describe(run.notes);
    const Found& n = run.notes[0];
    EXPECT_EQ(n.key, 45);
    EXPECT_NEAR(n.begin, 0.5, 0.02);
    EXPECT_NEAR(n.end - n.begin, 1.0, 0.15);
    EXPECT_EQ(n.velocity, 127);
    // The display spectrogram came along: 170 bins, one frame per 10 ms.
    EXPECT_EQ(run.display.binsPerFrame, 170);
    EXPECT_EQ(run.display.frameCount, 200);
}

TEST(Transcription, MajorTriadOfHarmonicTones)
{
    TSignal sig(2.0);
    sig.chord({60, 64, 67}, 0.3, 1.2, 0.2, 8);
    const Result run = transcribe(sig);
    EXPECT_EQ(keysOf(run.notes), (std::vector<int>{36, 40, 43})) << describe(run.notes);
    for (const Found& n : run.notes)
        EXPECT_NEAR(n.begin, 0.3, 0.02);
}

TEST(Transcription, DigitalSilenceGivesNoNotes)
{
    // Every cell of the spectrogram sits at the floor; before the floor rule
    // this gave six loud notes on keys 0..5.
    const Result run = transcribe(TSignal(1.5));
    EXPECT_TRUE(run.notes.empty()) << describe(run.notes);
    // Silence in the selection after sound in the pre-roll: nothing either.
    TSignal sig(3.0);
    sig.note(69, 0.0, 1.0, 0.3);
    const Result late = transcribe(sig, halgdat(), 2 * 22050, 3 * 22050);
    EXPECT_TRUE(late.notes.empty()) << describe(late.notes);
}

TEST(Transcription, MelodyRepeatsDetuningAndOctaves)
{
    struct Case { const char* what; std::function<void(TSignal&)> make; std::vector<int> keys; };
    const Case cases[] = {
        {"scale C4..G4 at 0.25 s",
         [](TSignal& s) {
             int i = 0;
             for (int m : {60, 62, 64, 65, 67})
                 s.note(m, 0.3 + 0.25 * i++, 0.25, 0.3);
         },
         {36, 38, 40, 41, 43}},
        {"A3 four times with 50 ms gaps",
         [](TSignal& s) {
             for (int i = 0; i < 4; ++i)
                 s.note(57, 0.3 + 0.35 * i, 0.3, 0.3);
         },
         {33, 33, 33, 33}},
        {"A4 30 cents sharp", [](TSignal& s) { s.note(69, 0.3, 1.0, 0.3, 8, 30.0); }, {45}},
        {"A4 30 cents flat", [](TSignal& s) { s.note(69, 0.3, 1.0, 0.3, 8, -30.0); }, {45}},
        {"octave C4 + C5", [](TSignal& s) { s.chord({60, 72}, 0.3, 1.0, 0.25); }, {36, 48}},
        {"A3 re-struck three times without a gap", [](TSignal& s) {
             for (int i = 0; i < 3; ++i) {
                 ruvo::test::synth::TTone t;
                 t.frequency = ruvo::test::synth::midiFrequency(57);
                 t.begin = 0.3 + 0.5 * i;
                 t.duration = 0.5;
                 t.amplitude = 0.4;
                 t.partials = ruvo::test::synth::harmonicPartials(8);
                 t.decayPerSecond = 4.0;
                 t.release = 0.0;
                 s.tone(t);
             }
         }, {33, 33, 33}},
    };
    for (const Case& c : cases) {
        TSignal sig(2.2);
        c.make(sig);
        const Result run = transcribe(sig);
        EXPECT_EQ(keysOf(run.notes), c.keys) << c.what << ": " << describe(run.notes);
    }
    // The scale's onsets come back within 10 ms.
    TSignal sig(2.0);
    int i = 0;
    for (int m : {60, 62, 64, 65, 67})
        sig.note(m, 0.3 + 0.25 * i++, 0.25, 0.3);
    const Result run = transcribe(sig);
    ASSERT_EQ(run.notes.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(run.notes[k].begin, 0.3 + 0.25 * k, 0.011) << describe(run.notes);
}

TEST(Transcription, TuningOffsetFromFeaturesOrParameters)
{
    // A B-flat 4 heard with a tuning 100 cents sharp is an A4.
    TSignal sig(1.5);
    sig.note(70, 0.3, 1.0, 0.3);
    struct Case { int state; double detune; int manual; int key; };
    const Case cases[] = {
        {TFeatures::TuningDetected, 100.0, 0, 45},
        {TFeatures::TuningFailed, 100.0, 0, 46},
        {TFeatures::TuningNotMeasured, 100.0, 0, 46},
        {TFeatures::TuningNotMeasured, 0.0, 50, 46},  // half a semitone sharp still names B-flat
    };
    for (const Case& c : cases) {
        TFeatures f;
        f.tuningState = c.state;
        f.detune = c.detune;
        halgdat p;
        p.Tuning_ManualTuning = c.manual;
        const Result run = transcribe(sig, p, 0, -1, f);
        EXPECT_EQ(keysOf(run.notes), std::vector<int>{c.key}) << "state " << c.state << ": " << describe(run.notes);
    }
}

TEST(Transcription, MinimumSelectionLength)
{
    TSignal sig(1.0);
    sig.note(69, 0.0, 1.0, 0.3);
    const std::string path = ruvo::test::scratchDir("minlength") + "a.wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    ASSERT_EQ(wave.readWave(path), 0);
    for (int length : {11024, 11025}) {
        wave.setSelection(1000, 1000 + length);
        TNotes notes;
        TFeatures f;
        HSpectralMatrix display;
        TVeltrinRecognizer rec(wave, &display, notes, halgdat(), f);
        if (length < 11025) {
            try {
                rec.processWaveToNotes();
                ADD_FAILURE() << "no error for " << length;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Selected audio is too short");
            }
            EXPECT_EQ(display.frameCount, 0);  // nothing was computed
        } else {
            EXPECT_NO_THROW(rec.processWaveToNotes());
            EXPECT_EQ(display.frameCount, 50);
        }
    }
}

TEST(Transcription, WithoutADisplaySpectrogram)
{
    TSignal sig(1.5);
    sig.note(69, 0.3, 1.0, 0.3);
    const std::string path = ruvo::test::scratchDir("nodisplay") + "a.wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    ASSERT_EQ(wave.readWave(path), 0);
    TNotes notes;
    TFeatures f;
    TVeltrinRecognizer rec(wave, nullptr, notes, halgdat(), f);
    rec.processWaveToNotes();
    EXPECT_EQ(notes.getNoteCount(), 1u);
    EXPECT_EQ(rec.onsetLayer.frameCount, 0);  // released at the end
    EXPECT_EQ(ProgressMeter::getProgress(), 1.0);
}

TEST(Transcription, CancellationThroughTheProgressMeter)
{
    TSignal sig(3.0);
    sig.chord({60, 64, 67}, 0.3, 2.0);
    const std::string path = ruvo::test::scratchDir("cancel") + "a.wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    ASSERT_EQ(wave.readWave(path), 0);
    // Cancel in the middle of the spectrogram pass (300 frames), and right
    // at its start.
    for (int cancelAt : {1, 150}) {
        int calls = 0;
        ProgressMeter::GlobalContext.cancelCheck = [&] {
            if (++calls == cancelAt) ProgressMeter::GlobalContext.canceled = true;
            if (ProgressMeter::GlobalContext.canceled.load()) throw cancel_error();
        };
        TNotes notes;
        TFeatures f;
        HSpectralMatrix display;
        {
            TVeltrinRecognizer rec(wave, &display, notes, halgdat(), f);
            EXPECT_THROW(rec.processWaveToNotes(), cancel_error);
        }
        EXPECT_EQ(calls, cancelAt);
        EXPECT_EQ(notes.getNoteCount(), 0u);
        ProgressMeter::GlobalContext.canceled = false;
        ProgressMeter::GlobalContext.cancelCheck = [] {
            if (ProgressMeter::GlobalContext.canceled.load()) throw cancel_error();
        };
    }
}

// A selection late in a recording longer than the cached-sample window: the
// pre-roll goes through the bank, times come back relative to the selection,
// and a note that ended before the selection leaves nothing behind.
TEST(Transcription, LateSelectionWithPreRoll)
{
    TSignal sig(14.0);
    sig.note(45, 0.5, 11.4, 0.4);              // rings until 11.9 s
    sig.note(69, 12.2, 1.0, 0.3);               // inside the selection
    sig.noise(0.0, 14.0, 0.0005, 21);           // a faint floor, as in a real recording
    const Result run = transcribe(sig, halgdat(), 12 * 22050, 14 * 22050);
    ASSERT_EQ(run.notes.size(), 1u) << describe(run.notes);
    EXPECT_EQ(run.notes[0].key, 45);
    EXPECT_NEAR(run.notes[0].begin, 0.2, 0.02);
    EXPECT_EQ(run.display.frameCount, 200);

    // A note sounding through the selection's start: the bank has settled in
    // the pre-roll, so it is there from frame 1 (frame 0 never holds a peak).
    TSignal held(14.0);
    held.note(57, 11.0, 2.0, 0.3).note(69, 12.5, 1.0, 0.3);
    const Result r2 = transcribe(held, halgdat(), 12 * 22050, 14 * 22050);
    ASSERT_EQ(keysOf(r2.notes), (std::vector<int>{33, 45})) << describe(r2.notes);
    EXPECT_NEAR(r2.notes[0].begin, 0.01, 0.001);
    EXPECT_NEAR(r2.notes[0].end, 1.0, 0.15);
}

}  // namespace
