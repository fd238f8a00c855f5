// SPDX-License-Identifier: GPL-3.0-or-later
// The "Virtual" device type: listing, rates, and real data through open
// devices (file -> input callback, output callback -> file), paced in time.
#include "platform/audiohw.h"
#include "platform/virtualaudio.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using ruvo::test::ScopedEnv;

namespace {

// Builds every device type the platform offers and hands over the only one; any count other than
// one gives nullptr, which the tests that check it turn into a failure.
std::unique_ptr<juce::AudioIODeviceType> virtualType()
{
    juce::OwnedArray<juce::AudioIODeviceType> types;
    pal::createAudioDeviceTypes(types);
    if (types.size() != 1)
        return nullptr;
    // removeAndReturn takes the pointer out of the OwnedArray, so the array's destructor at the
    // end of this function does not delete the type being returned.
    return std::unique_ptr<juce::AudioIODeviceType>(types.removeAndReturn(0));
}

// Collects every input block per channel; optionally fills the outputs.
class Collector : public juce::AudioIODeviceCallback
{
public:
    // Called under the mutex with the number of frames delivered before this block, so a generator
    // can compute samples by absolute frame: with 256-frame blocks the third call gets 512.
    std::function<void(float* const*, int, int, std::size_t)> fillOutputs;  // (out, channels, frames, framesSoFar)

    // Runs on the device's thread; everything it touches is updated under mutex_, so waitFrames,
    // input() and frames() on the test thread see a consistent state.
    void audioDeviceIOCallbackWithContext(const float* const* in, int numIn, float* const* out,
                                          int numOut, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // input_ only grows: the first callback sizes it to the channel count, and each later
        // block is appended to the end of its channel.
        if (input_.size() < static_cast<std::size_t>(numIn))
            input_.resize(numIn);
        for (int c = 0; c < numIn; ++c)
            input_[c].insert(input_[c].end(), in[c], in[c] + frames);
        // fillOutputs sees frames_ before this block is added, so the first block starts at frame
        // 0.
        if (fillOutputs)
            fillOutputs(out, numOut, frames, frames_);
        frames_ += static_cast<std::size_t>(frames);
        ++blocks_;
        // Wakes waitFrames only after frames_ has been updated, so its predicate sees the new
        // count.
        changed_.notify_all();
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override { ++starts_; }
    void audioDeviceStopped() override { ++stops_; }

    // Returns false if the frames have not arrived within the timeout, so a stalled device fails
    // the test's ASSERT instead of hanging it.
    bool waitFrames(std::size_t frames, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return frames_ >= frames; });
    }
    // Returns a copy taken under the lock, so the caller can inspect it while callbacks keep
    // appending.
    std::vector<std::vector<float>> input()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return input_;
    }
    std::size_t frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    int starts_ = 0, stops_ = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<float>> input_;
    std::size_t frames_ = 0;
    int blocks_ = 0;
};

}  // namespace

TEST(VirtualAudio, TypeListsOneInputAndOneOutputDevice)
{
    auto type = virtualType();
    ASSERT_TRUE(type);
    EXPECT_EQ(type->getTypeName(), "Virtual");
    type->scanForDevices();
    EXPECT_EQ(type->getDeviceNames(false), juce::StringArray("Virtual Output"));
    EXPECT_EQ(type->getDeviceNames(true), juce::StringArray("Virtual Input"));

    // createDevice takes the output name first and the input name second; each virtual device
    // exists on one side only.
    std::unique_ptr<juce::AudioIODevice> input(type->createDevice({}, "Virtual Input"));
    std::unique_ptr<juce::AudioIODevice> output(type->createDevice("Virtual Output", {}));
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->getInputChannelNames().size(), 2);
    EXPECT_EQ(input->getOutputChannelNames().size(), 0);
    EXPECT_EQ(output->getInputChannelNames().size(), 0);
    EXPECT_EQ(output->getOutputChannelNames().size(), 2);
    // Each side lists one device, so each device's index on its own side is 0.
    EXPECT_EQ(type->getIndexOfDevice(input.get(), true), 0);
    EXPECT_EQ(type->getIndexOfDevice(output.get(), false), 0);

    // Names of the wrong side or of no device make nothing.
    EXPECT_EQ(type->createDevice("Virtual Input", {}), nullptr);
    EXPECT_EQ(type->createDevice({}, "Virtual Output"), nullptr);
    EXPECT_EQ(type->createDevice("Speakers", {}), nullptr);
    EXPECT_EQ(type->createDevice({}, {}), nullptr);
}

