// SPDX-License-Identifier: GPL-3.0-or-later
// Audio-start benchmark: the cost of opening an audio file whose audio lies
// behind nearly a megabyte of junk that looks like the start of a stream at
// every step (FLAC markers, first Ogg pages whose checksum is wrong, MPEG
// frame syncs), the worst the search for where audio starts meets. The junk
// is put in front of the MP3 given, in a temporary folder; each case opens
// the file 1 + `--runs` times and reads the first second (the first open
// counts the frames, later ones remember them). Prints one line per case:
//   <case>: first_open_ms=<ms> first_reads=<read system calls>
//   open_ms=<median of the later opens> reads_per_open=<median>
//   length_s=<seconds> same_audio=<yes|no>
// same_audio: the first second read is the MP3's own.
//
//   ruvo_bench_audio_start [--runs N] IN.mp3
#include "platform/audiofile.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Up to a second of the file's frames as 16-bit samples; empty when it
// does not open.
std::vector<short> firstSecond(const std::string& path, std::int64_t& length, double& rate)
{
    pal::AudioFile file;
    if (file.open(path) != 0)
        return {};
    pal::AudioFileFormat format;
    file.fileFormat(format);
    file.lengthFrames(length);
    rate = format.sampleRate;
    std::vector<short> samples(static_cast<std::size_t>(format.sampleRate) * static_cast<std::size_t>(format.channels));
    std::uint32_t frames = static_cast<std::uint32_t>(format.sampleRate);
    file.read(samples.data(), frames);
    samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels));
    return samples;
}

// Nearly a megabyte (the search's reach less a little) of `unit` repeated,
// after one byte that no decoder takes for the start of a file.
std::string junkOf(const std::string& unit)
{
    const std::size_t size = (std::size_t(1) << 20) - 2 * unit.size();
    std::string junk = "x";
    while (junk.size() + unit.size() <= size)
        junk += unit;
    return junk;
}

std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string in;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            in = argv[i];
    }
    if (in.empty()) {
        std::fprintf(stderr, "usage: ruvo_bench_audio_start [--runs N] IN.mp3\n");
        return 2;
    }
    std::ifstream source(in, std::ios::binary);
    const std::string mp3((std::istreambuf_iterator<char>(source)), {});
    std::int64_t intactLength = 0;
    double rate = 0;
    const std::vector<short> intact = firstSecond(in, intactLength, rate);
    if (intact.empty()) {
        std::fprintf(stderr, "cannot open %s\n", in.c_str());
        return 1;
    }
    char folder[] = "/tmp/ruvo_bench_audio_start.XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string packet = "\x01vorbis" + std::string(23, '\x01');
    const std::string oggPage = "OggS" + std::string(1, '\0') + "\x02" + std::string(8, '\0') + le32(1) + le32(0)
                                + le32(0x12345678) + "\x01" + static_cast<char>(packet.size()) + packet;
    struct Case { const char* name; std::string junk; };
    const Case cases[] = {{"none", std::string()},
                          {"flac-markers", junkOf("fLaC")},
                          {"ogg-pages-wrong-checksum", junkOf(oggPage)},
                          {"mpeg-syncs", junkOf("\xFF\xFB\x90\x64")}};
    int failures = 0;
    for (const Case& c : cases) {
        const std::string path = std::string(folder) + "/" + c.name + ".mp3";
        {
            std::ofstream out(path, std::ios::binary);
            out << c.junk << mp3;
        }
        std::vector<double> ms;
        std::vector<long long> reads;
        bool same = true;
        std::int64_t length = 0;
        for (int r = 0; r <= runs; ++r) {
            const long long before = ruvo::test::ioCount("syscr");
            const auto start = std::chrono::steady_clock::now();
            double fileRate = 0;
            const std::vector<short> got = firstSecond(path, length, fileRate);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            reads.push_back(ruvo::test::ioCount("syscr") - before);
            same = same && got == intact;
        }
        const double firstMs = ms.front();
        const long long firstReads = reads.front();
        ms.erase(ms.begin());
        reads.erase(reads.begin());
        std::sort(ms.begin(), ms.end());
        std::sort(reads.begin(), reads.end());
        same = same && length == intactLength;
        failures += same ? 0 : 1;
        std::printf("%s: first_open_ms=%.1f first_reads=%lld open_ms=%.1f reads_per_open=%lld length_s=%.3f "
                    "same_audio=%s\n",
                    c.name, firstMs, firstReads, ms[ms.size() / 2], reads[reads.size() / 2],
                    static_cast<double>(length) / rate, same ? "yes" : "no");
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
    return failures == 0 ? 0 : 1;
}
