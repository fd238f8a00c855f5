// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a WAV of harmonic tones played by "Virtual Input", captured
// (resampled where the device lacks the rate) into each live detector; a
// handler on the capture's processing thread collects every frame's keys.
#include "devices/audioinput.h"
#include "devices/devicecatalogue.h"
#include "tests/devices/consumer_paced.h"
#include "platform/fpu.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"
#include "tests/platform/audio_fixture.h"
#include "tests/recognition/detector_support.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using ruvo::test::ConsumerPacedInput;
using ruvo::test::ScopedEnv;

namespace {

class CollectingHandler : public INoteHandler
{
public:
    void Init(INoteDetectorIface* detector) override
    {
        states_ = detector->GetNoteStates();
        count_ = detector->GetNoteCount();
    }
    void OnFrameProcessed() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.emplace_back(states_, states_ + count_);
        flushed_ = flushed_ && pal::denormalsFlushedOnThisThread();
        changed_.notify_all();
    }
    // Every frame so far ran with denormals flushed.
    bool flushed()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return flushed_;
    }
    bool waitFrames(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return frames_.size() >= n; });
    }
    std::vector<std::vector<bool>> frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    const bool* states_ = nullptr;
    int count_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<bool>> frames_;
    bool flushed_ = true;
};

struct LiveCase
{
    const char* name;
    int captureRate;
    std::function<std::unique_ptr<INoteDetectorIface>(int rate)> make;
};

class LiveRecognition : public ::testing::TestWithParam<LiveCase>
{
};

}  // namespace

