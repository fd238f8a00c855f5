// SPDX-License-Identifier: GPL-3.0-or-later
// Cached-samples benchmark: loads an audio file as cached samples at
// 22050 Hz and reads it whole, front to back, through makeBlock in blocks of
// one second, the way the spectrogram reads a selection. Prints one line:
//   audio_s=<file seconds> wall_s=<seconds> realtime_x=<audio_s/wall_s>
//   peak_rss_mb=<MB>
// wall_s covers loading and reading (decoding and rate conversion included).
// Memory stays bounded by the sample ring, whatever the file's length.
//
//   ruvo_bench_load IN
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "model/hwav.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvo_bench_load IN\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    hwav samples(22050);
    const int result = samples.readWave(argv[1]);
    if (result != 0) {
        std::fprintf(stderr, "cannot load %s (result %d)\n", argv[1], result);
        return 1;
    }
    std::vector<int> block;
    long long checksum = 0;
    for (int begin = 0; begin < samples.length; begin += 22050) {
        samples.makeBlock(block, begin, 22050);
        checksum += block[block.size() / 2];
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double audio = samples.length / 22050.0;
    std::printf("audio_s=%.2f wall_s=%.3f realtime_x=%.1f peak_rss_mb=%.1f checksum=%lld\n", audio, wall,
                audio / wall, usage.ru_maxrss / 1024.0, checksum);
    return 0;
}
