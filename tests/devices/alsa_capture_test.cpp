// SPDX-License-Identifier: GPL-3.0-or-later
// One capture through JUCE's real ALSA device type, without a sound card:
// ALSA's "file" device over its "null" device, defined in a configuration
// file named by ALSA_CONFIG_PATH, plays a raw file of known samples into
// capture. These devices are not paced (JUCE's ALSA thread reads them as
// fast as it can and starts reading when the device opens), so the test
// checks what arrives, not when: known samples, in order, whole blocks.
#include "devices/audioinput.h"
#include "devices/devicecatalogue.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

using ruvo::test::ScopedEnv;

namespace {

class Collector : public IWaveProcessor
{
public:
    void OnDataReceived(void* data, unsigned long bytes) override
    {
        const auto* s = static_cast<const std::int16_t*>(data);
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.emplace_back(s, s + bytes / 2);
        frames_ += bytes / 4;
        changed_.notify_all();
    }
    bool waitFrames(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_ >= n; });
    }
    std::vector<std::vector<std::int16_t>> blocks()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocks_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::int16_t>> blocks_;
    std::size_t frames_ = 0;
};

}  // namespace

TEST(AlsaCapture, FileDeviceThroughJuceAlsa)
{
    const std::string dir = ruvo::test::scratchDir("alsa");
    // Two float channels, little-endian (the first format JUCE asks ALSA
    // for): frame i carries (i % 16000, i / 16000) / 32768.
    const int frames = 44100 * 20;
    std::vector<float> raw(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        raw[2 * i] = (i % 16000) / 32768.0f;
        raw[2 * i + 1] = (i / 16000) / 32768.0f;
    }
    const std::string rawPath = dir + "input.raw";
    ruvo::test::writeFile(rawPath, std::string(reinterpret_cast<const char*>(raw.data()), raw.size() * sizeof(float)));
    const std::string config = dir + "asound.conf";
    ruvo::test::writeFile(config, "pcm.ruvo_null { type null }\n"
                                  "pcm.ruvo_capture {\n"
                                  "  type file\n"
                                  "  slave.pcm \"ruvo_null\"\n"
                                  "  file \"/dev/null\"\n"
                                  "  infile \"" + rawPath + "\"\n"
                                  "  format \"raw\"\n"
                                  "  hint { show on description \"RUVO test capture\" }\n"
                                  "}\n");
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    ScopedEnv alsa("ALSA_CONFIG_PATH", config.c_str());
    audio::devices::initialize();

    const auto inputs = audio::devices::getInputDevices();
    ASSERT_NE(std::find(inputs.begin(), inputs.end(), "RUVO test capture"), inputs.end())
        << testing::PrintToString(inputs);

    // JUCE's ALSA thread starts reading when the device opens: on a busy
    // machine it may have run through much or all of the file before
    // capture's callback is attached, and silence arrives before, or
    // instead of, the file's frames. A start that brings too little of the
    // file is tried again (each start opens the device, and the file, anew).
    struct Result
    {
        std::size_t checked = 0;  // frames of the file, in order
        std::string fault;        // a frame out of place, or ""
    };
    // After the file's end the device gives silence, which reads as frame 0;
    // silence before the first frame of the file is skipped (frame 0 itself
    // is silence too).
    auto check = [](const std::vector<std::vector<std::int16_t>>& blocks) {
        Result r;
        long previous = -1;
        for (const auto& block : blocks) {
            for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
                const long frame = block[i + 1] * 16000L + block[i];
                if (frame == 0) {
                    if (previous >= 0)
                        return r;
                    continue;
                }
                if (block[i] < 0 || block[i] >= 16000 || block[i + 1] < 0) {
                    r.fault = "not a frame of the file: " + std::to_string(frame);
                    return r;
                }
                if (previous >= 0 && i == 0 && frame <= previous) {
                    r.fault = "blocks out of order at frame " + std::to_string(frame);
                    return r;
                }
                if (previous >= 0 && i > 0 && frame != previous + 1) {
                    r.fault = "torn block at frame " + std::to_string(frame);
                    return r;
                }
                previous = frame;
                ++r.checked;
            }
        }
        return r;
    };
    // Declared first: the collector capture writes into outlives it.
    std::unique_ptr<Collector> collector;
    audio::Input capture(300);
    Result result;
    for (int attempt = 0; attempt < 5 && result.checked < 8192u; ++attempt) {
        collector = std::make_unique<Collector>();
        capture.Init(44100, 2, 16, collector.get());
        ASSERT_TRUE(capture.SelectDevice("RUVO test capture"));
        ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
        EXPECT_EQ(capture.GetDeviceSampleRate(), 44100);
        EXPECT_FALSE(capture.IsResampling());
        ASSERT_TRUE(collector->waitFrames(44100));
        capture.Stop();
        result = check(collector->blocks());
        ASSERT_EQ(result.fault, "");
    }
    // Whole blocks of the file arrived, the consumer's lag dropping others.
    EXPECT_GE(result.checked, 8192u);
}
