// SPDX-License-Identifier: GPL-3.0-or-later
// The correlator detector: its sensor ladder and constants, and measured
// detections of synthesised notes (keys, timing, gates, tuning, retrigger).
#include "recognition/correlatordetector.h"
#include "tests/recognition/detector_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::test;

namespace {

struct CorrelatorRun
{
    TRealTimeCorr1 detector;
    RecordingHandler handler;
    explicit CorrelatorRun(int rate) : detector(rate, 45, 84)
    {
        handler.Init(&detector);
        detector.SetNoteHandler(&handler);
    }
    // With a noise floor of about -80 dBFS: in digital silence the sensors'
    // smoothed statistics decay together and their ratios linger, which real
    // inputs never show.
    void play(const std::vector<Tone>& tones, double seconds)
    {
        feed(detector, synthesise(tones, detector.GetSampleRate(), seconds, 4.0));
    }
};

int frameOf(double seconds) { return static_cast<int>(std::lround(seconds * 100)); }

}  // namespace

TEST(Correlator, LadderAndConstants)
{
    TRealTimeCorr1 d(44100, 45, 84);
    EXPECT_EQ(d.GetSensorCount(), 90);
    EXPECT_EQ(d.GetMaxDepth(), 5);
    EXPECT_EQ(d.GetUpsampling(), 1);
    int lagSensors = 0;
    for (int t = 0; t < d.GetSensorCount(); ++t) {
        if (d.GetSensorLag(t) != 32)
            ++lagSensors;
        if (t > 0) {
            ASSERT_GT(d.GetSensorPosition(t), d.GetSensorPosition(t - 1));
        }
    }
    EXPECT_EQ(lagSensors, 23);
    EXPECT_NEAR(d.GetSensorPosition(0), -1.235f, 0.001f);
    EXPECT_NEAR(d.GetSensorPosition(66), 64.766f, 0.001f);
    EXPECT_NEAR(d.GetSensorPosition(67), 65.315f, 0.001f);
    EXPECT_NEAR(d.GetSensorPosition(89), 86.726f, 0.001f);
    EXPECT_NEAR(d.GetRetriggerFraction(0), 0.1013f, 0.0001f);
    EXPECT_NEAR(d.GetRetriggerFraction(45), 0.1173f, 0.0001f);
    EXPECT_NEAR(d.GetRetriggerFraction(83), 0.2556f, 0.0001f);
    EXPECT_NEAR(d.GetTuningFactor(), 0.98765f, 0.00001f);
    EXPECT_NEAR(d.GetS1(), 81.0f, 0.01f);
    EXPECT_FLOAT_EQ(d.GetLatencyMlscForNote(83), 30.0f);
    EXPECT_EQ(d.GetLatencyMlscForNote(83), d.GetGeneralLatencyMlsc());
    EXPECT_NEAR(d.GetLatencyMlscForNote(0), 43.78f, 0.01f);
    EXPECT_EQ(d.GetFrameLength(), 441);

    TRealTimeCorr1 slow(22050, 45, 84);
    EXPECT_EQ(slow.GetUpsampling(), 2);
    EXPECT_EQ(slow.GetSampleRate(), 22050);
    EXPECT_EQ(slow.GetFrameLength(), 220);
    EXPECT_EQ(slow.GetSensorCount(), 90);  // the same ladder at the internal 44100 Hz
    EXPECT_EQ(TRealTimeCorr1(8000, 45, 84).GetUpsampling(), 6);
    EXPECT_EQ(TRealTimeCorr1(11025, 45, 84).GetUpsampling(), 4);
}

TEST(Correlator, SilenceDetectsNothing)
{
    CorrelatorRun run(44100);
    run.detector.SetOption_AutoTune(true);
    run.play({}, 0.5);
    EXPECT_TRUE(run.handler.keysOn(0, 1000).empty());
    EXPECT_EQ(run.detector.GetFrequencyDeviation(), 0.0f);
}

// Sines and harmonic tones across the keyboard, at the rate the program uses
// (44100) and at 22050 (up-sampled): the right key, within the detector's
// latency and two frames, and no other key while the tone sounds; off in the
// third frame after the tone.
TEST(Correlator, DetectsTheKeyOfTonesAcrossTheKeyboard)
{
    for (int rate : {44100, 22050})
        for (int key = 12; key <= 72; key += 6) {
            for (bool harmonic : {false, true}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, key " << key << (harmonic ? " harmonic" : " sine"));
                CorrelatorRun run(rate);
                run.detector.SetAbsoluteGate(-60);
                const std::vector<double> partials = harmonic ? std::vector<double>{1, 0.75, 0.5, 0.25} : std::vector<double>{1};
                run.play({{static_cast<double>(key), 8000, 0.1, 0.5, partials}}, 0.7);
                const auto& h = run.handler;
                EXPECT_EQ(h.keysOn(0, frameOf(0.7)), std::vector<int>{key});
                const int on = h.firstOn(key);
                ASSERT_GE(on, frameOf(0.1));
                const double delayMs = (on + 1) * 10.0 - 100.0;
                EXPECT_LE(delayMs, run.detector.GetLatencyMlscForNote(key) + 20.0);
                const int off = h.firstOff(key, on);
                EXPECT_GE(off, frameOf(0.5));
                EXPECT_LE(off, frameOf(0.5) + 3);
            }
        }
}

