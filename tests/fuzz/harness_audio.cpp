// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/hwav.h"

namespace ruvo::fuzz {

namespace {

// One file per process, in a private folder, rewritten for every input.
const std::string& scratchFile()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ruvo-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const char* dir = ::mkdtemp(name.data());
        require(dir != nullptr, "no scratch folder");
        return std::string(dir) + "/input";
    }();
    return path;
}

}  // namespace

int audioLoader(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr, "cannot write the scratch file");
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    hwav wave(22050);
    if (wave.readWave(path) != 0)
        return 0;
    require(wave.length >= 0, "negative length");
    wave.setSelection(0, -1);
    std::vector<int> block;
    const int length = wave.length;
    const int count = 4096;
    for (const int at : {0, length / 2, length - count / 2, length + 10, -100}) {
        wave.makeBlock(block, at, count);
        require(block.size() == static_cast<std::size_t>(count), "a block of the wrong size");
    }
    wave.setStereoMode(hwav::chDifference);
    wave.makeBlock(block, 1, 100);
    // The whole length, front to back, as recognition reads a selection:
    // what the program pays for the length the file is taken to have.
    wave.setStereoMode(hwav::chSum);
    const int step = hwav::kWindowStep;
    for (int at = 0; at < length; at += step)
        wave.makeBlock(block, at, std::min(step, length - at));
    return 0;
}

}  // namespace ruvo::fuzz
