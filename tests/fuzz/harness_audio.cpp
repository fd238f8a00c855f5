// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/hwav.h"
#include "platform/audiofile.h"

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

// Reads the open file from where it stands to the end; the frames read.
std::int64_t readOn(pal::AudioFile& file)
{
    std::vector<short> block(4096 * 8);
    std::int64_t total = 0;
    for (;;) {
        std::uint32_t got = 4096;
        file.read(block.data(), got);
        total += got;
        if (got < 4096)
            return total;
    }
}

bool sameStretches(const std::vector<pal::AudioDamage>& a, const std::vector<pal::AudioDamage>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const pal::AudioDamage& x, const pal::AudioDamage& y) {
        return x.at == y.at && x.silence == y.silence && x.lost == y.lost && x.endsAudio == y.endsAudio;
    });
}

// The damaged stretches a FLAC's reader says: each within the audio read,
// in order, none after one that no audio follows, and the same ones (at the
// same places) when the file is read again after a seek beyond some of
// them and one back to the start.
void checkFlacStretches(const std::string& path)
{
    pal::AudioFile file;
    if (file.open(path) != 0 || file.setClientFormat(22050, 2, 16) != 0)
        return;
    std::int64_t length = 0;
    file.lengthFrames(length);
    require(readOn(file) >= 0, "a read");
    const std::vector<pal::AudioDamage> said = file.damage();
    std::int64_t before = -1;
    for (const pal::AudioDamage& d : said) {
        require(d.at > before && d.at <= length, "a damaged stretch out of order or beyond the audio");
        require(d.silence >= 0 && d.at + d.silence <= length && d.lost >= -1, "a damaged stretch of no size");
        require(!d.endsAudio || &d == &said.back(), "audio after a stretch no audio follows");
        before = d.at;
    }
    if (length > 0 && file.seek(length / 2) == 0)
        readOn(file);
    require(file.seek(0) == 0, "a seek to the start");
    readOn(file);
    require(sameStretches(file.damage(), said), "damaged stretches unlike those read before");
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
    if (size >= 4 && std::equal(data, data + 4, "fLaC"))
        checkFlacStretches(path);
    return 0;
}

}  // namespace ruvo::fuzz
