// SPDX-License-Identifier: GPL-3.0-or-later
// Audio capture through the Virtual input device: rate choice, sample
// conversion, resampled capture against an offline reference, the ring under
// a lagging consumer, start/stop, and failed starts.
#include "devices/audioinput.h"
#include "devices/devicecatalogue.h"
#include "tests/devices/consumer_paced.h"
#include "tests/devices/waveplayer_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using ruvo::test::ConsumerPacedInput;
using ruvo::test::ScopedEnv;

namespace {

// Collects what capture delivers.
class Sink : public IWaveProcessor
{
public:
    std::function<void(int block)> onBlock;  // called after a block is stored

    void OnDataReceived(void* data, unsigned long bytes) override
    {
        const auto* s = static_cast<const std::int16_t*>(data);
        int block;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            samples_.insert(samples_.end(), s, s + bytes / 2);
            blockSizes_.push_back(bytes / 2);
            block = static_cast<int>(blockSizes_.size());
            changed_.notify_all();
        }
        if (onBlock)
            onBlock(block);
    }

    // Each loss the capture told of: (samples received before it, bytes lost).
    void OnDataLost(unsigned long bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        losses_.push_back({samples_.size(), bytes});
    }
    std::vector<std::pair<std::size_t, std::size_t>> losses()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return losses_;
    }

    bool waitSamples(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return samples_.size() >= count; });
    }
    std::vector<std::int16_t> samples()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_;
    }
    std::vector<std::pair<std::size_t, std::size_t>> losses_;
    std::vector<std::size_t> blockSizes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return blockSizes_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.clear();
        blockSizes_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int16_t> samples_;
    std::vector<std::size_t> blockSizes_;
};

// Frequency of a signal from its rising zero crossings (linear interpolation).
double frequencyOf(const std::vector<double>& x, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

double rmsOf(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / x.size());
}

}  // namespace

TEST(AudioCapture, PreferredSamplerate)
{
    struct Case
    {
        int requested;
        std::vector<int> available;
        int expected;
    };
    const Case cases[] = {
        {22050, {44100, 48000}, 44100},
        {22050, {48000, 44100}, 44100},  // the table's order, not the device's
        {22050, {22050, 44100}, 22050},
        {96000, {44100, 48000}, 48000},
        {44100, {48000, 88200}, 88200},
        {32000, {44100, 48000}, 44100},  // no table row: first rate at least the request
        {32000, {48000, 44100}, 48000},
        {32000, {16000, 22050}, 22050},  // none is: the last rate
        {22050, {8000, 11025}, 11025},   // table row with no offered rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(audio::getPreferredSamplerate(c.requested, c.available), c.expected);
    }
    EXPECT_THROW(audio::getPreferredSamplerate(44100, {}), std::runtime_error);
}

