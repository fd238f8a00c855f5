// SPDX-License-Identifier: GPL-3.0-or-later
// Global tuning detection: recordings detuned by known amounts, the peak
// selection rules, the window sizes and frequency measurement, the verdicts,
// and the failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/progress.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "recognition/fft.h"
#include "recognition/notesf.h"
#include "recognition/tuning.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

void load(hwav& wave, const TSignal& sig)
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("tuning") + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    ASSERT_EQ(wave.readWave(path), 0);
    wave.setSelection(0, -1);
}

// 48 harmonic notes of 0.5 to 1 s on keys 36..60, one after another, all
// detuned by the same number of cents, over a faint noise floor.
TSignal detunedMelody(double cents)
{
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> key(36, 60);
    std::uniform_real_distribution<double> length(0.5, 1.0), level(0.15, 0.3);
    std::vector<std::pair<int, double>> notes;
    double total = 0.2;
    for (int i = 0; i < 48; ++i) {
        notes.push_back({key(gen), length(gen)});
        total += notes.back().second + 0.05;
    }
    TSignal sig(total + 0.3);
    double t = 0.2;
    for (const auto& [k, d] : notes) {
        sig.note(k + 24, t, d, level(gen), 6, cents);
        t += d + 0.05;
    }
    sig.noise(0, sig.seconds(), 0.0005, 77);
    return sig;
}

TEST(TuningDetection, DetunedRecordingsWithinTwoCents)
{
    for (double cents : {-30.0, 0.0, 20.0}) {
        hwav wave(22050);
        load(wave, detunedMelody(cents));
        TAutoTune tune(wave, nullptr, nullptr);
        const TTuningInfo info = tune.getTuning();
        EXPECT_EQ(info.state, 1) << cents << " " << info.text;
        EXPECT_NEAR(info.deviation, cents, 2.0) << cents;
        EXPECT_GT(info.quality, 0.9) << cents;
        EXPECT_EQ(info.text, "Tuning is excellent");
        EXPECT_GE(tune.candidateCount, 30u);
        EXPECT_EQ(tune.selectedCount, 2 * tune.candidateCount / 3);
    }
}

TEST(TuningDetection, FrequencyOfOneWindowedNote)
{
    // A sine 1 % above key 48 (16.8 cents) for one second: the bin search and
    // the interpolation (not a parabola, so biased between bins) find it
    // within a tenth of the 2.69 Hz bin, one cent.
    const int key = 48;
    const double f = NotesF[key] * 1.01;
    TSignal sig(1.5);
    sig.sine(f, 0.2, 1.0, 0.5);
    hwav wave(22050);
    load(wave, sig);
    TAutoTune tune(wave, nullptr, nullptr);
    TNote* note = tune.ownNotes.InsertNote(4410, 4410 + 22050, key, 0, 0, 1, 1);
    TAutoTune::TPeak peak;
    peak.note = note;
    const int size = TAutoTune::processPeaks_getWindowSize(key);
    EXPECT_EQ(size, 8192);
    tune.sampleBuffer.resize(TAutoTune::kMaxWindow);
    tune.processPeaks_prepareWaveData(peak, size);
    tune.processPeaks_doFFT(size);
    const double measured = tune.processPeaks_getFrequency(key, size);
    EXPECT_NEAR(measured, f, 22050.0 / size / 10);
    EXPECT_NEAR(100 * TAutoTune::processPeaks_getDeviation(measured, key), 100 * 0.01 / TAutoTune::kSigma, 1.0);
    // Deviations wrap into [-0.5, 0.5).
    EXPECT_NEAR(TAutoTune::processPeaks_getDeviation(NotesF[10] * (1 + 0.6 * TAutoTune::kSigma), 10), -0.4, 1e-12);
    EXPECT_NEAR(TAutoTune::processPeaks_getDeviation(NotesF[10] * (1 - 0.6 * TAutoTune::kSigma), 10), 0.4, 1e-12);
}

TEST(TuningDetection, WindowSizes)
{
    // Smallest power of two over 22050 / (f x rho) + 16, at most 2^18.
    struct Case
    {
        int key, size;
    } cases[] = {{82, 2048}, {60, 4096}, {48, 8192}, {24, 32768}, {1, 131072}, {0, 131072}};
    for (const Case& c : cases) EXPECT_EQ(TAutoTune::processPeaks_getWindowSize(c.key), c.size) << c.key;
}

// Notes for the selection rules: `count` loud notes of key 48, one second
// each, spread over `seconds`.
void fillNotes(TNotes& notes, int count, double seconds)
{
    for (int i = 0; i < count; ++i) {
        const long long begin = static_cast<long long>((seconds - 1.0) * 22050 * i / std::max(count - 1, 1));
        notes.InsertNote(begin, begin + 22050, static_cast<unsigned char>(36 + i % 25), -i % 7, 0, 1, 1);
    }
}

