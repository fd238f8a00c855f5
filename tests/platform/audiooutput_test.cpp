// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output unit on "Virtual Output": what the render callback gives
// reaches the written WAV (bit for bit at equal rates, resampled otherwise),
// short renders are padded with silence, and bad devices and formats are
// refused.
#include "platform/audiooutput.h"
#include "platform/status.h"

#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace ruvo::test;

namespace {

// Polls done every 5 ms until it holds or the timeout (5000 ms by default) passes; a timeout
// returns quietly, so the assertions that follow report the failure.
void waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    // The deadline uses steady_clock, so a change to the wall clock cannot shorten or stretch the
    // wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

TEST(AudioOutputUnit, SixteenBitStereoArrivesBitForBitThenSilence)
{
    const std::string dir = scratchDir("aou-exact");
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");

    // 6000 frames of a counting pattern, then the callback runs dry.
    const int total = 6000;
    // The render callback runs on the unit's thread while waitFor reads these counters on the test
    // thread, so both are atomic.
    std::atomic<int> next{0};
    std::atomic<int> calls{0};
    pal::AudioOutputUnit unit;
    pal::StreamFormat format{44100, 2, 16, false};
    ASSERT_EQ(unit.open(0, format,
                        [&](void* buffer, std::uint32_t frames) -> std::uint32_t {
                            ++calls;
                            auto* s = static_cast<std::int16_t*>(buffer);
                            std::uint32_t n = 0;
                            for (; n < frames && next < total; ++n, ++next) {
                                // Frame i carries i*5-15000 on the left and its negation on the
                                // right: frame 0 gives -15000/15000 and frame 5999 gives
                                // 14995/-14995, both inside the 16-bit range.
                                s[2 * n] = static_cast<std::int16_t>(next * 5 - 15000);
                                s[2 * n + 1] = static_cast<std::int16_t>(-(next * 5 - 15000));
                            }
                            // Once all 6000 frames are written, n falls below frames and then
                            // reaches 0, which tells the unit the callback has run dry.
                            return n;
                        }),
              0);
    EXPECT_TRUE(unit.isOpen());
    EXPECT_EQ(unit.deviceSampleRate(), 44100.0);
    ASSERT_EQ(unit.start(), 0);
    EXPECT_TRUE(unit.isRunning());
    // Waiting for more than 20 calls, not only all frames, ensures some renders happen after the
    // callback runs dry, so silence has been written.
    waitFor([&] { return next >= total && calls > 20; });
    EXPECT_EQ(unit.stop(), 0);
    // The count is taken once stop() returns; if it is unchanged 50 ms later, no render ran after
    // stop.
    const int callsAtStop = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, callsAtStop) << "no render after stop() returned";
    unit.close();
    EXPECT_FALSE(unit.isOpen());

    int rate = 0, channels = 0;
    const std::vector<short> out = readSndfile(dir + "out.wav", &rate, &channels);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(channels, 2);
    // The file must hold the 12000 pattern samples plus at least 1000 more, so the silence loop
    // below has samples to check.
    ASSERT_GT(out.size(), static_cast<std::size_t>(2 * total + 1000));
    for (int i = 0; i < total; ++i) {
        ASSERT_EQ(out[2 * i], i * 5 - 15000) << i;
        ASSERT_EQ(out[2 * i + 1], -(i * 5 - 15000)) << i;
    }
    for (std::size_t i = 2 * total; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "silence after the callback ran dry, sample " << i;
}

// A mono 8-bit stream at 22050 Hz on a device that offers 44100 and 48000:
// resampled, on both channels, at the right pitch.
TEST(AudioOutputUnit, ResamplesAndSpreadsMonoToBothChannels)
{
    const std::string dir = scratchDir("aou-resample");
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100,48000");

    // Counts source frames at 22050 Hz across callbacks, so the sine stays continuous between
    // buffers.
    std::atomic<long> phase{0};
    pal::AudioOutputUnit unit;
    ASSERT_EQ(unit.open(0, pal::StreamFormat{22050, 1, 8, false},
                        [&](void* buffer, std::uint32_t frames) -> std::uint32_t {
                            auto* s = static_cast<unsigned char*>(buffer);
                            for (std::uint32_t n = 0; n < frames; ++n, ++phase)
                                s[n] = static_cast<unsigned char>(
                                    128 + std::lround(100 * std::sin(2 * M_PI * 441.0 * phase / 22050.0)));
                            return frames;
                        }),
              0);
    const double deviceRate = unit.deviceSampleRate();
    // Either offered rate is accepted, because the test does not fix which one the device picks.
    EXPECT_TRUE(deviceRate == 44100.0 || deviceRate == 48000.0);
    ASSERT_EQ(unit.start(), 0);
    // 22050 source frames are one second of audio.
    waitFor([&] { return phase > 22050; });
    unit.close();

    int channels = 0;
    const std::vector<short> out = readSndfile(dir + "out.wav", nullptr, &channels);
    ASSERT_EQ(channels, 2);
    const std::size_t frames = out.size() / 2;
    ASSERT_GT(frames, 20000u);
    // Skip the resampler's start; count rising zero crossings over the rest.
    int crossings = 0;
    const std::size_t from = 2000;
    for (std::size_t i = from + 1; i < frames; ++i) {
        // A mono source must arrive identical on both channels.
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0)
            ++crossings;
    }
    // There are frames-from-1 steps checked at the device rate; for example, 44100 frames at 44100
    // Hz give about 0.95 s. At the right pitch that holds about 420 crossings, and a pitch error
    // such as playing the source at twice its rate would give about 882 Hz.
    const double seconds = static_cast<double>(frames - from - 1) / deviceRate;
    EXPECT_NEAR(crossings / seconds, 441.0, 5.0);
}

TEST(AudioOutputUnit, RefusesUnknownDevicesFormatsAndStartBeforeOpen)
{
    pal::AudioOutputUnit unit;
    auto silence = [](void*, std::uint32_t) -> std::uint32_t { return 0; };
    EXPECT_EQ(unit.start(), pal::status::kUnitUninitialized);
    // No listed device has this id, so open is refused before the format is checked.
    EXPECT_EQ(unit.open(0x12345, pal::StreamFormat{44100, 2, 16, false}, silence), pal::status::kBadDevice);
    struct Case
    {
        pal::StreamFormat format;
    } bad[] = {{{44100, 2, 12, false}}, {{44100, 0, 16, false}}, {{0, 2, 16, false}}, {{44100, 2, 16, true}}};
    for (const auto& c : bad)
        EXPECT_EQ(unit.open(0, c.format, silence), pal::status::kUnitFormatNotSupported)
            << c.format.bitsPerSample << " " << c.format.channels;
    // A missing callback is refused with the format error, not a separate code.
    EXPECT_EQ(unit.open(0, pal::StreamFormat{44100, 2, 16, false}, nullptr), pal::status::kUnitFormatNotSupported);
    EXPECT_FALSE(unit.isOpen());
}
