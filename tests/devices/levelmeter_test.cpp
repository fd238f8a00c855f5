// SPDX-License-Identifier: GPL-3.0-or-later
// Level meter: decibels of known signals, the floor, the switch, channels.
#include "devices/levelmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Feeds `frames` frames made by `sample(frame, channel)` in blocks of 512.
void feed(LevelMeter& meter, int channels, int frames, const std::function<double(int, int)>& sample)
{
    std::vector<std::int16_t> block;
    for (int start = 0; start < frames; start += 512) {
        block.clear();
        for (int f = start; f < std::min(frames, start + 512); ++f)
            for (int c = 0; c < channels; ++c)
                block.push_back(static_cast<std::int16_t>(std::lround(sample(f, c))));
        meter.OnDataReceived(block.data(), block.size() * 2);
    }
}

struct Case
{
    const char* name;
    int frames;
    std::function<double(int, int)> sample;
    float expected;
    float tolerance;
};

}  // namespace

TEST(LevelMeter, DecibelsOfKnownSignals)
{
    const double pi = std::acos(-1.0);
    // Constant 1000 at 44100 Hz with tau = 10 ms: the running sum reaches
    // (1 - d^n) of its final value, 20 log10(1000 / 32768) = -30.309 dB.
    const Case cases[] = {
        {"silence", 4410, [](int, int) { return 0.0; }, -90.309f, 0.0f},
        {"amplitude 1 stays at the floor", 44100, [](int, int) { return 1.0; }, -90.309f, 0.0f},
        {"full-scale square", 44100, [](int f, int) { return (f / 50) % 2 ? 32767.0 : -32767.0; }, 0.0f, 0.05f},
        {"full-scale sine", 44100, [&](int f, int) { return 32767.0 * std::sin(2 * pi * 1000.0 * f / 44100.0); },
         -3.01f, 0.1f},
        {"-20 dBFS sine", 44100, [&](int f, int) { return 3276.8 * std::sin(2 * pi * 440.0 * f / 44100.0); },
         -23.01f, 0.1f},
        {"constant 1000 after 10 ms", 441, [](int, int) { return 1000.0; }, -32.30f, 0.02f},
        {"constant 1000 after 20 ms", 882, [](int, int) { return 1000.0; }, -30.94f, 0.02f},
        {"constant 1000 after 50 ms", 2205, [](int, int) { return 1000.0; }, -30.34f, 0.02f},
        {"constant 1000 settled", 44100, [](int, int) { return 1000.0; }, -30.309f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMeter meter(44100, 1, 0.01f);
        meter.SetEnabled(true);
        feed(meter, 1, c.frames, c.sample);
        EXPECT_NEAR(meter.GetDecibel(0), c.expected, c.tolerance);
    }
}

TEST(LevelMeter, SwitchedOffMeterIgnoresAudio)
{
    LevelMeter meter(44100, 2, 0.01f);
    feed(meter, 2, 4410, [](int, int) { return 20000.0; });
    EXPECT_EQ(meter.GetDecibel(0), -90.309f);
    EXPECT_EQ(meter.GetDecibel(1), -90.309f);
    EXPECT_FALSE(meter.SetEnabled(true));
    EXPECT_TRUE(meter.IsEnabled());
}

TEST(LevelMeter, ChannelsAndReset)
{
    // Stereo meter: each channel on its own.
    LevelMeter stereo(44100, 2, 0.01f);
    stereo.SetEnabled(true);
    feed(stereo, 2, 44100, [](int, int c) { return c == 0 ? 1000.0 : 100.0; });
    EXPECT_NEAR(stereo.GetDecibel(0), -30.309f, 0.01f);
    EXPECT_NEAR(stereo.GetDecibel(1), -50.309f, 0.01f);
    stereo.Reset();
    EXPECT_EQ(stereo.GetDecibel(0), -90.309f);
    EXPECT_EQ(stereo.GetDecibel(1), -90.309f);

    // Mono meter fed stereo frames: every sample counts for channel 0, so
    // alternating 1000 and 0 has half the power of a constant 1000.
    LevelMeter mono(44100, 1, 0.01f);
    mono.SetEnabled(true);
    feed(mono, 2, 44100, [](int, int c) { return c == 0 ? 1000.0 : 0.0; });
    EXPECT_NEAR(mono.GetDecibel(0), -33.32f, 0.02f);
}
