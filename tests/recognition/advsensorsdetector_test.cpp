// SPDX-License-Identifier: GPL-3.0-or-later
// The resonator detector, measured on synthesised notes: which keys turn on
// and off and when, tuning, the harmonic filter, gates and modes.
#include "recognition/advsensorsdetector.h"
#include "tests/recognition/detector_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::test;

namespace {

constexpr int kRate = 22050;

// A detector with a handler, the program's way: (22050, 45, 84).
struct SensorsRun
{
    TAdvancedSensors detector{kRate, 45, 84};
    RecordingHandler handler;
    SensorsRun()
    {
        handler.Init(&detector);
        detector.SetNoteHandler(&handler);
    }
    void play(const std::vector<Tone>& tones, double seconds) { feed(detector, synthesise(tones, kRate, seconds)); }
};

int frameOf(double seconds) { return static_cast<int>(std::lround(seconds * 100)); }

}  // namespace

TEST(AdvancedSensors, Constants)
{
    TAdvancedSensors d(kRate, 45, 84);
    EXPECT_EQ(d.GetFrameLength(), 220);
    EXPECT_EQ(d.GetSampleRate(), 22050);
    EXPECT_NEAR(d.GetGeneralLatencyMlsc(), 39.93f, 0.01f);
    EXPECT_EQ(d.GetLatencyMlscForNote(83), d.GetGeneralLatencyMlsc());
    EXPECT_NEAR(d.GetLatencyMlscForNote(44) - d.GetLatencyMlscForNote(45), 0.664f, 0.001f);
    EXPECT_NEAR(d.GetPeakThreshold(), 0.8696f, 0.0001f);
    d.SetSelectivity(0.06f);
    EXPECT_NEAR(d.GetPeakThreshold(), 1.4625f, 0.0001f);
    EXPECT_EQ(TAdvancedSensors(kRate, 20, 30).GetNoteCount(), 49);
    EXPECT_EQ(d.GetHarmonicsModel2(), 750);
    EXPECT_TRUE(d.GetOption_AutoTune());
    EXPECT_TRUE(d.GetOption_HarmFilter());
    EXPECT_FALSE(d.GetOption_Equalizer());
}

TEST(AdvancedSensors, SilenceTurnsNothingOnAndLeavesTheTuning)
{
    SensorsRun run;
    run.detector.SetAutoTuneCountdown(10);
    run.play({}, 1.0);
    EXPECT_EQ(run.handler.frames.size(), 100u);
    EXPECT_TRUE(run.handler.keysOn(0, 100).empty());
    EXPECT_EQ(run.detector.GetFrequencyDeviation(), 0.0f);
    EXPECT_EQ(run.detector.GetAutoTuneCountdown(), 10u);
}

// A4 at half scale from 0.1 s to 0.6 s: key 45 alone, on within its latency,
// off soon after the end once an absolute gate bounds the slow decay.
TEST(AdvancedSensors, SineOnAndOffInTime)
{
    SensorsRun run;
    run.detector.SetAbsoluteGate(-60);
    run.play({{45, 16383, 0.1, 0.6}}, 1.0);
    const auto& h = run.handler;
    EXPECT_EQ(h.keysOn(0, 100), std::vector<int>{45});
    const int on = h.firstOn(45);
    ASSERT_GE(on, frameOf(0.1));
    // Frame f ends (f + 1) x 10 ms into the audio.
    const double delayMs = (on + 1) * 10.0 - 100.0;
    EXPECT_LE(delayMs, run.detector.GetLatencyMlscForNote(45));
    const int off = h.firstOff(45, on);
    EXPECT_GT(off, frameOf(0.6));
    EXPECT_LE(off, frameOf(0.6) + 20);
    for (int f = on; f < off; ++f)
        ASSERT_TRUE(h.frames[f][45]);
}

TEST(AdvancedSensors, EnergyOfASteadySine)
{
    TAdvancedSensors d(kRate, 45, 84);
    // 100 frames exactly, so the amplitudes belong to the last energies.
    feed(d, synthesise({{45, 16383, 0.0, 1.0}}, kRate, 100 * 220.0 / kRate));
    EXPECT_NEAR(d.GetEnergies()[45], 1.0f, 0.1f);  // about (amplitude / 16383)^2
    EXPECT_NEAR(d.GetAmplitudes()[45], std::sqrt(d.GetEnergies()[45]), 1e-6f);
    EXPECT_LT(d.GetEnergies()[44], 0.2f);
    EXPECT_LT(d.GetEnergies()[46], 0.2f);
}

// Harmonic tones with the default model's partials: the filter explains the
// partials away and leaves the fundamental; without it they show as notes.
// (At the onset the faster high resonators can show a partial for a few
// frames before the fundamental has built up, hence the steady window.)
TEST(AdvancedSensors, HarmonicFilterKeepsTheFundamental)
{
    const std::vector<double> partials = {1.0, 0.75, 0.5, 0.25};
    for (double key : {33.0, 45.0, 52.0}) {
        SCOPED_TRACE(key);
        SensorsRun filtered;
        filtered.detector.SetAbsoluteGate(-60);
        filtered.play({{key, 8000, 0.1, 0.6, partials}}, 0.8);
        EXPECT_EQ(filtered.handler.keysOn(frameOf(0.2), 80), std::vector<int>{static_cast<int>(key)});
        EXPECT_LE(filtered.handler.firstOn(static_cast<int>(key)), frameOf(0.2));

        SensorsRun plain;
        plain.detector.SetAbsoluteGate(-60);
        plain.detector.SetOption_HarmFilter(false);
        plain.play({{key, 8000, 0.1, 0.6, partials}}, 0.8);
        const auto keys = plain.handler.keysOn(frameOf(0.2), 80);
        EXPECT_NE(std::find(keys.begin(), keys.end(), static_cast<int>(key) + 12), keys.end());
    }
}

