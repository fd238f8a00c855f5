// SPDX-License-Identifier: GPL-3.0-or-later
// One capture through JUCE's real ALSA device type, without a sound card:
// ALSA's "file" device over its "null" device, defined in a configuration
// file named by ALSA_CONFIG_PATH, reads its samples from a named pipe the
// test writes. Neither device keeps time: JUCE's ALSA thread reads as fast
// as the source gives, so the test gives one block at a time and waits for
// capture to hand it on before writing the next. Nothing can outrun
// capture, and every block the test writes must arrive, whole and in order,
// on an idle machine or a busy one.
#include "devices/audioinput.h"
#include "devices/devicecatalogue.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::size_t frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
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

// Writes all of `bytes` to a pipe (a write can be cut short by a signal).
bool writeAll(int fd, const void* bytes, std::size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

TEST(AlsaCapture, FileDeviceThroughJuceAlsa)
{
    const std::string dir = ruvo::test::scratchDir("alsa");
    const std::string pipePath = dir + "input.pipe";
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0) << errno;
    // Held open for reading and writing: ALSA opens the pipe (for reading)
    // whenever the device is opened, listing devices too, and an open of a
    // pipe without a writer would wait for one. Closed before capture stops,
    // so that JUCE's thread, waiting in a read, sees the end and leaves.
    int pipe = ::open(pipePath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0) << errno;
    struct Closer
    {
        int& fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{pipe};

    const std::string config = dir + "asound.conf";
    ruvo::test::writeFile(config, "pcm.ruvo_null { type null }\n"
                                  "pcm.ruvo_capture {\n"
                                  "  type file\n"
                                  "  slave.pcm \"ruvo_null\"\n"
                                  "  file \"/dev/null\"\n"
                                  "  infile \"" + pipePath + "\"\n"
                                  "  format \"raw\"\n"
                                  "  hint { show on description \"RUVO test capture\" }\n"
                                  "}\n");
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    ScopedEnv alsa("ALSA_CONFIG_PATH", config.c_str());
    audio::devices::initialize();

    const auto inputs = audio::devices::getInputDevices();
    ASSERT_NE(std::find(inputs.begin(), inputs.end(), "RUVO test capture"), inputs.end())
        << testing::PrintToString(inputs);

    // Two float channels, little-endian (the first format JUCE asks ALSA
    // for). JUCE's open waits for the device's first block, read before
    // capture's callback is attached and thrown away: one frame of silence
    // lets it have it (a short read leaves the rest of the block silent).
    const float silence[2] = {0.0f, 0.0f};
    ASSERT_TRUE(writeAll(pipe, silence, sizeof silence));

    Collector collector;
    audio::Input capture(300);
    capture.Init(44100, 2, 16, &collector);
    ASSERT_TRUE(capture.SelectDevice("RUVO test capture"));
    ASSERT_TRUE(capture.Start()) << capture.GetLastErrorText();
    EXPECT_EQ(capture.GetDeviceSampleRate(), 44100);
    EXPECT_FALSE(capture.IsResampling());

    // One more frame of silence comes back as one silent block: its length
    // is the length JUCE reads at a time.
    ASSERT_TRUE(writeAll(pipe, silence, sizeof silence));
    ASSERT_TRUE(collector.waitFrames(1));
    const std::size_t block = collector.frames();
    ASSERT_GE(block, 64u);

    // Then the file, one block per write, each waited for: frame i carries
    // (i % 16000, i / 16000 + 1) / 32768, so no frame of it is silence.
    const std::size_t blocks = 44100 / block + 1;
    std::vector<float> raw(block * 2);
    std::size_t frame = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < block; ++i, ++frame) {
            raw[2 * i] = static_cast<float>(frame % 16000) / 32768.0f;
            raw[2 * i + 1] = static_cast<float>(frame / 16000 + 1) / 32768.0f;
        }
        ASSERT_TRUE(writeAll(pipe, raw.data(), raw.size() * sizeof(float)));
        ASSERT_TRUE(collector.waitFrames(block * (b + 2))) << "block " << b << " of the file did not arrive";
    }
    EXPECT_EQ(capture.GetDroppedBlocks(), 0u);
    ::close(pipe);
    pipe = -1;
    capture.Stop();

    // The silent block, then the file's blocks whole and in order (after the
    // pipe's end the device gives silence, which may follow).
    const auto received = collector.blocks();
    ASSERT_GE(received.size(), blocks + 1);
    for (std::int16_t s : received[0])
        ASSERT_EQ(s, 0);
    std::size_t expected = 0;
    for (std::size_t b = 1; b <= blocks; ++b) {
        ASSERT_EQ(received[b].size(), 2 * block) << "block " << b;
        for (std::size_t i = 0; i < block; ++i, ++expected) {
            ASSERT_EQ(received[b][2 * i], static_cast<std::int16_t>(expected % 16000)) << "frame " << expected;
            ASSERT_EQ(received[b][2 * i + 1], static_cast<std::int16_t>(expected / 16000 + 1)) << "frame " << expected;
        }
    }
    EXPECT_EQ(expected, frame);
}