TEST(AudioCapture, SampleConverters)
{
    namespace cv = audio::converter;
    const float left[] = {1.0f, -1.0f, -1e-9f, 0.5f, -2.0f, 2.0f, 0.25f};
    const float right[] = {0.0f, 0.5f, 1.0f, -1.0f, 0.0f, 0.0f, 0.25f};
    const float* both[] = {left, right};
    std::int16_t out[14];

    // Each sample the nearest 16-bit value to x * 32768, limited (a tiny
    // negative value is 0; in single precision, 1 - 1e-9 is 1).
    cv::StereoToStereo(both, out, 7);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 14),
              (std::vector<std::int16_t>{32767, 0, -32768, 16384, 0, 32767, 16384, -32768, -32768, 0, 32767, 0,
                                         8192, 8192}));
    // 1 -> 2: the same values, each twice.
    cv::MonoToStereo(both, out, 7);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 14),
              (std::vector<std::int16_t>{32767, 32767, -32768, -32768, 0, 0, 16384, 16384, -32768, -32768,
                                         32767, 32767, 8192, 8192}));
    // 2 -> 1: the mean, (x0 + x1) * 16384.
    cv::StereoToMono(both, out, 7);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 7),
              (std::vector<std::int16_t>{16384, -8192, 16384, -8192, -32768, 32767, 8192}));
    cv::MonoToMono(both, out, 7);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 7),
              (std::vector<std::int16_t>{32767, -32768, 0, 16384, -32768, 32767, 8192}));

    // Every 16-bit sample s, given as s / 32768 (how a 16-bit source reaches
    // capture), comes back as s through each converter.
    std::vector<float> all;
    for (int s = -32768; s <= 32767; ++s)
        all.push_back(static_cast<float>(s) / 32768.0f);
    const float* mono[] = {all.data()};
    const float* same[] = {all.data(), all.data()};
    std::vector<std::int16_t> pairs(2 * all.size()), single(all.size());
    const auto firstMismatch = [](const std::vector<std::int16_t>& got, int step) {
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != static_cast<int>(i) / step - 32768)
                return static_cast<long>(i);
        return -1L;
    };
    cv::StereoToStereo(same, pairs.data(), 65536);
    EXPECT_EQ(firstMismatch(pairs, 2), -1L);
    cv::MonoToStereo(mono, pairs.data(), 65536);
    EXPECT_EQ(firstMismatch(pairs, 2), -1L);
    cv::StereoToMono(same, single.data(), 65536);
    EXPECT_EQ(firstMismatch(single, 1), -1L);
    cv::MonoToMono(mono, single.data(), 65536);
    EXPECT_EQ(firstMismatch(single, 1), -1L);

    EXPECT_EQ(cv::getInputConverter(1, 1), &cv::MonoToMono);
    EXPECT_EQ(cv::getInputConverter(1, 2), &cv::MonoToStereo);
    EXPECT_EQ(cv::getInputConverter(2, 1), &cv::StereoToMono);
    EXPECT_EQ(cv::getInputConverter(2, 2), &cv::StereoToStereo);
}

// Capture resamples a stereo device with one two-channel converter. Each of
// its channels must be, bit for bit, what a one-channel converter of its own
// gives, with unrelated signals in the two channels, blocks of changing
// length and the filter primed, at the rates capture converts between.
TEST(AudioCapture, TwoChannelResamplerMatchesTwoSingleOnes)
{
    namespace cv = audio::converter;
    const int rates[][2] = {{44100, 22050}, {48000, 22050}, {48000, 44100}, {44100, 48000}};
    for (const auto& rate : rates) {
        const long capacity = static_cast<long>(rate[1] * (2.0 * 1024 / rate[0])) + 200;
        cv::Resampler pair(rate[0], rate[1], capacity, true, 2);
        cv::Resampler left(rate[0], rate[1], capacity, true), right(rate[0], rate[1], capacity, true);
        std::vector<float> in0(1024), in1(1024), interleaved(2048), out0(capacity), out1(capacity),
            outPair(2 * capacity);
        std::uint32_t noise = 12345;
        long frame = 0, compared = 0;
        for (int block = 0; block < 60; ++block) {
            const int frames = 128 + (block * 337) % 897;  // 128 ... 1024
            for (int f = 0; f < frames; ++f, ++frame) {
                noise = noise * 1664525u + 1013904223u;
                in0[f] = 0.6f * static_cast<float>(std::sin(frame * 0.031));
                in1[f] = static_cast<float>(static_cast<std::int32_t>(noise)) / 4.3e9f;
                interleaved[2 * f] = in0[f];
                interleaved[2 * f + 1] = in1[f];
            }
            const long made0 = left.process(in0.data(), out0.data(), frames);
            const long made1 = right.process(in1.data(), out1.data(), frames);
            const long made = pair.process(interleaved.data(), outPair.data(), frames);
            ASSERT_EQ(made, made0);
            ASSERT_EQ(made, made1);
            for (long i = 0; i < made; ++i, ++compared) {
                ASSERT_EQ(outPair[2 * i], out0[i]) << rate[0] << " -> " << rate[1] << ", frame " << compared;
                ASSERT_EQ(outPair[2 * i + 1], out1[i]) << rate[0] << " -> " << rate[1] << ", frame " << compared;
            }
        }
        EXPECT_GT(compared, 60 * 128 * rate[1] / rate[0] / 2);
    }
}