TEST(AdvancedSensors, ChordOfSines)
{
    SensorsRun run;
    run.detector.SetAbsoluteGate(-60);
    run.play({{36, 6000, 0.1, 0.7}, {40, 6000, 0.1, 0.7}, {43, 6000, 0.1, 0.7}}, 0.9);
    EXPECT_EQ(run.handler.keysOn(0, 90), (std::vector<int>{36, 40, 43}));
    for (int key : {36, 40, 43})
        EXPECT_TRUE(run.handler.frames[frameOf(0.5)][key]) << key;
}

TEST(AdvancedSensors, MonophonicKeepsTheLowestNote)
{
    SensorsRun run;
    run.detector.SetAbsoluteGate(-60);
    run.detector.SetOption_Monophonic(true);
    run.play({{36, 6000, 0.1, 0.7}, {43, 6000, 0.1, 0.7}}, 0.9);
    EXPECT_EQ(run.handler.keysOn(0, 90), std::vector<int>{36});
}

TEST(AdvancedSensors, LowestAndHighestNotesNeverTurnOn)
{
    SensorsRun run;
    run.play({{0, 12000, 0.0, 0.5}, {83, 12000, 0.0, 0.5}}, 0.6);
    for (const auto& frame : run.handler.frames) {
        ASSERT_FALSE(frame[0]);
        ASSERT_FALSE(frame[83]);
    }
}

TEST(AdvancedSensors, EqualizerGainAndGates)
{
    struct Case
    {
        float gate;
        float relativeGate;
        float gain;
        bool equalizer;
        bool expectOn;
    };
    const Case cases[] = {
        {-50.0f, 0.2f, 0.0f, true, false},    // a muted key never sounds behind a real gate
        {-1000.0f, 0.0f, 0.0f, true, true},   // with no gate at all even a muted key passes
        {-50.0f, 0.2f, 0.0f, false, true},    // the gains count only with the Equalizer on
        {-10.0f, 0.2f, 1.0f, false, false},   // -26 dBFS tone under a -10 dB gate
        {-40.0f, 0.2f, 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gate << " dB, gain " << c.gain << ", eq " << c.equalizer);
        SensorsRun run;
        run.detector.SetAbsoluteGate(c.gate);
        run.detector.SetRelativeGate(c.relativeGate);
        run.detector.SetOption_Equalizer(c.equalizer);
        run.detector.SetEqualizerKoeficient(45, c.gain);
        run.play({{45, 1638, 0.1, 0.6}}, 0.7);
        EXPECT_EQ(run.handler.firstOn(45) >= 0, c.expectOn);
    }
}

// A tone 30 cents sharp (447.69 Hz): the grid follows it to about +0.29
// semitone within three seconds; 30 cents flat mirrors it. The countdown
// drops by one in every frame that tunes.
TEST(AdvancedSensors, AutoTuneFollowsADetunedTone)
{
    for (double cents : {30.0, -30.0}) {
        SCOPED_TRACE(cents);
        TAdvancedSensors d(kRate, 45, 84);
        d.SetAutoTuneCountdown(1000);
        const double pi = std::acos(-1.0), f = keyFrequency(45, cents);
        std::vector<std::int16_t> second(kRate);
        float afterOne = 0;
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < kRate; ++i)
                second[i] = static_cast<std::int16_t>(std::lround(16383 * std::sin(2 * pi * f * (s * kRate + i) / kRate)));
            feed(d, second);
            if (s == 0)
                afterOne = d.GetFrequencyDeviation();
        }
        const float sign = cents > 0 ? 1.0f : -1.0f;
        EXPECT_GT(sign * afterOne, 0.19f);
        EXPECT_LT(sign * afterOne, 0.25f);
        EXPECT_NEAR(d.GetFrequencyDeviation(), sign * 0.29f, 0.01f);
        EXPECT_LE(d.GetAutoTuneCountdown(), 700u + 5u);
        EXPECT_GE(d.GetAutoTuneCountdown(), 700u);
    }
}

// Past +0.75 semitone the grid wraps by a whole semitone and the same tone
// becomes the next note, slightly flat.
TEST(AdvancedSensors, AutoTuneWrapsPastThreeQuarters)
{
    SensorsRun run;
    run.detector.SetFrequencyDeviation(0.74f);
    run.detector.SetAbsoluteGate(-60);
    run.play({{45.9, 12000, 0.0, 1.0}}, 1.0);
    const float deviation = run.detector.GetFrequencyDeviation();
    EXPECT_LT(deviation, 0.0f);
    EXPECT_GT(deviation, -0.26f);
    EXPECT_TRUE(run.handler.frames.back()[46]);

    // Switching auto-tune on while it is on keeps its sums: same result as
    // not switching at all.
    SensorsRun again;
    again.detector.SetFrequencyDeviation(0.74f);
    again.detector.SetAbsoluteGate(-60);
    auto tone = synthesise({{45.9, 12000, 0.0, 1.0}}, kRate, 1.0);
    std::vector<std::int16_t> half(tone.begin(), tone.begin() + kRate / 2), rest(tone.begin() + kRate / 2, tone.end());
    feed(again.detector, half, 512);
    again.detector.SetOption_AutoTune(true);
    feed(again.detector, rest, 512);
    EXPECT_EQ(again.detector.GetFrequencyDeviation(), deviation);
}
