// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI import benchmark: imports a Standard MIDI File as a notes document,
// the way a MIDI window opens it. Prints one line:
//   bytes=<file size> tracks=<tracks> notes=<notes> bars=<bars>
//   wall_s=<seconds> peak_rss_mb=<MB>
// A file the reader refuses gives, on standard error, the reader's result
// and its words (a file longer than the reader takes names the limit).
// Instead of a file, one made in memory whose cost shows whether the import
// grows with what the file holds rather than with what it claims:
//   TRACKS        that many tracks of one note each (65535: the most a file
//                 can have): the tracks' events merged in time that grows
//                 with the events, not events times tracks;
//   tempos:N      one track of N tempo changes, one tick apart (7 bytes
//                 each): the tempo table built in time linear in N;
//   longnote:H    52 bytes: one note H hours long over bars of one beat of
//                 1/30 s (metre 1/4): no grid of millions of bars;
//   sparse:N      N notes, each followed by three empty bars of that metre:
//                 a grid that grows with the notes.
//
//   ruvo_bench_midi IN.mid | TRACKS | tempos:N | longnote:H | sparse:N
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

// One track chunk of `events` (end of track added), division 96.
std::vector<char> oneTrack(const std::vector<char>& events)
{
    std::vector<char> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    put(out, static_cast<std::uint32_t>(events.size() + 4), 4);
    out.insert(out.end(), events.begin(), events.end());
    out.insert(out.end(), {0, char(0xFF), 0x2F, 0});
    return out;
}

void putVlq(std::vector<char>& out, std::uint32_t v)
{
    int bytes = 1;
    while (bytes < 5 && (v >> (7 * bytes)) != 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>(((v >> (7 * i)) & 0x7F) | (i ? 0x80 : 0)));
}

std::vector<char> manyTempos(int count)
{
    std::vector<char> events;
    for (int i = 0; i < count; ++i) {
        events.insert(events.end(), {char(i ? 1 : 0), char(0xFF), 0x51, 3});
        put(events, static_cast<std::uint32_t>(500000 - i % 1000), 3);
    }
    return oneTrack(events);
}

// Metre 1/4 and a beat of 33,333 us: bars of 735 samples, the shortest the
// grid accepts.
std::vector<char> shortBars()
{
    std::vector<char> events = {0, char(0xFF), 0x58, 4, 1, 2, 24, 8, 0, char(0xFF), 0x51, 3};
    put(events, 33333, 3);
    return events;
}

std::vector<char> longNote(double hours)
{
    std::vector<char> events = shortBars();
    events.insert(events.end(), {0, char(0x90), 60, 64});
    putVlq(events, static_cast<std::uint32_t>(hours * 3600 * 30 * 96) - 1);
    events.insert(events.end(), {char(0x80), 60, 0});
    return oneTrack(events);
}

std::vector<char> sparseNotes(int count)
{
    std::vector<char> events = shortBars();
    for (int i = 0; i < count; ++i) {
        const char key = static_cast<char>(36 + i % 48);
        events.insert(events.end(), {0, char(0x90), key, 64, 0x60, char(0x80), key, 0});
        putVlq(events, 3 * 96);
        events.insert(events.end(), {char(0xFF), 0x01, 0});  // an empty text: ends the rest
    }
    return oneTrack(events);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvo_bench_midi IN.mid | TRACKS | tempos:N | longnote:H | sparse:N\n");
        return 2;
    }
    std::vector<char> bytes;
    const std::string what = argv[1];
    const std::string::size_type colon = what.find(':');
    const std::string kind = colon == std::string::npos ? std::string() : what.substr(0, colon);
    const char* count = colon == std::string::npos ? "" : argv[1] + colon + 1;
    if (what.find_first_not_of("0123456789") == std::string::npos) {
        bytes = manyTracks(std::atoi(argv[1]));
    } else if (kind == "tempos") {
        bytes = manyTempos(std::atoi(count));
    } else if (kind == "longnote") {
        bytes = longNote(std::atof(count));
    } else if (kind == "sparse") {
        bytes = sparseNotes(std::atoi(count));
    } else {
        std::ifstream in(what, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto start = std::chrono::steady_clock::now();
    TNotes notes;
    const auto result = MIDIParser::importmid(notes, bytes);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != MIDIParser::RESULT_OK) {
        std::fprintf(stderr, "cannot import %s (result %d: %s)\n", argv[1], static_cast<int>(result),
                     MIDIParser::ResultToText(result));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const unsigned tracks = bytes.size() >= 12 ? (static_cast<unsigned char>(bytes[10]) << 8) | static_cast<unsigned char>(bytes[11]) : 0;
    std::printf("bytes=%zu tracks=%u notes=%d bars=%zu wall_s=%.3f peak_rss_mb=%.1f\n", bytes.size(), tracks,
                static_cast<int>(notes.getNoteCount()), notes.bars.size(), wall, usage.ru_maxrss / 1024.0);
    return 0;
}