// End to end through "Virtual Input": a two-tone stereo WAV played at a
// device rate, captured at a requested rate and channel count. What arrives
// must equal, sample for sample, an offline run of the same converter (and
// resampler, over the device's blocks) on the file's samples, which
// the Virtual device delivers as s / 32768 exactly.
struct EndToEndCase
{
    int fileRate;
    const char* deviceRates;
    int requested;
    int channels;
    bool resamples;
};

class CaptureEndToEnd : public ::testing::TestWithParam<EndToEndCase>
{
};

TEST_P(CaptureEndToEnd, DeliversTheReferenceConversion)
{
    const EndToEndCase c = GetParam();
    const double pi = std::acos(-1.0);
    const int fileFrames = c.fileRate * 3 / 2;
    std::vector<short> file(static_cast<std::size_t>(fileFrames) * 2);
    for (int f = 0; f < fileFrames; ++f) {
        file[2 * f] = static_cast<short>(std::lround(8000 * std::sin(2 * pi * 440.0 * f / c.fileRate)));
        file[2 * f + 1] = static_cast<short>(std::lround(4000 * std::sin(2 * pi * 440.0 * f / c.fileRate)));
    }
    const std::string path = ruvo::test::scratchDir("capture") + "tone.wav";
    ASSERT_TRUE(ruvo::test::writeSndfile(path, file, c.fileRate, 2));
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", c.deviceRates);
    // Twice real time at most, and never ahead of the consumer: a busy
    // machine slows the input instead of starving the consumer into drops.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    audio::devices::initialize();

    Sink sink;
    audio::Input capture(500);
    ConsumerPacedInput paced(capture);
    capture.Init(c.requested, c.channels, 16, &sink);
    capture.GetLevelMeter()->SetEnabled(true);
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    EXPECT_TRUE(capture.IsStarted());
    EXPECT_EQ(capture.GetCurrentDevice(), "Virtual Input");
    EXPECT_EQ(capture.IsResampling(), c.resamples);
    const std::size_t wanted = static_cast<std::size_t>(c.requested) * c.channels;  // one second
    ASSERT_TRUE(sink.waitSamples(wanted));
    const float level = capture.GetLevelMeter()->GetDecibel(0);
    capture.Stop();
    EXPECT_FALSE(capture.IsStarted());
    EXPECT_EQ(capture.GetDroppedBlocks(), 0u);
    const std::vector<std::int16_t> got = sink.samples();

    // The reference: the device's blocks (its 512 frames, or 20 ms when that
    // is more: capture asks for that much) through the same steps.
    const int deviceRate = capture.GetDeviceSampleRate();
    ASSERT_EQ(deviceRate, c.fileRate);
    std::vector<std::int16_t> reference;
    const int block = std::max(512, deviceRate / 50);
    const long work = static_cast<long>(c.requested * (2.0 * block / deviceRate)) + 200;
    audio::converter::Resampler r0(deviceRate, c.requested, work, true), r1(deviceRate, c.requested, work, true);
    std::vector<float> in0(block), in1(block), out0(work), out1(work);
    const auto convert = audio::converter::getInputConverter(2, c.channels);
    for (int start = 0; reference.size() < got.size(); start += block) {
        for (int f = 0; f < block; ++f) {
            const bool inFile = start + f < fileFrames;
            in0[f] = inFile ? file[2 * (start + f)] / 32768.0f : 0.0f;
            in1[f] = inFile ? file[2 * (start + f) + 1] / 32768.0f : 0.0f;
        }
        std::vector<std::int16_t> part;
        if (c.resamples && c.channels == 1) {
            // One output channel: the channels' sum is resampled, the second
            // converter input is silent.
            for (int f = 0; f < block; ++f)
                in0[f] += in1[f];
            const long made = r0.process(in0.data(), out0.data(), block);
            std::fill(out1.begin(), out1.end(), 0.0f);
            const float* chans[] = {out0.data(), out1.data()};
            part.resize(static_cast<std::size_t>(made));
            convert(chans, part.data(), static_cast<unsigned>(made));
        } else if (c.resamples) {
            const long made = r0.process(in0.data(), out0.data(), block);
            r1.process(in1.data(), out1.data(), block);
            const float* chans[] = {out0.data(), out1.data()};
            part.resize(static_cast<std::size_t>(made) * c.channels);
            convert(chans, part.data(), static_cast<unsigned>(made));
        } else {
            const float* chans[] = {in0.data(), in1.data()};
            part.resize(static_cast<std::size_t>(block) * c.channels);
            convert(chans, part.data(), block);
        }
        reference.insert(reference.end(), part.begin(), part.end());
    }
    reference.resize(got.size());
    ASSERT_EQ(got.size() % c.channels, 0u);
    std::size_t firstDifference = 0;
    while (firstDifference < got.size() && got[firstDifference] == reference[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, got.size()) << "first differing sample";

    // And what arrives is still the tone: 440 Hz, at the level the channel
    // mapping gives (mono: (8000 + 4000) / 2; stereo left 8000).
    std::vector<double> first;
    for (std::size_t i = c.requested / 10 * c.channels; i < static_cast<std::size_t>(c.requested) * c.channels;
         i += c.channels)
        first.push_back(got[i]);
    EXPECT_NEAR(frequencyOf(first, c.requested), 440.0, 0.5);
    const double expectedRms = (c.channels == 1 ? 6000.0 : 8000.0) / std::sqrt(2.0);
    EXPECT_NEAR(rmsOf(first), expectedRms, expectedRms * 0.01);
    EXPECT_NEAR(level, 20 * std::log10(expectedRms / 32768), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureEndToEnd,
                         ::testing::Values(EndToEndCase{44100, "44100,48000", 22050, 1, true},
                                           EndToEndCase{48000, "48000", 22050, 2, true},
                                           EndToEndCase{44100, "44100,48000", 44100, 2, false},
                                           EndToEndCase{48000, "48000", 44100, 1, true}),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) {
                             const EndToEndCase& c = info.param;
                             return "Device" + std::to_string(c.fileRate) + "To" + std::to_string(c.requested) + "x"
                                    + std::to_string(c.channels);
                         });

namespace {

// A stereo WAV whose frames count themselves: left = frame % 16000, right =
// frame / 16000 (capture gives 16-bit samples back exactly).
std::string countingFile(int frames)
{
    std::vector<short> file(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        file[2 * f] = static_cast<short>(f % 16000);
        file[2 * f + 1] = static_cast<short>(f / 16000);
    }
    const std::string path = ruvo::test::scratchDir("counting") + "count.wav";
    EXPECT_TRUE(ruvo::test::writeSndfile(path, file, 44100, 2));
    return path;
}

std::vector<long> frameNumbers(const std::vector<std::int16_t>& samples)
{
    std::vector<long> frames;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        frames.push_back(samples[i + 1] * 16000L + samples[i]);
    return frames;
}

}  // namespace

// The consumer stalls longer than the ring: blocks that arrive meanwhile
// are dropped and counted, and what does arrive is in order, never repeated
// and never torn (each block a contiguous run of frames).
TEST(AudioCapture, LaggingConsumerLosesBlocksButNeverOrder)
{
    // Far longer than the 3 s waited for: stopping takes a moment, and blocks
    // from after the file's end would be silence (frame 0) on a slow machine.
    const int fileFrames = 44100 * 10;
    const std::string path = countingFile(fileFrames);
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    audio::devices::initialize();

    Sink sink;
    audio::Input capture(200);
    // The consumer stalls at its fifth block until the ring has overflowed,
    // however long that takes on a busy machine.
    sink.onBlock = [&capture](int block) {
        if (block == 5)
            ruvo::test::waitUntil([&capture] { return capture.GetDroppedBlocks() > 0; }, 20000);
    };
    capture.Init(44100, 2, 16, &sink);
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    // Wait for audio from after the stall.
    ASSERT_TRUE(sink.waitSamples(static_cast<std::size_t>(44100) * 2 * 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frameNumbers(sink.samples()).back() < 3 * 44100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    capture.Stop();

    EXPECT_GT(capture.GetDroppedBlocks(), 0u);
    const std::vector<long> frames = frameNumbers(sink.samples());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 0);
    EXPECT_GE(frames.back(), 3 * 44100);
    std::size_t at = 0, gaps = 0;
    for (std::size_t size : sink.blockSizes()) {
        const std::size_t n = size / 2;
        for (std::size_t i = 1; i < n; ++i)
            ASSERT_EQ(frames[at + i], frames[at] + static_cast<long>(i)) << "torn block at frame " << frames[at];
        if (at > 0) {
            ASSERT_GT(frames[at], frames[at - 1]) << "out of order or repeated";
            if (frames[at] != frames[at - 1] + 1)
                ++gaps;
        }
        at += n;
    }
    EXPECT_GE(gaps, 1u);
    // The consumer was told of each gap where it is, and of its size: the
    // frames missing there.
    std::size_t told = 0;
    for (const auto& [before, bytes] : sink.losses()) {
        const std::size_t frame = before / 2;
        ASSERT_GT(frame, 0u);
        if (frame < frames.size()) {
            EXPECT_EQ(frames[frame] - frames[frame - 1] - 1, static_cast<long>(bytes / 4)) << "at frame " << frame;
        }
        told += bytes;
    }
    EXPECT_EQ(told / 4, static_cast<std::size_t>(frames.back() + 1 - frames.size())) << "every gap told";
    EXPECT_EQ(sink.losses().size(), gaps);
    EXPECT_LE(told, capture.GetDroppedBytes()) << "a loss after the last block is counted, not told";
    // Every block lost is a whole device block (20 ms at 44100 Hz: capture
    // asks for at least that much). Blocks dropped after the last one that
    // arrived (a slow machine stops late) are counted but leave no gap.
    const auto missing = static_cast<std::size_t>(frames.back() + 1 - frames.size());
    EXPECT_EQ(missing % 882, 0u);
    EXPECT_LE(missing, static_cast<std::size_t>(capture.GetDroppedBlocks()) * 882);
    EXPECT_GT(missing, 0u);
}

// The same stall with the input held to the consumer's pace (as the tests
// that count every block run it): the input waits, nothing is dropped, and
// every frame arrives in order.
TEST(AudioCapture, ConsumerPacedInputWaitsForAStalledConsumer)
{
    const std::string path = countingFile(44100 * 10);
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    audio::devices::initialize();

    Sink sink;
    sink.onBlock = [](int block) {
        if (block == 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // 1.6 s of audio
    };
    audio::Input capture(200);
    ConsumerPacedInput paced(capture);
    capture.Init(44100, 2, 16, &sink);
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    ASSERT_TRUE(sink.waitSamples(static_cast<std::size_t>(44100) * 2 * 3));
    capture.Stop();

    EXPECT_EQ(capture.GetDroppedBlocks(), 0u);
    const std::vector<long> frames = frameNumbers(sink.samples());
    ASSERT_GE(frames.size(), 3u * 44100);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], static_cast<long>(i));
}

// Holding the consumer after a block: the wait for that block returns once
// it is through, later blocks stay queued (none dropped, none handed on) until
// the release, then follow in order. A stopped capture is waited for not at
// all.
TEST(AudioCapture, HeldConsumerTakesNothingPastTheBlockWaitedFor)
{
    const std::string path = countingFile(44100 * 10);
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    audio::devices::initialize();
    const auto longWait = std::chrono::milliseconds(30000);

    Sink sink;
    audio::Input capture(500);
    EXPECT_FALSE(capture.WaitUntilConsumed(1, longWait)) << "never started: at once";
    ConsumerPacedInput paced(capture, 8);
    capture.Init(44100, 2, 16, &sink);
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    ASSERT_TRUE(sink.waitSamples(2 * 882 * 3));
    const std::uint64_t n = capture.GetCapturedBlocks();
    capture.HoldConsumerAfter(n);
    EXPECT_TRUE(capture.WaitUntilConsumed(n, longWait));
    // The input goes on until 8 blocks wait.
    ruvo::test::waitUntil([&] { return capture.GetQueuedBlocks() >= 8; }, int(longWait.count()));
    ASSERT_EQ(capture.GetQueuedBlocks(), 8u);
    EXPECT_EQ(capture.GetCapturedBlocks(), n + 8);
    EXPECT_EQ(capture.GetConsumedBlocks(), n);
    EXPECT_EQ(sink.blockSizes().size(), n) << "nothing past the held block reached the consumer";
    EXPECT_FALSE(capture.WaitUntilConsumed(n + 1, std::chrono::milliseconds(50)));

    capture.ReleaseConsumer();
    EXPECT_TRUE(capture.WaitUntilConsumed(n + 8, longWait));
    EXPECT_GE(sink.blockSizes().size(), n + 8);
    capture.Stop();
    EXPECT_EQ(capture.GetDroppedBlocks(), 0u);
    const std::vector<long> frames = frameNumbers(sink.samples());
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], static_cast<long>(i));

    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(capture.WaitUntilConsumed(capture.GetConsumedBlocks() + 1, longWait));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10)) << "stopped: at once";
}

