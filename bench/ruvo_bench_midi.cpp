// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI import benchmark: imports a Standard MIDI File as a notes document,
// the way a MIDI window opens it. Prints one line:
//   bytes=<file size> tracks=<tracks> notes=<notes> wall_s=<seconds>
//   peak_rss_mb=<MB>
// With a number instead of a file, imports a file made in memory of that
// many tracks of one note each (65535: the most a file can have), whose
// cost shows whether the tracks' events are merged in time that grows with
// the events rather than events times tracks.
//
//   ruvo_bench_midi IN.mid | TRACKS
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/midireader.h"
#include "model/notes.h"

namespace {

void put(std::vector<char>& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::vector<char> manyTracks(int tracks)
{
    std::vector<char> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(tracks), 2);
    put(out, 96, 2);
    for (int i = 0; i < tracks; ++i) {
        const char key = static_cast<char>(36 + i % 48);
        const char events[] = {static_cast<char>(i % 97), char(0x90), key, 100, 24, char(0x80), key, 0,
                               0, char(0xFF), 0x2F, 0};
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put(out, sizeof events, 4);
        out.insert(out.end(), events, events + sizeof events);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvo_bench_midi IN.mid | TRACKS\n");
        return 2;
    }
    std::vector<char> bytes;
    const std::string what = argv[1];
    if (what.find_first_not_of("0123456789") == std::string::npos) {
        bytes = manyTracks(std::atoi(argv[1]));
    } else {
        std::ifstream in(what, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto start = std::chrono::steady_clock::now();
    TNotes notes;
    const auto result = MIDIParser::importmid(notes, bytes);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != MIDIParser::RESULT_OK) {
        std::fprintf(stderr, "cannot import %s (result %d)\n", argv[1], static_cast<int>(result));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const unsigned tracks = bytes.size() >= 12 ? (static_cast<unsigned char>(bytes[10]) << 8) | static_cast<unsigned char>(bytes[11]) : 0;
    std::printf("bytes=%zu tracks=%u notes=%d wall_s=%.3f peak_rss_mb=%.1f\n", bytes.size(), tracks,
                static_cast<int>(notes.getNoteCount()), wall, usage.ru_maxrss / 1024.0);
    return 0;
}