TEST(VirtualAudio, SampleRatesComeFromTheEnvironment)
{
    struct Case
    {
        const char* rates;  // nullptr: unset
        juce::Array<double> expected;
        double openAt;
        bool opens;
    };
    // Unset gives 44100 and 48000; a rate not listed fails to open; rate 0 opens at the first
    // listed rate; in "8000,x,8000," the text, the duplicate and the empty entry are dropped,
    // leaving {8000}; an empty list opens nothing.
    const Case cases[] = {
        {nullptr, {44100.0, 48000.0}, 48000, true},
        {nullptr, {44100.0, 48000.0}, 22050, false},
        {nullptr, {44100.0, 48000.0}, 0, true},  // 0: the first listed rate
        {"22050, 96000", {22050.0, 96000.0}, 22050, true},
        {"8000,x,8000,", {8000.0}, 8000, true},
        {"", {}, 44100, false},
    };
    auto type = virtualType();
    ASSERT_TRUE(type);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rates ? c.rates : "(unset)");
        ScopedEnv rates("RUVO_VIRTUAL_RATES", c.rates);
        // With no input file the device needs only a rate to open, so the outcome depends on the
        // rate list alone.
        ScopedEnv input("RUVO_VIRTUAL_INPUT", nullptr);
        std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
        EXPECT_EQ(device->getAvailableSampleRates(), c.expected);
        const juce::String error = device->open(3, 0, c.openAt, 0);
        EXPECT_EQ(error.isEmpty(), c.opens) << error;
        EXPECT_EQ(device->isOpen(), c.opens);
        if (c.opens) {
            // For the third case openAt is 0, so the device runs at expected[0], 44100.
            EXPECT_EQ(device->getCurrentSampleRate(), c.openAt > 0 ? c.openAt : c.expected[0]);
            EXPECT_EQ(device->getCurrentBufferSizeSamples(), device->getDefaultBufferSize());
        } else {
            EXPECT_EQ(device->getLastError(), error);
        }
        device->close();
        EXPECT_FALSE(device->isOpen());
    }
}

// A stereo file: the first frames of the input callback are its samples
// exactly (s / 32768), then silence; a mono file feeds both channels.
TEST(VirtualAudio, InputPlaysTheFileThenSilence)
{
    const std::string dir = ruvo::test::scratchDir("virtual-input");
    const int fileFrames = 3000;
    std::vector<short> stereo, mono;
    for (int i = 0; i < fileFrames; ++i) {
        // i*37 stays below 110963, so after % 65536 and - 32768 every value fits a short; the
        // right channel, -1 - s, is its bitwise complement, so the two channels always differ.
        const short s = static_cast<short>((i * 37) % 65536 - 32768);
        stereo.push_back(s);
        stereo.push_back(static_cast<short>(-1 - s));
        mono.push_back(s);
    }
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "stereo.wav", stereo, 44100, 2));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "mono.wav", mono, 44100, 1));

    auto type = virtualType();
    ASSERT_TRUE(type);
    // Speed 200 runs the virtual clock 200 times faster than real time, so 4096 frames arrive in a
    // few tens of milliseconds.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "200");
    for (const char* name : {"stereo.wav", "mono.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<short>& samples = std::string(name) == "mono.wav" ? mono : stereo;
        const int fileChannels = std::string(name) == "mono.wav" ? 1 : 2;
        ScopedEnv input("RUVO_VIRTUAL_INPUT", (dir + name).c_str());
        std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
        ASSERT_EQ(device->open(3, 0, 44100, 256), "");
        Collector collector;
        device->start(&collector);
        EXPECT_TRUE(device->isPlaying());
        // 4096 frames is more than the file's 3000, so the frames after the file are checked for
        // silence too.
        ASSERT_TRUE(collector.waitFrames(4096));
        device->stop();
        EXPECT_FALSE(device->isPlaying());
        EXPECT_EQ(collector.starts_, 1);
        EXPECT_EQ(collector.stops_, 1);
        device->close();

        const auto in = collector.input();
        ASSERT_EQ(in.size(), 2u);
        ASSERT_GE(in[0].size(), 4096u);
        for (int c = 0; c < 2; ++c)
            for (std::size_t f = 0; f < in[c].size(); ++f) {
                const float expected =
                    f < static_cast<std::size_t>(fileFrames)
                        ? samples[f * fileChannels + std::min(c, fileChannels - 1)] / 32768.0f
                        : 0.0f;
                ASSERT_EQ(in[c][f], expected) << "channel " << c << " frame " << f;
            }
    }
}