TEST(AudioCapture, StartStopRestartAndSelectingTheCurrentDevice)
{
    const std::string path = countingFile(44100 * 2);
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    // Twice real time at most, and never ahead of the consumer: a busy
    // machine slows the input instead of starving the consumer into drops.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    audio::devices::initialize();

    Sink sink;
    audio::Input capture(300);
    ConsumerPacedInput paced(capture);
    capture.Init(44100, 2, 16, &sink);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
        capture.Stop();
    }
    EXPECT_FALSE(capture.IsStarted());

    sink.clear();
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(sink.waitSamples(4096));
    // The current device: nothing restarts, the frames go on counting.
    EXPECT_TRUE(capture.SelectDevice("Virtual Input"));
    EXPECT_TRUE(capture.IsStarted());
    ASSERT_TRUE(sink.waitSamples(44100));
    std::vector<long> frames = frameNumbers(sink.samples());
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], frames[i - 1] + 1);

    // A restart opens the device again: the file plays from its start.
    capture.Stop();
    sink.clear();
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(sink.waitSamples(2048));
    capture.Stop();
    EXPECT_EQ(frameNumbers(sink.samples()).front(), 0);
    EXPECT_EQ(capture.GetLevelMeter()->GetDecibel(0), -90.309f);  // reset by Stop
}

TEST(AudioCapture, InitKeepsTheMeterSwitch)
{
    audio::Input capture(300);
    capture.GetLevelMeter()->SetEnabled(true);
    capture.Init(22050, 1, 16, nullptr);
    EXPECT_TRUE(capture.GetLevelMeter()->IsEnabled());
    EXPECT_EQ(capture.GetLevelMeter()->GetChannels(), 1);
    capture.GetLevelMeter()->SetEnabled(false);
    capture.Init(44100, 2, 16, nullptr);
    EXPECT_FALSE(capture.GetLevelMeter()->IsEnabled());
}

// A device that offers no sample rate (with ALSA: one another program holds)
// fails the start with what to do about it, without an exception.
TEST(AudioCapture, DeviceWithoutSampleRatesFailsTheStart)
{
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "");
    audio::devices::initialize();
    audio::Input capture(300);
    capture.Init(22050, 1, 16, nullptr);
    bool started = true;
    EXPECT_NO_THROW(started = capture.Start());
    EXPECT_FALSE(started);
    EXPECT_FALSE(capture.IsStarted());
    EXPECT_EQ(capture.GetLastErrorText(),
              "The audio input cannot be opened: another program may be using it, or it is no longer there. Close that "
              "program, or choose another audio input under Options, General Options, Devices.");
}

TEST(AudioCapture, NoDeviceFailsTheStart)
{
    // A machine without devices: no preferred input either.
    audio::devices::testing::setDeviceTypeFactory([](juce::OwnedArray<juce::AudioIODeviceType>&) {});
    audio::devices::initialize();
    audio::Input capture(300);
    EXPECT_TRUE(capture.SelectDevice("Virtual Input"));  // no such input: selects "Invalid Device"
    EXPECT_FALSE(capture.Start());
    EXPECT_EQ(capture.GetLastErrorText(),
              "Cannot select Input Audio Device. Choose an audio input under Options, General Options, Devices.");
    EXPECT_FALSE(capture.IsStarted());
    audio::devices::testing::setDeviceTypeFactory({});
}
