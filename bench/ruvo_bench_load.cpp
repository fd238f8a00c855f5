// SPDX-License-Identifier: GPL-3.0-or-later
// Cached-samples benchmark: loads an audio file as cached samples at
// 22050 Hz and reads it whole, front to back, through makeBlock in blocks of
// one second, the way the spectrogram reads a selection; then loads it again
// and reads the same blocks in a shuffled order (seeded, the same every
// run), as scrolling and selecting do. Prints one line:
//   audio_s=<file seconds> wall_s=<seconds> realtime_x=<audio_s/wall_s>
//   cpu_s=<seconds> shuffled_cpu_s=<seconds> open_cpu_s=<seconds>
//   peak_rss_mb=<MB> checksum=<sum of the blocks' middle samples>
//   digest=<hex> shuffled_digest=<hex>
// wall_s and cpu_s cover loading and reading front to back (decoding and
// rate conversion included), shuffled_cpu_s the second load and the reads in
// shuffled order (each one a seek), open_cpu_s the first load alone (what
// the file costs before its first block can be read). The digests cover every sample each
// block read, in the blocks' order however they were read: equal when every
// sample reads the same however it is reached. Memory stays bounded by the
// sample ring, whatever the file's length.
// What the audio window says of a file that is not read whole (damage,
// parts passed over), as the front-to-back reading met it, goes to the error
// output, after the program's name and the file's.
//
//   ruvo_bench_load IN
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/cpu_time.h"
#include "model/audionote.h"
#include "model/hwav.h"

namespace {

constexpr int kBlock = 22050;

// FNV-1a over the 32-bit samples of a block.
std::uint64_t blockDigest(const std::vector<int>& block)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const int v : block) {
        auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b, u >>= 8) {
            h ^= u & 0xFF;
            h *= 1099511628211ULL;
        }
    }
    return h;
}

// The blocks' digests in block order, folded into one.
std::uint64_t digestOf(const std::vector<std::uint64_t>& blocks)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint64_t d : blocks)
        for (int b = 0; b < 8; ++b, d >>= 8) {
            h ^= d & 0xFF;
            h *= 1099511628211ULL;
        }
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvo_bench_load IN\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::cpuSeconds();
    hwav samples(22050);
    const int result = samples.readWave(argv[1]);
    const double openCpu = bench::cpuSeconds() - cpuStart;
    if (result != 0) {
        std::fprintf(stderr, "cannot load %s (result %d)\n", argv[1], result);
        return 1;
    }
    std::vector<int> block;
    long long checksum = 0;
    std::vector<std::uint64_t> inOrder;
    for (int begin = 0; begin < samples.length; begin += kBlock) {
        samples.makeBlock(block, begin, kBlock);
        checksum += block[block.size() / 2];
        inOrder.push_back(blockDigest(block));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = bench::cpuSeconds() - cpuStart;
    if (const TAudioNote note = audioNote(*samples.reader); !note.empty())
        std::fprintf(stderr, "ruvo_bench_load: %s: %s\n", argv[1], note.text().c_str());

    hwav again(22050);
    if (again.readWave(argv[1]) != 0) {
        std::fprintf(stderr, "cannot load %s again\n", argv[1]);
        return 1;
    }
    std::vector<std::size_t> order(inOrder.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Fisher-Yates with the generator's own numbers: the same order with
    // every standard library.
    std::mt19937 random(82);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[random() % i]);
    std::vector<std::uint64_t> shuffled(inOrder.size());
    for (const std::size_t i : order) {
        again.makeBlock(block, static_cast<int>(i) * kBlock, kBlock);
        shuffled[i] = blockDigest(block);
    }

    const double shuffledCpu = bench::cpuSeconds() - cpuStart - cpu;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double audio = samples.length / 22050.0;
    std::printf("audio_s=%.2f wall_s=%.3f realtime_x=%.1f cpu_s=%.3f shuffled_cpu_s=%.3f peak_rss_mb=%.1f "
                "checksum=%lld digest=%016llx shuffled_digest=%016llx open_cpu_s=%.3f\n",
                audio, wall, audio / wall, cpu, shuffledCpu, usage.ru_maxrss / 1024.0, checksum,
                static_cast<unsigned long long>(digestOf(inOrder)),
                static_cast<unsigned long long>(digestOf(shuffled)), openCpu);
    return 0;
}
