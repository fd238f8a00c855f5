// End to end: a WAV of harmonic tones played by "Virtual Input", captured
// (resampled where the device lacks the rate) into each live detector; a
// handler on the capture's processing thread collects every frame's keys.
#include "devices/audioinput.h"
#include "devices/devicecatalogue.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"
#include "tests/platform/audio_fixture.h"
#include "tests/recognition/detector_support.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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
        changed_.notify_all();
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
    // Twice real time leaves the detectors room on a busy machine and in
    // sanitizer builds, so no block is dropped.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    audio::devices::initialize();

    auto detector = c.make(c.captureRate);
    CollectingHandler handler;
    handler.Init(detector.get());
    detector->SetNoteHandler(&handler);
    audio::Input capture(500);
    capture.Init(c.captureRate, 1, 16, detector.get());
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    EXPECT_EQ(capture.IsResampling(), c.captureRate != 44100);
    ASSERT_TRUE(handler.waitFrames(170));
    capture.Stop();
    EXPECT_EQ(capture.GetDroppedBlocks(), 0u);

    const auto frames = handler.frames();
    auto onFrames = [&](int key) {
        std::vector<int> on;
        for (std::size_t f = 0; f < frames.size() && f < 170; ++f)
            if (frames[f][key])
                on.push_back(static_cast<int>(f));
        return on;
    };
    for (int key = 0; key < 84; ++key) {
        const auto on = onFrames(key);
        if (key != 45 && key != 36) {
            EXPECT_TRUE(on.empty()) << "key " << key << " from frame " << on.front();
            continue;
        }
        SCOPED_TRACE(key);
        const int begin = key == 45 ? 20 : 90, end = key == 45 ? 70 : 140;
        ASSERT_FALSE(on.empty());
        // On within the detector's latency (plus a frame for the resampler's
        // delay and frame alignment), held without a gap, off within a few
        // frames of the tone's end.
        const double delayMs = (on.front() + 1) * 10.0 - begin * 10.0;
        EXPECT_GE(delayMs, 0.0);
        EXPECT_LE(delayMs, detector->GetLatencyMlscForNote(key) + 20.0);
        EXPECT_EQ(on.back() - on.front() + 1, static_cast<int>(on.size()));
        EXPECT_GE(on.back(), end - 1);
        EXPECT_LE(on.back(), end + 20);
    }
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