// The top keys (above about 3 kHz) come out an octave low: their true
// correlation peak lies in the active top of the ladder that the search
// skips, and the search finds the lag of two periods.
TEST(Correlator, TopKeysComeOutAnOctaveLow)
{
    CorrelatorRun run(44100);
    run.detector.SetAbsoluteGate(-60);
    run.play({{81, 8000, 0.1, 0.5}}, 0.6);
    EXPECT_EQ(run.handler.keysOn(0, 60), std::vector<int>{69});
}

TEST(Correlator, GlideKeepsAtMostThreeNotesOn)
{
    // A sine gliding from key 40 to key 50 over half a second.
    const int rate = 44100;
    const double pi = std::acos(-1.0);
    std::vector<std::int16_t> glide(rate / 2);
    double phase = 0;
    for (std::size_t i = 0; i < glide.size(); ++i) {
        phase += 2 * pi * keyFrequency(40.0 + 10.0 * i / glide.size()) / rate;
        glide[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(phase)));
    }
    CorrelatorRun run(rate);
    run.detector.SetAbsoluteGate(-60);
    feed(run.detector, glide);
    std::size_t most = 0;
    for (const auto& frame : run.handler.frames)
        most = std::max<std::size_t>(most, std::count(frame.begin(), frame.end(), true));
    EXPECT_GE(most, 2u);
    EXPECT_LE(most, 3u);
    const auto keys = run.handler.keysOn(0, 1000);
    EXPECT_GE(keys.size(), 9u);
    EXPECT_EQ(keys.front(), 40);
}

TEST(Correlator, GatesAndEqualizer)
{
    struct Case
    {
        const char* name;
        float gate;
        bool equalizer;
        float gain;
        double amplitude;
        bool expectOn;
    };
    const double minus40 = 32766 * std::pow(10.0, -40 / 20.0) * std::sqrt(2.0);  // -40 dB mean square
    const Case cases[] = {
        {"no gate passes a muted key", -1000.0f, true, 0.0f, 8000, true},
        {"muted key behind -50 dB", -50.0f, true, 0.0f, 8000, false},
        {"gains ignored without the Equalizer", -50.0f, false, 0.0f, 8000, true},
        {"-40 dB tone under a -20 dB gate", -20.0f, false, 1.0f, minus40, false},
        {"-40 dB tone over a -45 dB gate", -45.0f, false, 1.0f, minus40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorrelatorRun run(44100);
        run.detector.SetAbsoluteGate(c.gate);
        run.detector.Equalizer = c.equalizer;
        run.detector.SetEqualizerKoeficient(45, c.gain);
        run.play({{45, c.amplitude, 0.1, 0.5}}, 0.6);
        EXPECT_EQ(run.handler.firstOn(45) >= 0, c.expectOn);
        // (The tone's 5 ms release can show the key above for a frame.)
        EXPECT_EQ(run.handler.keysOn(0, frameOf(0.48)).size(), c.expectOn ? 1u : 0u);
    }
}

// With auto-tune, a tone 30 cents sharp pulls the deviation towards +0.3;
// a tone 0.8 semitone above a grid at +0.7 pushes it past +0.75, where it
// wraps to the next note (about -0.2).
TEST(Correlator, AutoTune)
{
    CorrelatorRun sharp(44100);
    sharp.detector.SetOption_AutoTune(true);
    sharp.detector.SetAbsoluteGate(-60);
    // The tuning sums start with the weight of 81 frames of a full-scale
    // input, so a loud tone converges within a few seconds.
    sharp.play({{45.3, 16000, 0.0, 3.0}}, 3.0);
    EXPECT_NEAR(sharp.detector.GetFrequencyDeviation(), 0.3f, 0.03f);
    EXPECT_TRUE(sharp.handler.frames.back()[45]);

    CorrelatorRun wrap(44100);
    wrap.detector.SetOption_AutoTune(true);
    wrap.detector.SetFrequencyDeviation(0.7f);
    wrap.detector.SetAbsoluteGate(-60);
    wrap.play({{45.8, 16000, 0.0, 3.0}}, 3.0);
    EXPECT_NEAR(wrap.detector.GetFrequencyDeviation(), -0.2f, 0.05f);
    EXPECT_TRUE(wrap.handler.frames.back()[46]);

    // Without auto-tune the deviation stays where it was set.
    CorrelatorRun fixed(44100);
    fixed.detector.SetFrequencyDeviation(0.25f);
    fixed.detector.SetAbsoluteGate(-60);
    fixed.play({{45.3, 8000, 0.0, 1.0}}, 1.0);
    EXPECT_EQ(fixed.detector.GetFrequencyDeviation(), 0.25f);
}

// Retrigger: while the level falls steeply (a decaying note) the detections
// drop, so the note ends sooner than without it.
TEST(Correlator, RetriggerDropsDetectionsWhileTheLevelFalls)
{
    const int rate = 44100;
    const double pi = std::acos(-1.0);
    std::vector<std::int16_t> pluck(rate);
    for (int i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = t < 0.3 ? 1.0 : std::exp(-(t - 0.3) * 30.0);
        pluck[i] = static_cast<std::int16_t>(std::lround(12000 * envelope * std::sin(2 * pi * 440.0 * t)));
    }
    int lastOn[2] = {0, 0};
    for (bool retrigger : {false, true}) {
        CorrelatorRun run(rate);
        run.detector.Retrigger = retrigger;
        run.detector.SetAbsoluteGate(-70);
        feed(run.detector, pluck);
        for (std::size_t f = 0; f < run.handler.frames.size(); ++f)
            if (run.handler.frames[f][45])
                lastOn[retrigger] = static_cast<int>(f);
    }
    EXPECT_GT(lastOn[0], frameOf(0.4));
    EXPECT_LT(lastOn[1], lastOn[0]);
}
