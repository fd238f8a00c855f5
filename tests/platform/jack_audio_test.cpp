// SPDX-License-Identifier: GPL-3.0-or-later
// Audio through a real sound server: JUCE's JACK type on a private JACK
// server with its dummy backend (no sound card). A loop-back client at the
// other end takes what the program plays and plays what it captures; both
// directions arrive bit for bit (server and stream share one rate, so
// nothing is resampled). Skipped, saying why, only where jackd cannot start.
#include "platform/audiohw.h"
#include "platform/audiooutput.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/jack_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

using namespace ruvo::test;

namespace {

constexpr const char* kLoopName = "ruvo_audio_loop";

// The JACK device named `name` in the device list after a rescan. A scan
// whose server request timed out (a loaded machine) is tried again, for up
// to five seconds.
bool findJackDevice(const std::string& name, pal::AudioDeviceInfo& found)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<pal::AudioDeviceInfo> devices;
    do {
        pal::rescanAudioDevices();
        pal::audioDevices(devices);
        for (const auto& d : devices)
            if (d.typeName == "JACK" && d.name == name && d.inputChannels > 0 && d.outputChannels > 0) {
                found = d;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    for (const auto& d : devices)
        std::cerr << "listed: " << d.typeName << " \"" << d.name << "\" in " << d.inputChannels << " out "
                  << d.outputChannels << "\n";
    return false;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Left: a ramp through every value once per cycle; right: the ramp falling.
std::vector<short> ramp(int frames)
{
    std::vector<short> out(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<short>(i % 40000 - 20000);
        out[2 * i + 1] = static_cast<short>(19999 - i % 40000);
    }
    return out;
}

class JackAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.running())
            GTEST_SKIP() << "jackd could not start here: " << server.whyNot();
    }
    void TearDown() override
    {
        backend.reset();
        pal::rescanAudioDevices();
    }

    JackServer server;
    std::optional<ScopedEnv> backend{std::in_place, "RUVO_AUDIO_BACKEND", nullptr};
};

}  // namespace

TEST_F(JackAudio, PlaybackComesBackBitForBit)
{
    const int frames = JackServer::kRate;  // one second
    JackAudioLoop loop(kLoopName, {}, 3 * static_cast<std::size_t>(frames));
    ASSERT_TRUE(loop.ok());
    pal::AudioDeviceInfo device;
    ASSERT_TRUE(findJackDevice(kLoopName, device)) << "the loop-back client is an output device";
    EXPECT_EQ(device.outputChannels, 2);

    const std::vector<short> samples = ramp(frames);
    std::mutex mutex;
    std::size_t next = 0;  // frames handed out
    pal::AudioOutputUnit unit;
    const pal::StreamFormat format{double(JackServer::kRate), 2, 16, false};
    auto render = [&](void* buffer, std::uint32_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        const std::size_t count = std::min<std::size_t>(n, frames - next);
        std::memcpy(buffer, samples.data() + 2 * next, count * 4);
        next += count;
        return static_cast<std::uint32_t>(count);
    };
    // A request to a starved server can time out: tried up to three times.
    int opened = pal::status::kOk;
    for (int attempt = 0; attempt < 3; ++attempt) {
        opened = unit.open(device.id, format, render);
        if (opened == pal::status::kOk)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(opened, pal::status::kOk);
    EXPECT_EQ(unit.deviceSampleRate(), JackServer::kRate);
    ASSERT_EQ(unit.start(), pal::status::kOk);
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return next == std::size_t(frames);
        },
        10000));
    // The last blocks go through the server's graph in the next cycles.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unit.close();

    const std::vector<float> got = loop.received();
    std::size_t first = 0;
    while (first < got.size() && got[first] == 0.0f)
        ++first;
    ASSERT_EQ(first % 2, 0u);
    ASSERT_GE(got.size() - first, samples.size()) << "all of the sound arrived";
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(got[first + i] * 32768.0f, float(samples[i])) << "sample " << i;
}

TEST_F(JackAudio, CaptureArrivesBitForBit)
{
    const std::vector<short> cycle = ramp(40000);
    std::vector<float> play(cycle.size());
    for (std::size_t i = 0; i < cycle.size(); ++i)
        play[i] = cycle[i] / 32768.0f;
    JackAudioLoop loop(kLoopName, play, 0);
    ASSERT_TRUE(loop.ok());
    pal::AudioDeviceInfo device;
    ASSERT_TRUE(findJackDevice(kLoopName, device)) << "the loop-back client is an input device";
    EXPECT_EQ(device.inputChannels, 2);

    struct Capture : juce::AudioIODeviceCallback
    {
        std::mutex mutex;
        std::vector<float> frames;  // interleaved stereo
        void audioDeviceIOCallbackWithContext(const float* const* in, int numIn, float* const*, int, int n,
                                              const juce::AudioIODeviceCallbackContext&) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (int i = 0; i < n && numIn >= 2; ++i) {
                frames.push_back(in[0][i]);
                frames.push_back(in[1][i]);
            }
        }
        void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } capture;
    std::unique_ptr<juce::AudioIODevice> input;
    juce::BigInteger channels;
    channels.setRange(0, 2, true);
    juce::String error;
    // A request to a starved server can time out: tried up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        input = pal::createAudioDeviceObject(device.id, true);
        ASSERT_TRUE(input);
        error = input->open(channels, {}, JackServer::kRate, JackServer::kPeriod);
        if (error.isEmpty())
            break;
        input.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(input) << error.toStdString();
    pal::settleJackChannels(*input, 2, 0);
    EXPECT_EQ(input->getActiveInputChannels().countNumberOfSetBits(), 2);
    input->start(&capture);
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(capture.mutex);
            return capture.frames.size() >= 2u * JackServer::kRate;
        },
        10000));
    input->close();

    // Find where in the cycle the capture began (every left value occurs
    // once a cycle), then every frame must follow the cycle exactly.
    const std::vector<float>& got = capture.frames;
    std::size_t start = 0;
    while (start < got.size() && got[start] == 0.0f && got[start + 1] == 0.0f)
        start += 2;  // before the connection was made
    ASSERT_LT(start + 2u * 40000, got.size());
    const int phase = static_cast<int>(got[start] * 32768.0f) + 20000;
    ASSERT_GE(phase, 0);
    for (std::size_t i = start, k = 0; i + 1 < got.size(); i += 2, ++k) {
        const std::size_t j = 2 * ((phase + k) % 40000);
        ASSERT_EQ(got[i] * 32768.0f, float(cycle[j])) << "frame " << k;
        ASSERT_EQ(got[i + 1] * 32768.0f, float(cycle[j + 1])) << "frame " << k;
    }
}
