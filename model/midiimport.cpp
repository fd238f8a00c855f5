// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File import: the parser's event stream becomes a notes
// document.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <string>

#include "model/bars.h"
#include "model/midireader.h"
#include "model/notes.h"

namespace MIDIParser {

namespace {

constexpr std::uint64_t kSampleRate = 22050;

// A bar grid never needs more beats than a day holds at the shortest bar the
// grid accepts (735 samples): 2,592,000. A damaged file with a tiny
// division and a huge last tick would otherwise ask for billions of bars.
constexpr std::uint64_t kMaxGridBeats = kMaxFileMillisecs / 1000 * kSampleRate / 735;

// The grid costs what the file's events hold, not the time they span: a
// file gets its bars only when they span at most this many quarter notes
// for the file's events (every event of every track counts), whatever its
// metre. A bar with a note in it has two events or more, so real pieces stay
// far below; a few bytes that stretch one note over a day of short bars get
// no grid at all, like a transcription, instead of millions of bars (each
// some hundred bytes). The floor keeps the grid of long sparse pieces: some
// four and a half hours at 120 quarter notes per minute.
constexpr std::uint64_t kGridQuartersFloor = 32768;
constexpr std::uint64_t kGridQuartersPerEvent = 4;

std::uint64_t gridQuartersAllowed(std::uint64_t events)
{
    return kGridQuartersFloor + kGridQuartersPerEvent * events;
}

// Short beats cost more bars and beats for the same quarter notes: a grid
// holds at most one bar and four beats per quarter note allowed (a piece of
// 12/16 has four beats in a quarter note, 1/32 eight bars).
bool gridAllowed(std::uint64_t quarterTicks, std::uint64_t bars, std::uint64_t barTicks, std::uint64_t numerator,
                 std::uint64_t events)
{
    const std::uint64_t quarters = gridQuartersAllowed(events);
    return bars * barTicks <= quarters * quarterTicks && bars <= quarters &&
           bars * numerator <= std::min(kMaxGridBeats, 4 * quarters);
}

// The writer refuses what the reader would refuse: one length, one grid.
static_assert(std::uint64_t(TBars::getMaximalMIDILength()) == kMaxFileSamples,
              "the writer's longest file is the reader's");
static_assert(TBars::getMaximalMIDIBeats() == kMaxGridBeats, "the writer's largest grid is the reader's");

struct OpenNote
{
    long long begin;  // samples
    unsigned char program;
    unsigned char velocity;
};

// Note-ons waiting for their note-off, first in first out, per track chunk,
// key and channel. The key orders the lists by chunk, then key 0..127, then
// channel 0..15, which is the order in which notes left open at the end of
// the file are closed.
using OpenLists = std::map<std::uint64_t, std::deque<OpenNote>>;

std::uint64_t listKey(std::uint64_t chunk, unsigned key, unsigned channel)
{
    return (chunk << 11) | (std::uint64_t(key) << 4) | channel;
}

RESULT importInto(TNotes& doc, TMidiParser& parser)
{
    if (parser.trackCount() == 0)
        return RESULT_OK;

    // Tempo: the last nonzero tempo set at tick 0; later changes only move
    // times.
    std::uint64_t startTempo = 0;
    for (const TMidiParser::TempoEntry& e : parser.tempoEntries())
        if (e.tick == 0 && e.tempo != 0)
            startTempo = e.tempo;
    doc.bars.tempo = startTempo ? 60000000.0 / double(startTempo) : 120.0;
    // The later changes, for a Save As of a document without bars (under
    // SMPTE timing a tempo moves nothing).
    if (!parser.isSmpte())
        for (const TMidiParser::TempoEntry& e : parser.tempoEntries())
            if (e.tick > 0 && e.tempo != 0)
                doc.bars.tempoChanges.push_back(
                    {static_cast<long long>(parser.TicksToSamples(e.tick)), static_cast<unsigned long>(e.tempo)});

    const std::uint64_t chunkCount = parser.trackCount();
    auto noteTrack = [chunkCount](std::uint64_t chunk) {
        const std::uint64_t c = chunk == 0 ? chunkCount : chunk;
        return static_cast<unsigned char>((c - 1) % 255 + 1);
    };

    unsigned char programs[16] = {};
    OpenLists open;
    bool haveTimeSignature = false;
    bool haveKeySignature = false;
    std::uint64_t lastMusicalTick = 0;
    std::uint64_t events = 0;

    EVENT ev;
    while (parser.GetNextEvent(ev, 0xFFFFFFFFul) == RESULT_OK) {
        ++events;
        const long long time = static_cast<long long>(parser.currentSample());
        const std::uint64_t tick = parser.currentTick();
        const unsigned kind = ev.status & 0xF0;
        const unsigned channel = ev.status & 0x0F;
        if (ev.status < 0xF0) {
            if (kind == 0xC0) {
                programs[channel] = ev.data1 & 0x7F;
                lastMusicalTick = tick;
            } else if (kind == 0x90 && (ev.data2 & 0x7F) > 0) {
                open[listKey(ev.track, ev.data1 & 0x7F, channel)].push_back(
                    {time, programs[channel], static_cast<unsigned char>(ev.data2 & 0x7F)});
                lastMusicalTick = tick;
            } else if (kind == 0x80 || kind == 0x90) {
                lastMusicalTick = tick;
                auto it = open.find(listKey(ev.track, ev.data1 & 0x7F, channel));
                if (it == open.end() || it->second.empty())
                    continue;
                const OpenNote on = it->second.front();
                it->second.pop_front();
                // The inverse of the velocity rule: velocity 127 is level 0.
                const long level = (long(on.velocity) * 693 - 88026) / 30;
                // Notes below MIDI 24 wrap to keys 232..255.
                doc.InsertNote(on.begin, time, static_cast<unsigned char>((ev.data1 & 0x7F) - 24), level, on.program,
                               noteTrack(ev.track), static_cast<unsigned char>(channel + 1));
            }
            continue;
        }
        if (ev.status != 0xFF)
            continue;
        switch (ev.data1) {
        case 0x02:
            if (doc.copyright.empty() && ev.length > 0)
                doc.copyright.assign(reinterpret_cast<const char*>(ev.data), ev.length);
            break;
        case 0x03:
            if (ev.track >= 1 && ev.length > 0) {
                const unsigned char t = noteTrack(ev.track);
                if (doc.tracks.size() <= t)
                    doc.tracks.resize(size_t(t) + 1);
                if (doc.tracks[t].name.empty())
                    doc.tracks[t].name.assign(reinterpret_cast<const char*>(ev.data), ev.length);
            }
            break;
        case 0x51:
            lastMusicalTick = tick;
            break;
        case 0x58:
            // A numerator of 0 or a denominator beyond 2^6 is damage, not a
            // metre: such a signature is not taken and the metre stays.
            if (!haveTimeSignature && ev.length == 4 && ev.data[0] != 0 && ev.data[1] <= 6) {
                haveTimeSignature = true;
                doc.bars.metreNumerator = ev.data[0];
                doc.bars.metreDenominator = 1u << ev.data[1];
                lastMusicalTick = tick;
            }
            break;
        case 0x59:
            // A key beyond seven sharps or flats is damage, not a key: it
            // is not taken (the document could not be saved and read back).
            if (!haveKeySignature && ev.length == 2 && static_cast<signed char>(ev.data[0]) >= -7
                && static_cast<signed char>(ev.data[0]) <= 7) {
                haveKeySignature = true;
                doc.key = static_cast<signed char>(ev.data[0]);
                doc.minor = ev.data[1] != 0;
                lastMusicalTick = tick;
            }
            break;
        default:
            break;
        }
    }

    // Notes never switched off last to the end of the file.
    const long long fileEnd = static_cast<std::uint32_t>(parser.TicksToSamples(parser.lengthInTicks()));
    for (auto& kv : open) {
        const std::uint64_t chunk = kv.first >> 11;
        const unsigned key = (kv.first >> 4) & 0x7F;
        const unsigned channel = kv.first & 0x0F;
        for (const OpenNote& on : kv.second) {
            const long level = (long(on.velocity) * 693 - 88026) / 30;
            doc.InsertNote(on.begin, fileEnd, static_cast<unsigned char>(key - 24), level, on.program,
                           noteTrack(chunk), static_cast<unsigned char>(channel + 1));
        }
    }

    // The bar grid, in the file's raw division (also under SMPTE timing).
    const std::uint64_t numerator = doc.bars.metreNumerator;
    const std::uint64_t beatTicks = parser.division() * 4 / doc.bars.metreDenominator;
    const std::uint64_t barTicks = numerator * beatTicks;
    if (barTicks == 0)
        return RESULT_OK;
    const std::int64_t barCount = (std::int64_t(lastMusicalTick) - 1) / std::int64_t(barTicks) + 1;
    if (!gridAllowed(parser.division(), std::uint64_t(barCount), barTicks, numerator, events))
        return RESULT_OK;
    if (parser.TicksToSamples(std::uint64_t(barCount) * barTicks) > kMaxFileSamples)
        return RESULT_TOO_LONG;
    auto tickToSamples = [&parser](std::uint64_t t) { return static_cast<long long>(parser.TicksToSamples(t)); };
    for (std::int64_t b = 0; b < barCount; ++b) {
        const std::uint64_t start = std::uint64_t(b) * barTicks;
        TBar bar(tickToSamples(start), tickToSamples(start + barTicks));
        for (std::uint64_t m = 1; m < numerator; ++m)
            bar.offbeats.push_back(tickToSamples(start + m * beatTicks));
        doc.bars.insertBar(bar);
    }
    doc.bars.enumerateBars();
    return RESULT_OK;
}

}  // namespace

RESULT import(TNotes& notes, TMidiParser& parser)
{
    try {
        // Built aside, so that a refused file leaves the caller's document
        // as it was; taking it over resets what TNotes::init resets.
        TNotes doc;
        const RESULT r = importInto(doc, parser);
        if (r != RESULT_OK)
            return r;
        // The grid as read follows the file's tempo map.
        doc.bars.keepTempoMap();
        notes.TakeContentsOf(doc);
        return RESULT_OK;
    } catch (const std::bad_alloc&) {
        return RESULT_OUT_OF_MEMORY;
    }
}

RESULT importmid(TNotes& notes, const hfilename& path)
{
    TMidiParser parser;
    const RESULT r = parser.Open(path);
    return r == RESULT_OK ? import(notes, parser) : r;
}

RESULT importmid(TNotes& notes, const void* bytes, unsigned long size)
{
    TMidiParser parser;
    const RESULT r = parser.Open(bytes, size, false);
    return r == RESULT_OK ? import(notes, parser) : r;
}

RESULT importmid(TNotes& notes, const std::vector<char>& bytes)
{
    TMidiParser parser;
    const RESULT r = parser.Open(bytes);
    return r == RESULT_OK ? import(notes, parser) : r;
}

}  // namespace MIDIParser