// A gate holds the input back: blocks come only while it opens, one block
// per opening here, however fast the clock runs; stopping a device that
// waits at the gate returns at once; without the gate the clock alone paces.
TEST(VirtualAudio, InputGateHoldsBlocksBack)
{
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "200");
    ScopedEnv input("RUVO_VIRTUAL_INPUT", nullptr);
    auto type = virtualType();
    ASSERT_TRUE(type);
    std::atomic<int> allowed{0};
    Collector collector;
    // The gate lets a block through only while the collector holds fewer than 256 * allowed
    // frames; with the 256-frame buffer opened below, each increment of allowed releases exactly
    // one block.
    pal::testing::setVirtualInputGate([&] { return collector.frames() < 256u * allowed.load(); });
    std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
    ASSERT_EQ(device->open(3, 0, 44100, 256), "");
    device->start(&collector);
    for (int block = 1; block <= 5; ++block) {
        allowed = block;
        ASSERT_TRUE(collector.waitFrames(256u * block));
    }
    // The clock would give more than 40 blocks in 50 ms; the gate gives none.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After the 50 ms sleep the count is still exactly five blocks, so the gate and not the clock
    // decided the pace.
    EXPECT_EQ(collector.frames(), 5u * 256);
    const auto before = std::chrono::steady_clock::now();
    device->stop();
    // Five seconds bounds the stop: a device blocked at the gate must not wait for it to open.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(collector.stops_, 1);

    // Clearing the gate before restarting the same open device lets the clock alone pace the new
    // collector.
    pal::testing::setVirtualInputGate(nullptr);
    Collector ungated;
    device->start(&ungated);
    ASSERT_TRUE(ungated.waitFrames(16384));
    device->close();
}

// A file at another rate is resampled to the device rate: a 22050 Hz tone
// of 0.2 s lasts 0.2 s at 44100 Hz with its amplitude kept.
TEST(VirtualAudio, InputResamplesToTheDeviceRate)
{
    const std::string dir = ruvo::test::scratchDir("virtual-resample");
    std::vector<short> tone;
    // 4410 samples at 22050 Hz last 0.2 s; amplitude 16384 is half of full scale.
    for (int i = 0; i < 4410; ++i)
        tone.push_back(static_cast<short>(std::lround(16384 * std::sin(2 * M_PI * 441.0 * i / 22050))));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "tone.wav", tone, 22050, 1));

    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "200");
    ScopedEnv input("RUVO_VIRTUAL_INPUT", (dir + "tone.wav").c_str());
    auto type = virtualType();
    std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
    ASSERT_EQ(device->open(1, 0, 44100, 512), "");
    Collector collector;
    device->start(&collector);
    ASSERT_TRUE(collector.waitFrames(16384));
    device->close();

    const std::vector<float> x = collector.input().at(0);
    std::size_t last = 0;
    for (std::size_t f = 0; f < x.size(); ++f)
        if (std::fabs(x[f]) > 0.01f)
            last = f;
    // At 44100 Hz the 0.2 s tone ends near frame 8820; 30 frames of slack leave room for the
    // resampler's tail.
    EXPECT_NEAR(static_cast<double>(last), 8820.0, 30.0);  // ends where the tone ends
    double sum = 0;
    // Frames 1000 to 8000 keep clear of both edges of the tone; the RMS of a 0.5 sine is about
    // 0.3536.
    for (std::size_t f = 1000; f < 8000; ++f)
        sum += static_cast<double>(x[f]) * x[f];
    EXPECT_NEAR(std::sqrt(sum / 7000), 0.5 / std::sqrt(2.0), 0.005);  // RMS of a 0.5 sine
}