TEST(TuningDetection, NumberOfPeaks)
{
    hwav wave(22050);
    struct Case
    {
        int candidates;
        double seconds;
        unsigned selected;
    } cases[] = {{40, 10.0, 26}, {9000, 100.0, 900}, {5, 10.0, 3}};
    for (const Case& c : cases) {
        TAutoTune tune(wave, nullptr, nullptr);
        fillNotes(tune.ownNotes, c.candidates, c.seconds);
        tune.selectPeaks();
        EXPECT_EQ(tune.candidateCount, static_cast<unsigned>(c.candidates));
        EXPECT_EQ(tune.selectedCount, c.selected) << c.candidates;
        EXPECT_EQ(tune.peaks.size(), c.selected);
    }
    TAutoTune four(wave, nullptr, nullptr);
    fillNotes(four.ownNotes, 4, 10.0);
    try {
        four.selectPeaks();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Too few notes to determine tuning");
    }
}

TEST(TuningDetection, CandidateScores)
{
    hwav wave(22050);
    TAutoTune tune(wave, nullptr, nullptr);
    auto score = [&](int key, long long duration, long level) {
        TAutoTune::TPeak p;
        p.note = tune.ownNotes.InsertNote(0, duration, static_cast<unsigned char>(key), level, 0, 1, 1);
        tune.setPeakScore(&p);
        return p.score;
    };
    // Key 48 at velocity 127 for 1 s: resolution 2.4 -> 200, + 127, + 100.
    EXPECT_DOUBLE_EQ(score(48, 22050, 0), 200 + 127 + 100);
    EXPECT_LT(score(48, 22050, -2800), 0);  // velocity under 15 (6)
    EXPECT_GT(score(48, 22050, -2500), 0);  // velocity 19
    EXPECT_LT(score(0, 22050, 0), 0);       // no key below
    EXPECT_LT(score(83, 22050, 0), 0);      // no key above
    EXPECT_LT(score(48, 100, 0), 0);        // under 0.1 cycle of the 10-cent beat
    EXPECT_GT(score(82, 22050, 0), 0);
}

TEST(TuningDetection, Verdicts)
{
    EXPECT_EQ(TAutoTune::createTuningDescription(0.95), "Tuning is excellent");
    EXPECT_EQ(TAutoTune::createTuningDescription(0.9), "Tuning is good");
    EXPECT_EQ(TAutoTune::createTuningDescription(0.8), "Tuning is poor");
    EXPECT_EQ(TAutoTune::createTuningDescription(0.7), "Tuning cannot be captured");

    // Equal deviations: quality 1. Deviations of +0.49 and -0.49 average to
    // the half semitone, not to 0.
    hwav wave(22050);
    TAutoTune tune(wave, nullptr, nullptr);
    for (double d : {0.49, -0.49, 0.49, -0.49, 0.49, -0.49}) {
        TAutoTune::TPeak p;
        p.deviation = d;
        tune.peaks.push_back(p);
    }
    tune.formTuningInfo();
    EXPECT_NEAR(std::fabs(tune.info.deviation), 50.0, 1e-9);
    EXPECT_NEAR(tune.info.quality, 2 * (0.5 - 0.01 * std::sqrt(4.0 / 3.0)), 1e-9);
    EXPECT_EQ(tune.info.state, 1);
}

void recordInfo(const char*) {}

TEST(TuningDetection, FailuresAndTheStatusHook)
{
    // Silence: no notes, so too few peaks: state 2, nothing measured.
    hwav wave(22050);
    load(wave, TSignal(2.0));
    TAutoTune tune(wave, nullptr, nullptr);
    const TTuningInfo info = tune.getTuning();
    EXPECT_EQ(info.state, 2);
    EXPECT_EQ(info.text, "Too few notes to determine tuning");
    EXPECT_EQ(info.deviation, 0);
    EXPECT_EQ(info.quality, 0);

    // A cancellation in the recognition pass passes through.
    ProgressMeter::GlobalContext.cancelCheck = [] { throw cancel_error(); };
    TAutoTune cancelled(wave, nullptr, nullptr);
    EXPECT_THROW(cancelled.getTuning(), cancel_error);
    ProgressMeter::GlobalContext.cancelCheck = nullptr;

    // The status hook is put back also when the run cannot even start (no
    // progress dialog in this process).
    __sendinfo = recordInfo;
    EXPECT_ANY_THROW(getTuningInfo("x.wav", wave, nullptr, nullptr));
    EXPECT_EQ(__sendinfo, &recordInfo);
    __sendinfo = nullptr;
}

}  // namespace
