// SPDX-License-Identifier: GPL-3.0-or-later
// WAV fixtures for the audio file tests, written with the program's own WAV
// writer; other formats are made from them with sox or lame.
#pragma once

#include "model/wavewriter.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ruvo::test {

// A 16-bit WAV of `frames` frames whose sample (frame, channel) is
// sample(frame, channel).
inline bool writeWav16(const std::string& path, int rate, int channels, int frames,
                       const std::function<short(int, int)>& sample)
{
    TWaveFileWriter writer;
    if (!writer.Open(path, static_cast<unsigned long>(rate), static_cast<unsigned short>(channels), 16))
        return false;
    std::vector<short> block;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            block.push_back(sample(f, c));
        if (block.size() >= 65536 || f + 1 == frames) {
            if (!writer.Write(block.data(), block.size() * 2))
                return false;
            block.clear();
        }
    }
    writer.Close();
    return writer.GetLastError() == nullptr;
}

// Runs a shell command quietly; true when it succeeded.
inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool haveProgram(const char* name)
{
    return run(std::string("command -v ") + name);
}

}  // namespace ruvo::test