// What the output callback writes arrives in RUVO_VIRTUAL_OUTPUT bit for bit.
TEST(VirtualAudio, OutputWritesTheCallbackToTheFile)
{
    const std::string dir = ruvo::test::scratchDir("virtual-output");
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "200");
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    auto type = virtualType();
    std::unique_ptr<juce::AudioIODevice> device(type->createDevice("Virtual Output", {}));
    ASSERT_EQ(device->open(0, 3, 48000, 256), "");
    auto sampleAt = [](std::size_t frame, int channel) {
        // Each sample is computed from its frame and channel, so the file can be checked without
        // storing what was sent; frame 0 of channel 1 is 7919 - 32768 = -24849.
        return static_cast<short>((static_cast<int>(frame) * 101 + channel * 7919) % 65536 - 32768);
    };
    Collector collector;
    collector.fillOutputs = [&](float* const* out, int channels, int frames, std::size_t soFar) {
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                out[c][f] = sampleAt(soFar + f, c) / 32768.0f;
    };
    device->start(&collector);
    ASSERT_TRUE(collector.waitFrames(2048));
    device->stop();
    // Read after stop, so the count matches every frame that went to the file.
    const std::size_t frames = collector.frames();
    device->close();

    int rate = 0, channels = 0;
    const std::vector<short> written = ruvo::test::readSndfile(dir + "out.wav", &rate, &channels);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(channels, 2);
    // The file is interleaved stereo: two shorts per frame.
    ASSERT_EQ(written.size(), frames * 2);
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(written[f * 2 + c], sampleAt(f, c)) << "frame " << f;
}

// At speed 1 the callbacks keep to real time: half a second of frames at
// 44100 Hz never arrives in much less than half a second.
TEST(VirtualAudio, CallbacksArePacedInRealTime)
{
    // With the speed unset the clock runs at real time.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", nullptr);
    ScopedEnv input("RUVO_VIRTUAL_INPUT", nullptr);
    auto type = virtualType();
    std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
    ASSERT_EQ(device->open(1, 0, 44100, 512), "");
    Collector collector;
    const auto begin = std::chrono::steady_clock::now();
    device->start(&collector);
    // 22050 frames are half a second at 44100 Hz; the 0.45 s bound allows for timer slack.
    ASSERT_TRUE(collector.waitFrames(22050));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    device->close();
    EXPECT_GE(elapsed, 0.45);
    const auto in = collector.input();
    ASSERT_EQ(in.size(), 1u);
    for (float x : in[0])
        ASSERT_EQ(x, 0.0f);  // no file: silence
}

TEST(VirtualAudio, MissingInputFileFailsToOpen)
{
    ScopedEnv input("RUVO_VIRTUAL_INPUT", "/nonexistent/input.wav");
    auto type = virtualType();
    std::unique_ptr<juce::AudioIODevice> device(type->createDevice({}, "Virtual Input"));
    // The error text names the missing file, so a user can see which path failed.
    const juce::String error = device->open(3, 0, 44100, 0);
    EXPECT_TRUE(error.contains("/nonexistent/input.wav")) << error;
    EXPECT_FALSE(device->isOpen());
    Collector collector;
    device->start(&collector);  // not open: nothing starts
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(collector.starts_, 0);
}
