// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures for the audio file player's tests: WAV files whose frames name
// their own index, so that what "Virtual Output" wrote can be read back as a
// list of source frame numbers.
#pragma once

#include "tests/platform/audio_fixture.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::test {

// Stereo 16-bit frame f: left 1 + (f mod 16384), right 1 + f / 16384. Never
// 0, so silence (0, 0) is told apart from audio; unique up to 2^29 frames.
inline std::vector<short> indexedFrames(std::int64_t frames)
{
    std::vector<short> samples(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t f = 0; f < frames; ++f) {
        samples[static_cast<std::size_t>(2 * f)] = static_cast<short>(1 + (f & 0x3FFF));
        samples[static_cast<std::size_t>(2 * f + 1)] = static_cast<short>(1 + (f >> 14));
    }
    return samples;
}

inline bool writeIndexedWav(const std::string& path, std::int64_t frames, int rate = 44100)
{
    return writeSndfile(path, indexedFrames(frames), rate, 2);
}

// The source frame numbers of the non-silent frames of a stereo WAV written by
// "Virtual Output", in order; -1 for a frame that is neither silence nor a
// fixture frame.
inline std::vector<std::int64_t> playedFrames(const std::string& path)
{
    int rate = 0, channels = 0;
    const std::vector<short> s = readSndfile(path, &rate, &channels);
    std::vector<std::int64_t> frames;
    if (channels != 2)
        return frames;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        if (s[i] == 0 && s[i + 1] == 0)
            continue;
        if (s[i] < 1 || s[i] > 0x4000 || s[i + 1] < 1)
            frames.push_back(-1);
        else
            frames.push_back((static_cast<std::int64_t>(s[i]) - 1) | ((static_cast<std::int64_t>(s[i + 1]) - 1) << 14));
    }
    return frames;
}

// The frames of audio (silence not counted) that "Virtual Output" has
// written into `path` so far, while it still writes (its header does not
// count them yet): how far playback has really gone, whatever the position
// says between renders. Each call reads on from where the last one stopped.
class WrittenAudio
{
public:
    explicit WrittenAudio(std::string path) : path_(std::move(path)) {}

    std::int64_t frames()
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return frames_;
        if (offset_ == 0) {
            std::string head(256, '\0');
            in.read(&head[0], static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<std::size_t>(in.gcount()));
            const std::size_t data = head.find("data");
            if (data == std::string::npos || head.size() < data + 8)
                return frames_;
            offset_ = data + 8;
            in.clear();
        }
        in.seekg(static_cast<std::streamoff>(offset_));
        std::vector<char> bytes(1 << 16);
        for (;;) {
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Whole frames only: a frame still being written is read again
            // by the next call.
            const std::size_t got = static_cast<std::size_t>(in.gcount()) / 4 * 4;
            for (std::size_t i = 0; i < got; i += 4)
                if (bytes[i] || bytes[i + 1] || bytes[i + 2] || bytes[i + 3])
                    ++frames_;
            offset_ += got;
            if (!in || got < bytes.size())
                return frames_;
        }
    }

private:
    std::string path_;
    std::size_t offset_ = 0;
    std::int64_t frames_ = 0;
};

// Runs of consecutive frame numbers: {first, count}.
struct FrameRun
{
    std::int64_t first;
    std::int64_t count;
};

inline std::vector<FrameRun> frameRuns(const std::vector<std::int64_t>& frames)
{
    std::vector<FrameRun> runs;
    for (std::int64_t f : frames) {
        if (!runs.empty() && runs.back().first + runs.back().count == f && f >= 0)
            ++runs.back().count;
        else
            runs.push_back({f, 1});
    }
    return runs;
}

// Polls `done` until it holds or `timeoutMs` passes; `tick` runs between
// polls (an event loop turn, for instance).
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000,
                      const std::function<void()>& tick = {})
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ruvo::test