TEST_P(LiveRecognition, KeysTurnOnAndOffInTime)
{
    const LiveCase c = GetParam();
    // 44.1 kHz stereo: A4 from 0.2 to 0.7 s, C4 from 0.9 to 1.4 s, both with
    // falling partials; a -80 dBFS noise floor.
    const std::vector<double> partials = {1.0, 0.75, 0.5, 0.25};
    const auto mono = ruvo::test::synthesise({{45, 7000, 0.2, 0.7, partials}, {36, 7000, 0.9, 1.4, partials}}, 44100,
                                             1.8, 4.0);
    std::vector<short> stereo;
    for (std::int16_t s : mono) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    const std::string path = ruvo::test::scratchDir("live") + "tones.wav";
    ASSERT_TRUE(ruvo::test::writeSndfile(path, stereo, 44100, 2));
    ScopedEnv input("RUVO_VIRTUAL_INPUT", path.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100,48000");
    // Twice real time at most, and never ahead of the detector: a busy
    // machine or a sanitizer build slows the input instead of dropping blocks.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    audio::devices::initialize();

    auto detector = c.make(c.captureRate);
    CollectingHandler handler;
    handler.Init(detector.get());
    detector->SetNoteHandler(&handler);
    audio::Input capture(500);
    ConsumerPacedInput paced(capture);
    capture.Init(c.captureRate, 1, 16, detector.get());
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    EXPECT_EQ(capture.IsResampling(), c.captureRate != 44100);
    ASSERT_TRUE(handler.waitFrames(170));
    capture.Stop();
    // A lost block would shift or cut the keys below.
    ASSERT_EQ(capture.GetDroppedBlocks(), 0u) << "a block was dropped: nothing below can be checked";
    EXPECT_TRUE(handler.flushed()) << "the processing thread flushes denormals";

    const auto frames = handler.frames();
    auto onFrames = [&](int key) {
        std::vector<int> on;
        for (std::size_t f = 0; f < frames.size() && f < 170; ++f)
            if (frames[f][key])
                on.push_back(static_cast<int>(f));
        return on;
    };
    // Where the first frame lies against the audio depends on the device's
    // start and the resampler's delay: onsets count from the first detected
    // one (A4's), which lies within its latency of the tone's start.
    const auto first = onFrames(45);
    ASSERT_FALSE(first.empty());
    const double latency45 = detector->GetLatencyMlscForNote(45);
    const double firstDelayMs = (first.front() + 1) * 10.0 - 200.0;
    EXPECT_GE(firstDelayMs, -10.0);
    EXPECT_LE(firstDelayMs, latency45 + 30.0);
    for (int key = 0; key < 84; ++key) {
        const auto on = onFrames(key);
        if (key != 45 && key != 36) {
            EXPECT_TRUE(on.empty()) << "key " << key << " from frame " << on.front();
            continue;
        }
        SCOPED_TRACE(key);
        const int begin = key == 45 ? 20 : 90, end = key == 45 ? 70 : 140;
        ASSERT_FALSE(on.empty());
        // On at the tone's distance from A4's onset, shifted by the
        // difference of the keys' latencies (give or take a frame of
        // alignment each), held without a gap, off within a few frames of
        // the tone's end.
        const double fromFirstMs = (on.front() - first.front()) * 10.0;
        const double expectedMs = (begin - 20) * 10.0 + detector->GetLatencyMlscForNote(key) - latency45;
        EXPECT_NEAR(fromFirstMs, expectedMs, 20.0);
        EXPECT_EQ(on.back() - on.front() + 1, static_cast<int>(on.size()));
        EXPECT_GE(on.back(), end - 2);
        EXPECT_LE(on.back(), end + 20);
    }
}

// Flushing denormals changes nothing on sound: the same keys in every frame
// and the same levels (below the smallest normal float both count as 0).
TEST_P(LiveRecognition, FlushingDenormalsKeepsTheResults)
{
    const LiveCase c = GetParam();
    const std::vector<double> partials = {1.0, 0.75, 0.5, 0.25};
    const auto audio = ruvo::test::synthesise({{45, 7000, 0.2, 0.7, partials}, {36, 7000, 0.9, 1.4, partials}},
                                              c.captureRate, 1.8, 4.0);
    struct Result
    {
        std::vector<std::vector<bool>> states;
        std::vector<std::vector<float>> levels;
        bool flushed = false;
    };
    class Recorder : public INoteHandler
    {
    public:
        explicit Recorder(Result& r) : r_(r) {}
        void Init(INoteDetectorIface* d) override { d_ = d; }
        void OnFrameProcessed() override
        {
            const int n = d_->GetNoteCount();
            r_.states.emplace_back(d_->GetNoteStates(), d_->GetNoteStates() + n);
            r_.levels.emplace_back(d_->GetNoteLevels(), d_->GetNoteLevels() + n);
        }

    private:
        Result& r_;
        INoteDetectorIface* d_ = nullptr;
    };
    auto run = [&](bool flush) {
        Result result;
        std::thread thread([&] {
            if (flush)
                pal::flushDenormalsOnThisThread();
            result.flushed = pal::denormalsFlushedOnThisThread();
            auto detector = c.make(c.captureRate);
            Recorder recorder(result);
            recorder.Init(detector.get());
            detector->SetNoteHandler(&recorder);
            std::vector<std::int16_t> block;
            const std::size_t step = static_cast<std::size_t>(c.captureRate) / 50;
            for (std::size_t at = 0; at < audio.size(); at += step) {
                block.assign(audio.begin() + static_cast<long>(at),
                             audio.begin() + static_cast<long>(std::min(audio.size(), at + step)));
                detector->OnDataReceived(block.data(), block.size() * 2);
            }
        });
        thread.join();
        return result;
    };
    const Result plain = run(false), flushed = run(true);
    EXPECT_FALSE(plain.flushed);
    EXPECT_TRUE(flushed.flushed);
    ASSERT_GT(plain.states.size(), 170u);
    ASSERT_EQ(plain.states.size(), flushed.states.size());
    int sounding = 0;
    for (std::size_t f = 0; f < plain.states.size(); ++f) {
        ASSERT_EQ(plain.states[f], flushed.states[f]) << "frame " << f;
        sounding += static_cast<int>(std::count(plain.states[f].begin(), plain.states[f].end(), true));
        for (std::size_t k = 0; k < plain.levels[f].size(); ++k) {
            const float a = plain.levels[f][k], b = flushed.levels[f][k];
            const bool tiny = std::fabs(a) < FLT_MIN && std::fabs(b) < FLT_MIN;
            ASSERT_TRUE(a == b || tiny) << "frame " << f << " key " << k << ": " << a << " against " << b;
        }
    }
    EXPECT_GT(sounding, 50) << "the tones were heard";
}

INSTANTIATE_TEST_SUITE_P(
    Detectors, LiveRecognition,
    ::testing::Values(
        // The program's sensors detector runs at 22050 Hz: capture resamples.
        LiveCase{"Sensors22050", 22050,
                 [](int rate) {
                     auto d = std::make_unique<TAdvancedSensors>(rate, 45, 84);
                     d->SetAbsoluteGate(-60);
                     return std::unique_ptr<INoteDetectorIface>(std::move(d));
                 }},
        // The correlator runs at max(rate, 44100): no resampling...
        LiveCase{"Correlator44100", 44100,
                 [](int rate) {
                     auto d = std::make_unique<TRealTimeCorr1>(rate, 45, 84);
                     d->SetAbsoluteGate(-60);
                     return std::unique_ptr<INoteDetectorIface>(std::move(d));
                 }},
        // ...or at 22050 through the resampler and its own up-sampling.
        LiveCase{"Correlator22050", 22050,
                 [](int rate) {
                     auto d = std::make_unique<TRealTimeCorr1>(rate, 45, 84);
                     d->SetAbsoluteGate(-60);
                     return std::unique_ptr<INoteDetectorIface>(std::move(d));
                 }}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });
