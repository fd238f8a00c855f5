// SPDX-License-Identifier: GPL-3.0-or-later
// Importing Standard MIDI Files into notes documents, and the round trip
// through the writer with the public conformance files.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <tuple>

#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "tests/model/midi_bytes.h"
#include "tests/support/test_util.h"

using namespace ruvo::test::midi;
using MIDIParser::importmid;

namespace {

struct N
{
    long long begin, end;
    int key, level, program, track, channel;
    bool operator==(const N& o) const
    {
        return std::tie(begin, end, key, level, program, track, channel)
               == std::tie(o.begin, o.end, o.key, o.level, o.program, o.track, o.channel);
    }
};

std::ostream& operator<<(std::ostream& os, const N& n)
{
    return os << "{" << n.begin << ".." << n.end << " key " << n.key << " level " << n.level << " prog " << n.program
              << " track " << n.track << " ch " << n.channel << "}";
}

// The document's notes sorted by begin, key, channel, track, end.
std::vector<N> notesOf(const TNotes& doc)
{
    std::vector<N> out;
    for (const TNote* n : doc.getNoteSet())
        out.push_back({n->GetBeginTime(), n->GetEndTime(), n->key, int(n->level), n->program, n->getTrack(), n->channel});
    std::sort(out.begin(), out.end(), [](const N& a, const N& b) {
        return std::tie(a.begin, a.key, a.channel, a.track, a.end) < std::tie(b.begin, b.key, b.channel, b.track, b.end);
    });
    return out;
}

MIDIParser::RESULT load(TNotes& doc, const Bytes& image)
{
    return importmid(doc, chars(image));
}

struct Bar
{
    long long begin, end;
    std::vector<long long> offbeats;
    int number;
};

std::vector<Bar> barsOf(const TNotes& doc)
{
    std::vector<Bar> out;
    for (const TBar& b : doc.bars)
        out.push_back({b.begin, b.end, b.offbeats, b.number});
    return out;
}

}  // namespace

TEST(MidiReader, PairsNotesFirstInFirstOutAndClosesOpenNotesAtTheEnd)
{
    // 120 ticks per quarter at 120 per minute: one tick is 91.875 samples.
    const Bytes image = cat({header(0, 1, 120),
                             track(cat({event(0, {0x90, 60, 100}), event(120, {0x90, 60, 1}),
                                        event(120, {0x80, 60, 64}),   // ends the first (velocity 100)
                                        event(120, {0x90, 60, 0}),    // ends the second (velocity 1)
                                        event(0, {0x80, 61, 0}),      // nothing open: ignored
                                        event(0, {0x95, 10, 127}),    // MIDI 10: key 242, never closed
                                        event(240, {0xC5, 33}), event(0, {0x95, 64, 127}), event(120, {0x85, 64, 0})}))});
    TNotes doc;
    ASSERT_EQ(load(doc, image), 0u);
    const std::vector<N> expected = {
        {0, 22050, 36, -624, 0, 1, 1},
        {11025, 33075, 36, -2911, 0, 1, 1},
        {33075, 66150, 242, 0, 0, 1, 6},
        {55125, 66150, 40, 0, 33, 1, 6},
    };
    EXPECT_EQ(notesOf(doc), expected);
}

TEST(MidiReader, EveryVelocitySurvivesTheLevelScale)
{
    for (int v = 1; v <= 127; ++v) {
        const Bytes image = cat({header(0, 1, 120), track(cat({event(0, {0x90, 60, std::uint8_t(v)}), event(120, {0x80, 60, 0})}))});
        TNotes doc;
        ASSERT_EQ(load(doc, image), 0u);
        ASSERT_EQ(doc.getNoteCount(), 1u);
        const TNote* n = *doc.getNoteSet().begin();
        EXPECT_EQ(n->GetMidiVelocity(), v) << "level " << n->level;
    }
}

TEST(MidiReader, TrackChunksMapToNoteTracksAndNames)
{
    // Format 1, three chunks: notes of chunks 1 and 2 on tracks 1 and 2, of
    // chunk 0 on track 3; chunk 0's name is not kept, only the first name of
    // a track and the first copyright.
    const Bytes image = cat({header(1, 3, 120),
                             track(cat({meta(0, 0x03, text("Conductor")), meta(0, 0x02, text("first (c)")),
                                        meta(0, 0x02, text("second (c)")), event(0, {0x90, 50, 127}), event(60, {0x80, 50, 0})})),
                             track(cat({meta(0, 0x03, text("Piano")), meta(0, 0x03, text("Again")), event(0, {0x91, 60, 127}),
                                        event(60, {0x81, 60, 0})})),
                             track(cat({meta(0, 0x03, text("")), event(0, {0x92, 70, 127}), event(60, {0x82, 70, 0})}))});
    TNotes doc;
    ASSERT_EQ(load(doc, image), 0u);
    std::vector<int> tracks;
    for (const N& n : notesOf(doc))
        tracks.push_back(n.key == 26 ? 30 + n.track : n.key == 36 ? 10 + n.track : 20 + n.track);
    std::sort(tracks.begin(), tracks.end());
    EXPECT_EQ(tracks, (std::vector<int>{11, 22, 33}));
    ASSERT_GE(doc.tracks.size(), 4u);
    EXPECT_EQ(doc.tracks[1].name, "Piano");
    EXPECT_EQ(doc.tracks[2].name, "");
    EXPECT_EQ(doc.tracks[3].name, "");
    EXPECT_EQ(doc.copyright, "first (c)");

    // Format 0: the one chunk's notes are on track 1.
    const Bytes single = cat({header(0, 1, 120), track(cat({event(0, {0x90, 60, 127}), event(60, {0x80, 60, 0})}))});
    ASSERT_EQ(load(doc, single), 0u);
    EXPECT_EQ(notesOf(doc).at(0).track, 1);
}

TEST(MidiReader, BarGridFromTimeSignatureAndDivision)
{
    // Division 480, 3/4, last note-off at tick 2881: three bars of 1440 ticks
    // with beats 480 and 960 ticks after each start (at 120 per minute, 480
    // ticks are 11025 samples).
    const Bytes image = cat({header(0, 1, 480),
                             track(cat({meta(0, 0x58, {3, 2, 24, 8}), meta(0, 0x58, {6, 3, 24, 8}), meta(0, 0x59, {0xFE, 1, 0}),
                                        meta(0, 0x59, {0xFD, 1}), meta(0, 0x59, {2, 0}), event(0, {0x90, 60, 127}),
                                        event(2881, {0x80, 60, 0}), meta(5000, 0x01, text("late text"))}))});
    TNotes doc;
    ASSERT_EQ(load(doc, image), 0u);
    EXPECT_EQ(doc.bars.metreNumerator, 3u);
    EXPECT_EQ(doc.bars.metreDenominator, 4u);
    EXPECT_EQ(doc.key, -3);
    EXPECT_TRUE(doc.minor);
    const std::vector<Bar> bars = barsOf(doc);
    ASSERT_EQ(bars.size(), 3u);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(bars[b].begin, b * 33075LL);
        EXPECT_EQ(bars[b].end, (b + 1) * 33075LL);
        EXPECT_EQ(bars[b].offbeats, (std::vector<long long>{b * 33075LL + 11025, b * 33075LL + 22050}));
        EXPECT_EQ(bars[b].number, b + 1);
    }

    // Without any musical event there is still one bar.
    TNotes empty;
    ASSERT_EQ(load(empty, cat({header(0, 1, 480), track({})})), 0u);
    EXPECT_EQ(barsOf(empty).size(), 1u);
    EXPECT_EQ(empty.getNoteCount(), 0u);
}

TEST(MidiReader, TempoAtTickZeroSetsTheDocumentTempo)
{
    TNotes doc;
    ASSERT_EQ(load(doc, cat({header(0, 1, 120), track(event(0, {0x90, 60, 127}))})), 0u);
    EXPECT_DOUBLE_EQ(doc.bars.tempo, 120.0);

    // 600000 at tick 0 gives 100; a later change only moves the times:
    // 120 ticks at 600 ms, then 120 ticks at 300 ms.
    const Bytes image = cat({header(0, 1, 120),
                             track(cat({tempo(0, 0), tempo(0, 600000), event(0, {0x90, 60, 127}), tempo(120, 300000),
                                        event(120, {0x80, 60, 0})}))});
    ASSERT_EQ(load(doc, image), 0u);
    EXPECT_DOUBLE_EQ(doc.bars.tempo, 100.0);
    ASSERT_EQ(doc.getNoteCount(), 1u);
    EXPECT_EQ(notesOf(doc)[0].end, 900 * 22050 / 1000);
}

// Long sparse pieces keep their tempo changes through Save As: an hour of
// 12/16 and three and a half hours of 4/4 (with their bar grids), and a
// piece beyond the grid's limit (without bars, from the file's tempo map).
// Read back, the saved file has the original's tempo at every point and
// every note within a tick of its place.
TEST(MidiReader, LongSparsePiecesKeepTheirTempoChangesOnSave)
{
    struct Change
    {
        std::uint32_t quarter;
        std::uint32_t tempo;
    };
    struct Case
    {
        const char* what;
        std::uint8_t numerator, denominatorExponent;
        std::uint32_t notes, quartersApart;
        std::vector<Change> changes;  // after a start at 120 per minute
        bool grid;
    };
    const Case cases[] = {
        {"an hour of 12/16, a note every 8 s", 12, 4, 450, 16, {{2400, 600000}, {4800, 400000}}, true},
        {"three and a half hours of 4/4, 400 notes", 4, 2, 400, 63, {{8400, 600000}, {16800, 428571}}, true},
        {"five and a half hours of 4/4, 400 notes", 4, 2, 400, 100,
         {{10000, 600000}, {20000, 428571}, {30000, 500000}}, false},
    };
    constexpr std::uint32_t kDivision = 96;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The conductor track: metre, tempo and its changes.
        Bytes conductor = cat({meta(0, 0x58, {c.numerator, c.denominatorExponent, 24, 8}), tempo(0, 500000)});
        std::uint32_t at = 0;
        for (const Change& change : c.changes) {
            const Bytes next = tempo(change.quarter * kDivision - at, change.tempo);
            conductor.insert(conductor.end(), next.begin(), next.end());
            at = change.quarter * kDivision;
        }
        Bytes notes;
        for (std::uint32_t i = 0; i < c.notes; ++i) {
            const Bytes note = cat({event(i == 0 ? 0 : (c.quartersApart - 1) * kDivision, {0x90, 60, 100}),
                                    event(kDivision, {0x80, 60, 0})});
            notes.insert(notes.end(), note.begin(), note.end());
        }
        const Bytes image = cat({header(1, 2, kDivision), track(conductor), track(notes)});
        TNotes first;
        ASSERT_EQ(load(first, image), 0u);
        EXPECT_EQ(!first.bars.empty(), c.grid);
        ASSERT_EQ(first.getNoteCount(), c.notes);

        Stream::TMemoryOut out;
        Notes::transmid(first, out);
        MIDIParser::TMidiParser original, saved;
        ASSERT_EQ(original.Open(chars(image)), 0u);
        ASSERT_EQ(saved.Open(out.bytes()), 0u);
        // The tempo in force at a time, in microseconds per quarter note.
        const auto tempoAt = [](const MIDIParser::TMidiParser& file, std::uint64_t ms) {
            std::uint64_t tempo = 0;
            for (const auto& e : file.tempoEntries())
                if (e.millisecs <= ms)
                    tempo = e.tempo;
            return double(tempo);
        };
        // Around each change and in the middle of each stretch (a grid's
        // beats, cut to whole samples, may move a tempo by a few hundredths
        // of a percent).
        std::vector<std::uint64_t> probes;
        std::uint64_t previous = 0;
        for (const auto& e : original.tempoEntries()) {
            if (e.millisecs >= 2000)
                probes.insert(probes.end(), {e.millisecs - 2000, e.millisecs + 2000, (previous + e.millisecs) / 2});
            previous = e.millisecs;
        }
        ASSERT_EQ(probes.size(), 3 * c.changes.size());
        for (std::uint64_t ms : probes)
            EXPECT_NEAR(tempoAt(saved, ms), tempoAt(original, ms), tempoAt(original, ms) * 0.0005) << ms << " ms";
        if (!c.grid) {
            // Without a grid the file's own tempo events, each at its tick.
            ASSERT_EQ(saved.tempoEntries().size(), c.changes.size() + 1);
            for (size_t i = 0; i < c.changes.size(); ++i) {
                EXPECT_EQ(saved.tempoEntries()[i + 1].tempo, c.changes[i].tempo);
                EXPECT_EQ(saved.tempoEntries()[i + 1].tick, c.changes[i].quarter * 120ull);
            }
        }

        TNotes second;
        ASSERT_EQ(importmid(second, out.bytes()), 0u);
        const std::vector<N> before = notesOf(first);
        const std::vector<N> after = notesOf(second);
        ASSERT_EQ(after.size(), before.size());
        // The writer's tempo items may move an event by four ticks (at the
        // slowest tempo here), and a time is rounded to a sample; hours of
        // tempo changes add nothing to that.
        const double tolerance = 4 * 0.6 * 22050 / 120 + 1;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(double(after[i].begin), double(before[i].begin), tolerance) << i;
            EXPECT_NEAR(double(after[i].end), double(before[i].end), tolerance) << i;
        }
    }
}

// A dense tempo map survives Save As: at division 120 (the writer's), a
// tempo change on each of 2,000 ticks with varied values, and notes among
// them and after them. The saved file, read byte by byte, holds every tempo
// event at its tick with its value and every note at its tick with its key.
TEST(MidiReader, DenseTempoMapKeepsEveryTempoEventAndNoteOnSave)
{
    constexpr std::uint32_t kChanges = 2000;
    std::uint32_t seed = 2024;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    // From 40 to 240 quarter notes per minute.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
    Bytes conductor = meta(0, 0x58, {4, 2, 24, 8});
    for (std::uint32_t t = 0; t < kChanges; ++t) {
        tempos.push_back({t, 250000 + next(1250001)});
        conductor = cat({conductor, tempo(t == 0 ? 0 : 1, tempos.back().second)});
    }
    // Notes one after another with gaps of 0 to 19 ticks, 1 to 15 ticks long,
    // up to some 300 ticks beyond the last tempo change.
    std::vector<std::tuple<std::uint64_t, bool, int>> notes;  // tick, on, key
    Bytes events;
    std::uint64_t tick = 0, last = 0;
    while (tick < kChanges + 300) {
        tick += next(20);
        const std::uint64_t length = 1 + next(15);
        const std::uint8_t key = std::uint8_t(30 + next(70));
        notes.push_back({tick, true, key});
        notes.push_back({tick + length, false, key});
        events = cat({events, event(std::uint32_t(tick - last), {0x90, key, 100}),
                      event(std::uint32_t(length), {0x80, key, 0})});
        tick += length;
        last = tick;
    }
    const Bytes image = cat({header(1, 2, 120), track(conductor), track(events)});

    TNotes doc;
    ASSERT_EQ(load(doc, image), 0u);
    ASSERT_EQ(doc.getNoteCount(), notes.size() / 2);
    ASSERT_FALSE(doc.bars.empty());
    Stream::TMemoryOut out;
    Notes::transmid(doc, out);

    bool ok = false;
    const std::vector<FileEvent> saved = fileEvents(Bytes(out.bytes().begin(), out.bytes().end()), ok);
    ASSERT_TRUE(ok) << "the saved file reads to its end";
    std::vector<std::pair<std::uint64_t, std::uint32_t>> savedTempos;
    std::vector<std::tuple<std::uint64_t, bool, int>> savedNotes;
    for (const FileEvent& e : saved) {
        if (e.status == 0xFF && e.data.size() == 4 && e.data[0] == 0x51)
            savedTempos.push_back({e.tick, std::uint32_t((e.data[1] << 16) | (e.data[2] << 8) | e.data[3])});
        const unsigned kind = e.status & 0xF0;
        if (kind == 0x80 || kind == 0x90)
            savedNotes.push_back({e.tick, kind == 0x90 && e.data[1] > 0, e.data[0]});
    }
    // Counted, so that a failure says how many moved.
    int temposMoved = 0;
    for (const auto& t : tempos)
        temposMoved += std::find(savedTempos.begin(), savedTempos.end(), t) == savedTempos.end();
    EXPECT_EQ(temposMoved, 0) << "of " << tempos.size() << " tempo events not at their tick with their value";
    EXPECT_EQ(savedTempos, tempos);
    // The notes follow one another, so the file holds their events in the
    // same order: a note moved when its note-on or its note-off did.
    int notesMoved = 0;
    ASSERT_EQ(savedNotes.size(), notes.size());
    for (size_t i = 0; i < notes.size(); i += 2)
        notesMoved += savedNotes[i] != notes[i] || savedNotes[i + 1] != notes[i + 1];
    EXPECT_EQ(notesMoved, 0) << "of " << notes.size() / 2 << " notes not at their tick";
    EXPECT_EQ(savedNotes, notes);
}

TEST(MidiReader, DamagedTimeSignatureLeavesFourFour)
{
    // A denominator exponent above 6 (2^200 would be no number at all) or a
    // numerator of 0 is damage: the signature is not taken.
    for (const Bytes& sig : {Bytes{3, 200, 24, 8}, Bytes{3, 7, 24, 8}, Bytes{0, 2, 24, 8}}) {
        const Bytes image = cat({header(0, 1, 120), track(cat({meta(0, 0x58, sig), event(0, {0x90, 60, 127}), event(960, {0x80, 60, 0})}))});
        TNotes doc;
        ASSERT_EQ(load(doc, image), 0u);
        EXPECT_EQ(doc.bars.metreNumerator, 4u);
        EXPECT_EQ(doc.bars.metreDenominator, 4u);
        EXPECT_EQ(barsOf(doc).size(), 2u) << "960 ticks are two bars of 4/4";
    }
    // The largest accepted exponent, 6 (sixty-fourth notes).
    const Bytes image = cat({header(0, 1, 120), track(cat({meta(0, 0x58, {7, 6, 24, 8}), event(0, {0x90, 60, 127}), event(960, {0x80, 60, 0})}))});
    TNotes doc;
    ASSERT_EQ(load(doc, image), 0u);
    EXPECT_EQ(doc.bars.metreDenominator, 64u);
}

// (A grid of millions of bars for a few events is not made at all: see
// DamagedInput.CraftedMidiFilesCostWhatTheyHold.)
TEST(MidiReader, FilesNeedingAnEndlessGridAreRefusedAndTheDocumentKept)
{
    TNotes doc;
    doc.copyright = "kept";
    doc.InsertNote(0, 100, 40, 0, 0, 1, 1);

    // One tick per quarter at 16.7 s: 5101 ticks are 23.8 hours, but bars of
    // 255 quarters would end the grid after 25 hours.
    const Bytes longGrid = cat({header(0, 1, 1), track(cat({tempo(0, 0xFFFFFF), meta(0, 0x58, {255, 2, 24, 8}),
                                                            event(0, {0x90, 60, 127}), event(5101, {0x80, 60, 0})}))});
    EXPECT_EQ(load(doc, longGrid), MIDIParser::RESULT_TOO_LONG);
    // A file longer than a day is refused when opened.
    const Bytes longFile = cat({header(0, 1, 1), track(cat({tempo(0, 0xFFFFFF), event(0, {0x90, 60, 127}), event(5200, {0x80, 60, 0})}))});
    EXPECT_EQ(load(doc, longFile), MIDIParser::RESULT_TOO_LONG);
    EXPECT_STREQ(MIDIParser::ResultToText(MIDIParser::RESULT_TOO_LONG),
                 "The MIDI file is longer than 24 hours, the longest the program reads.");

    EXPECT_EQ(doc.copyright, "kept");
    ASSERT_EQ(doc.getNoteCount(), 1u);
    EXPECT_EQ(notesOf(doc)[0].key, 40);
    EXPECT_EQ(importmid(doc, hfilename(ruvo::test::scratchDir("midireader") + "missing.mid")), 5u);
    EXPECT_EQ(doc.copyright, "kept");
}

TEST(MidiReader, AllocationFailureIsReportedAsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on impossible allocations";
#else
    // A copy of an image of 2^62 bytes cannot be made; nothing is read.
    const char byte = 0;
    MIDIParser::TMidiParser p;
    EXPECT_EQ(p.Open(&byte, 1ul << 62, true), 1u);
    EXPECT_EQ(p.imageSize(), 0u);
#endif
}

// Every file of the conformance set gives a document or the reader's error;
// every file that opens survives writing and reading again with the same
// notes, within one tick.
TEST(MidiReader, ConformanceFilesRoundTrip)
{
    const std::string dir = ruvo::test::dataPath("midi/");
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mid") == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 70u);

    int good = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TNotes first;
        const MIDIParser::RESULT r = importmid(first, hfilename(dir + name));
        if (r != 0) {
            EXPECT_EQ(r, 2u);
            continue;
        }
        ++good;
        const std::vector<N> before = notesOf(first);
        const double tempo = first.bars.tempo;
        Stream::TMemoryOut out;
        Notes::transmid(first, out);
        TNotes second;
        ASSERT_EQ(importmid(second, out.bytes()), 0u);
        const std::vector<N> after = notesOf(second);
        ASSERT_EQ(after.size(), before.size());
        // One tick of the written file, and the sample a time is rounded to
        // on the way back.
        const double tick = 1323000.0 / (tempo * 120) + 1;
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(double(after[i].begin), double(before[i].begin), tick) << before[i] << after[i];
            EXPECT_NEAR(double(after[i].end), double(before[i].end), tick) << before[i] << after[i];
            EXPECT_EQ(after[i].key, before[i].key);
            EXPECT_EQ(after[i].channel, before[i].channel);
            EXPECT_EQ(after[i].level, before[i].level);
            EXPECT_EQ(after[i].program, before[i].program);
            EXPECT_EQ(after[i].track, before[i].track);
        }
        EXPECT_EQ(second.bars.metreNumerator, first.bars.metreNumerator);
        EXPECT_EQ(second.bars.metreDenominator, first.bars.metreDenominator);
        EXPECT_EQ(second.key, first.key);
        EXPECT_EQ(second.copyright, first.copyright);
    }
    EXPECT_GE(good, 50);
}

TEST(MidiReader, SteadyFileKeepsItsTicksAndOneTempo)
{
    // 64 bars of 4/4 at 120 per minute, division 96, a note on every beat of
    // the last bar: read and written again, every note keeps its tick (the
    // writer's 120 per quarter), and the conductor track has no tempo change.
    Bytes events;
    for (int beat = 0; beat < 4; ++beat) {
        const std::uint32_t delta = beat == 0 ? 63 * 384 : 0;
        events = cat({events, event(delta, {0x90, std::uint8_t(60 + beat), 100}), event(96, {0x80, std::uint8_t(60 + beat), 0})});
    }
    TNotes doc;
    ASSERT_EQ(load(doc, cat({header(0, 1, 96), track(events)})), 0u);
    EXPECT_EQ(barsOf(doc).size(), 64u);
    Stream::TMemoryOut out;
    Notes::transmid(doc, out);
    MIDIParser::TMidiParser p;
    ASSERT_EQ(p.Open(out.bytes()), 0u);
    EXPECT_EQ(p.tempoEntries().size(), 1u);
    std::vector<std::uint64_t> onTicks;
    MIDIParser::EVENT e;
    while (p.GetNextEvent(e, 0xFFFFFFFFul) == 0)
        if ((e.status & 0xF0) == 0x90)
            onTicks.push_back(p.currentTick());
    EXPECT_EQ(onTicks, (std::vector<std::uint64_t>{63 * 480, 63 * 480 + 120, 63 * 480 + 240, 63 * 480 + 360}));
}

// Damaged copies of good files (seeded byte changes and cuts) give a
// document or the reader's error, and a document can be written again.
TEST(MidiReader, DamagedCopiesNeverCrash)
{
    const char* files[] = {"test-c-major-scale.mid", "test-karaoke-kar.mid", "test-multichannel-chords-1.mid",
                           "test-sysex-7x-08-0x-scale-tuning.mid"};
    std::uint32_t seed = 12345;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int opened = 0, refused = 0;
    for (const char* name : files) {
        const std::vector<char> good = ruvo::test::readFile(ruvo::test::dataPath(std::string("midi/") + name));
        ASSERT_FALSE(good.empty()) << name;
        for (int round = 0; round < 300; ++round) {
            std::vector<char> bad = good;
            const int changes = 1 + rnd() % 4;
            for (int c = 0; c < changes; ++c)
                bad[rnd() % bad.size()] = char(rnd());
            if (round % 5 == 0)
                bad.resize(rnd() % bad.size());
            TNotes doc;
            const MIDIParser::RESULT r = importmid(doc, bad);
            ASSERT_TRUE(r == 0 || r == 2 || r == MIDIParser::RESULT_TOO_LONG)
                << name << " round " << round << " gave " << r;
            if (r != 0) {
                ++refused;
                continue;
            }
            ++opened;
            Stream::TMemoryOut out;
            Notes::transmid(doc, out);
            TNotes again;
            EXPECT_EQ(importmid(again, out.bytes()), 0u) << name << " round " << round;
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
