// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and crafted input against the music data: a note that cannot be
// indexed, notes lasting hours, a bar grid that would split forever, sizes
// that ask for gigabytes, values that load but could not be saved, and the
// writer and reader agreeing on the longest file.
#include "foundation/binarystream.h"
#include "model/bars.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "tests/model/midi_bytes.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

// Allocation failure on demand: the allocation after the next `gFailAfter`
// ones fails, once (as when one large request cannot be met); off while
// negative. Every form of operator new and delete is replaced together, all
// on malloc and free: the standard library mixes them (stable_sort takes its
// buffer with the nothrow new and gives it back with the plain delete), and
// a form left to the runtime would hand memory of one heap to the other.
namespace {
std::atomic<long> gFailAfter{-1};
// The bytes asked for while counting is on, freed or not.
std::atomic<bool> gCountBytes{false};
std::atomic<long long> gAllocatedBytes{0};

// The counted allocation behind every form; nullptr when it is to fail.
void* allocate(std::size_t size, std::size_t alignment = 0) noexcept
{
    if (gCountBytes.load(std::memory_order_relaxed))
        gAllocatedBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    long left = gFailAfter.load(std::memory_order_relaxed);
    if (left >= 0) {
        if (left == 0) {
            gFailAfter.store(-1, std::memory_order_relaxed);
            return nullptr;
        }
        gFailAfter.store(left - 1, std::memory_order_relaxed);
    }
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* p = allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(a));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace ruvo::test::midi;

constexpr long long Second = 22050;

struct FailAfter
{
    explicit FailAfter(long n) { gFailAfter = n; }
    ~FailAfter() { gFailAfter = -1; }
};

// The bytes f() asks the heap for in all: what copying and growing cost,
// not only what is kept.
template <class F>
long long bytesAllocatedDuring(F&& f)
{
    gAllocatedBytes = 0;
    gCountBytes = true;
    f();
    gCountBytes = false;
    return gAllocatedBytes.load();
}

// The notes a segment query gives, as (begin, end, key) in order.
std::vector<std::vector<long long>> playing(const TNotes& notes, long long a, long long b)
{
    TNoteArray found;
    notes.GetPlayingNotesInSegment(found, a, b);
    std::vector<std::vector<long long>> out;
    for (const TNote* n : found)
        out.push_back({n->GetBeginTime(), n->GetEndTime(), n->key});
    return out;
}

std::string notesXml(const std::string& body, const std::string& bars = "<Bars Version=\"1\" Tempo=\"120\" "
                                                                          "MetreUp=\"4\" MetreDown=\"4\"/>")
{
    return "<TNotes Version=\"2\" Frequency=\"22050\" Tempo=\"120\" Key=\"0\" Minor=\"0\"><Tracks/>" + bars + body +
           "</TNotes>";
}

const std::string kDataError = "Missing or incorrect data in saved file.";

}  // namespace

// Allocation failure reaches every form of new, the nothrow ones the
// standard library's sorting uses among them, and what one form gives
// another form's delete takes back (checked by the sanitizer run).
TEST(DamagedInput, EveryFormOfNewFailsOnDemand)
{
    constexpr std::align_val_t wide{64};
    const std::vector<std::pair<const char*, void* (*)()>> forms = {
        {"new", [] { return ::operator new(16); }},
        {"new[]", [] { return ::operator new[](16); }},
        {"aligned new", [] { return ::operator new(16, wide); }},
        {"aligned new[]", [] { return ::operator new[](16, wide); }},
        {"nothrow new", [] { return ::operator new(16, std::nothrow); }},
        {"nothrow new[]", [] { return ::operator new[](16, std::nothrow); }},
        {"aligned nothrow new", [] { return ::operator new(16, wide, std::nothrow); }},
    };
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        void* p = nullptr;
        try {
            FailAfter fail(0);
            p = form();
        } catch (const std::bad_alloc&) {
        }
        EXPECT_EQ(p, nullptr);
        p = form();
        ASSERT_NE(p, nullptr);
        ::operator delete(p);
    }
    std::vector<int> v(5000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int((i * 7919) % 1000);
    std::stable_sort(v.begin(), v.end());
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

// A note that fails to enter the document (memory runs out at any of its
// allocations) leaves the document exactly as it was, and the note
// ownerless; the document is still whole and destroys cleanly.
TEST(DamagedInput, AttachingIsAllOrNothing)
{
    for (long n = 0; n < 40; ++n) {
        TNotes notes;
        notes.InsertNote(0, 3 * Second, 40, 0, 0, 1, 1);
        notes.InsertNote(Second, 90 * Second, 41, 0, 0, 2, 1);  // a long note
        const auto before = playing(notes, 0, 100 * Second);
        const size_t tracks = notes.tracks.size();
        bool failed = false;
        try {
            FailAfter fail(n);
            notes.InsertNote(2 * Second, 20 * Second, 42, 0, 0, 7, 1);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (!failed) {
            EXPECT_GT(n, 3) << "the insertion allocates";
            EXPECT_EQ(notes.getNoteCount(), 3u);
            break;
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(notes.getNoteCount(), 2u);
        EXPECT_EQ(playing(notes, 0, 100 * Second), before);
        EXPECT_EQ(notes.tracks.size(), tracks);
        EXPECT_EQ(notes.getAudibleEndTime(), 90 * Second);
    }
}

// Loading XML or importing MIDI that runs out of memory says so and keeps
// the caller's document.
TEST(DamagedInput, OutOfMemoryWhileLoadingKeepsTheDocument)
{
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += "<Note BT=\"" + std::to_string(i * Second) + "\" ET=\"" + std::to_string(i * Second + 9000) +
                "\" K=\"60\" V=\"0\" P=\"0\" Tr=\"1\" Ch=\"1\" Tg=\"0\" Fl=\"12\"/>";
    const std::string xml = notesXml(body);
    Bytes events;
    for (int i = 0; i < 20; ++i)
        events = cat({events, event(0, {0x90, 60, 100}), event(96, {0x80, 60, 0})});
    const std::vector<char> midiFile = chars(cat({header(0, 1, 96), track(events)}));

    int xmlFailures = 0, midiFailures = 0;
    for (long n = 0; n < 400; n += 7) {
        TNotes doc;
        doc.InsertNote(0, 500, 30, 0, 0, 3, 1);
        doc.copyright = "mine";
        std::string error;
        {
            TiXmlDocument parsed;
            parsed.Parse(xml.c_str());
            ASSERT_NE(parsed.RootElement(), nullptr);
            FailAfter fail(n);
            error = ruvo::test::errorOf([&] { doc.fromXMLNode(*parsed.RootElement()); });
        }
        if (error != "<no error>") {
            ++xmlFailures;
            EXPECT_EQ(error, "Out of memory.");
            EXPECT_EQ(doc.getNoteCount(), 1u);
            EXPECT_EQ(doc.copyright, "mine");
        }
        TNotes other;
        other.InsertNote(0, 500, 30, 0, 0, 3, 1);
        MIDIParser::RESULT r;
        {
            FailAfter fail(n);
            r = MIDIParser::importmid(other, midiFile);
        }
        if (r != MIDIParser::RESULT_OK) {
            ++midiFailures;
            EXPECT_EQ(r, MIDIParser::RESULT_OUT_OF_MEMORY);
            EXPECT_EQ(other.getNoteCount(), 1u);
        }
    }
    EXPECT_GT(xmlFailures, 5);
    EXPECT_GT(midiFailures, 5);
}

// The note of the 226-byte file that crashed every load: its end lies
// 68 years on. It loads, is found, and saves.
TEST(DamagedInput, NoteEndingBeyondAnyIndexLoads)
{
    TNotes notes;
    notes.fromXMLString(notesXml("<Note BT=\"0\" ET=\"47000000000000\" K=\"60\" V=\"0\" P=\"0\" Tr=\"1\" Ch=\"1\" "
                                 "Tg=\"0\" Fl=\"12\"/>"));
    ASSERT_EQ(notes.getNoteCount(), 1u);
    EXPECT_EQ(notes.getLongNoteCount(), 1u);
    EXPECT_EQ(notes.getTimeIndexSize(), 0u);
    EXPECT_EQ(playing(notes, 5 * Second, 5 * Second).size(), 1u);
    EXPECT_EQ(notes.getAudibleEndTime(), 47000000000000LL);
    TNotes again;
    again.fromXMLString(notes.toXMLString());
    EXPECT_EQ(again.getNoteCount(), 1u);
}

// Long notes kept out of the buckets change no query: segment and key-range
// queries agree with the rule itself over random documents that mix short
// notes, notes of minutes and notes that begin before zero.
TEST(DamagedInput, LongNotesAnswerQueriesAsBefore)
{
    std::mt19937 rng(4711);
    auto uniform = [&](long long lo, long long hi) {
        return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    for (int round = 0; round < 5; ++round) {
        TNotes notes;
        std::vector<TNote*> all;
        for (int i = 0; i < 300; ++i) {
            const long long begin = uniform(-5 * Second, 200 * Second);
            const long long length = i % 5 == 0 ? uniform(30 * Second, 150 * Second) : uniform(1, 3 * Second);
            all.push_back(notes.InsertNote(begin, begin + length, static_cast<unsigned char>(uniform(0, 83)), 0, 0,
                                           1, 1));
        }
        // Some move, some go.
        for (int i = 0; i < 40; ++i)
            all[static_cast<size_t>(i)]->SetTime(uniform(0, 100 * Second));
        for (int i = 40; i < 60; ++i)
            all[static_cast<size_t>(i)]->Delete();
        all.erase(all.begin() + 40, all.begin() + 60);
        EXPECT_GT(notes.getLongNoteCount(), 0u);

        for (int q = 0; q < 200; ++q) {
            const long long a = uniform(0, 220 * Second);
            const long long b = q % 4 == 0 ? a : uniform(0, 220 * Second);
            const int k1 = static_cast<int>(uniform(0, 83)), k2 = static_cast<int>(uniform(0, 83));
            const long long lo = std::min(a, b), hi = std::max(a, b);
            std::set<TNote*> expected, expectedKeyed;
            for (TNote* n : all) {
                const long long t = n->GetTime();
                if (n->GetEndTime() < 0)
                    continue;
                if ((t > lo && t < hi) || (t <= lo && n->GetEndTime() > lo)) {
                    expected.insert(n);
                    if (n->key >= std::min(k1, k2) && n->key <= std::max(k1, k2))
                        expectedKeyed.insert(n);
                }
            }
            TNoteArray found;
            notes.GetPlayingNotesInSegment(found, a, b);
            EXPECT_EQ(std::set<TNote*>(found.begin(), found.end()), expected) << a << " " << b;
            EXPECT_EQ(found.size(), expected.size());
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), CompareNotePointers));
            notes.GetPlayingNotesInKeyRange(found, k1, k2, a, b);
            EXPECT_EQ(std::set<TNote*>(found.begin(), found.end()), expectedKeyed);
        }
        long long latest = 0;
        for (TNote* n : all)
            latest = std::max(latest, n->GetEndTime());
        EXPECT_EQ(notes.findEndTime(), latest);
    }
}

// 200 notes switched on at tick 0 and never off, a tempo of 16.7 s per
// beat and the end of the track 23.6 hours later: each note lasts almost a
// day. The file imports into a handful of index entries (it used to take one
// per second per note, twice), saves and reads back.
TEST(DamagedInput, NotesLeftOnForADayCostLittle)
{
    Bytes events = cat({tempo(0, 0xFFFFFF), event(0, {0x90, 0, 0x40})});
    for (int i = 1; i < 200; ++i)
        events = cat({events, Bytes{0x00, std::uint8_t(i % 128), 0x40}});
    events = cat({events, meta(5100, 0x2F, {})});
    Bytes file = cat({header(0, 1, 1), chunk(events)});
    EXPECT_EQ(file.size(), 635u);

    TNotes notes;
    ASSERT_EQ(MIDIParser::importmid(notes, chars(file)), MIDIParser::RESULT_OK);
    EXPECT_EQ(notes.getNoteCount(), 200u);
    EXPECT_EQ(notes.getLongNoteCount(), 200u);
    EXPECT_LE(notes.getTimeIndexSize(), 1u);

    Stream::TMemoryOut out;
    Notes::transmid(notes, out);
    TNotes again;
    ASSERT_EQ(MIDIParser::importmid(again, out.bytes()), MIDIParser::RESULT_OK);
    EXPECT_EQ(again.getNoteCount(), 200u);
}

// Crafted MIDI files cost what they hold, not what they stretch over: the
// bytes the import asks the heap for, copies and growth included, stay
// within a fixed amount and a multiple of the file's size. Many tempo
// changes used to grow the tempo table a few entries at a time (copying it
// each time); a note stretched over hours of short bars made a bar for
// every one of them. A grid beyond what the events account for is not
// made; a sparse piece keeps its whole grid.
TEST(DamagedInput, CraftedMidiFilesCostWhatTheyHold)
{
    Bytes tempos = tempo(0, 500000);
    for (int i = 1; i < 20000; ++i) {
        const Bytes change = tempo(1, 500000 - i % 1000);
        tempos.insert(tempos.end(), change.begin(), change.end());
    }
    // Metre 1/4 and a beat of 1/30 s: bars of 735 samples, the shortest
    // the grid takes.
    const Bytes shortBars = cat({meta(0, 0x58, {1, 2, 24, 8}), tempo(0, 33333)});
    Bytes sparse = shortBars;
    for (int i = 0; i < 200; ++i) {
        // A note, then three empty bars.
        const Bytes note = cat({event(0, {0x90, 60, 64}), event(96, {0x80, 60, 0}), meta(3 * 96, 0x01, {})});
        sparse.insert(sparse.end(), note.begin(), note.end());
    }
    struct Case
    {
        const char* what;
        Bytes file;
        size_t notes;
        size_t bars;
    };
    const Case cases[] = {
        {"20,000 tempo changes a tick apart", cat({header(0, 1, 96), track(tempos)}), 0, 53},
        {"one note of almost a day over bars of 1/30 s (52 bytes)",
         cat({header(0, 1, 96), track(cat({shortBars, event(0, {0x90, 60, 64}), event(2592000 * 96 - 1, {0x80, 60, 0})}))}),
         1, 0},
        {"three million bars of one tick, under a second",
         cat({header(0, 1, 16), track(cat({tempo(0, 1), meta(0, 0x58, {1, 6, 24, 8}), event(0, {0x90, 60, 127}),
                                           event(3000000, {0x80, 60, 0})}))}),
         1, 0},
        {"a sparse piece: each note followed by three empty bars", cat({header(0, 1, 96), track(sparse)}), 200, 797},
    };
    // Some megabytes for any file (the grid of a short piece among them),
    // then in proportion to the file.
    constexpr long long kFixed = 4 << 20;
    constexpr long long kPerByte = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> file = chars(c.file);
        TNotes notes;
        MIDIParser::RESULT result = MIDIParser::RESULT_OK;
        const long long bytes = bytesAllocatedDuring([&] { result = MIDIParser::importmid(notes, file); });
        ASSERT_EQ(result, MIDIParser::RESULT_OK);
        EXPECT_LE(bytes, kFixed + kPerByte * static_cast<long long>(c.file.size())) << c.file.size() << " bytes of file";
        EXPECT_EQ(notes.getNoteCount(), c.notes);
        EXPECT_EQ(notes.bars.size(), c.bars);
    }
}

// One bar from 0 to 10^13 samples (the 186-byte file that hung the save):
// the save fails at once with a message and writes nothing.
TEST(DamagedInput, EndlessBarFailsTheSaveAtOnce)
{
    TNotes notes;
    notes.fromXMLString(notesXml("", "<Bars Version=\"1\" Tempo=\"120\" MetreUp=\"4\" MetreDown=\"4\">"
                                     "<Bar Time=\"0\" End=\"10000000000000\"/></Bars>"));
    ASSERT_EQ(notes.bars.size(), 1u);
    Stream::TMemoryOut out;
    EXPECT_EQ(ruvo::test::errorOf([&] { Notes::transmid(notes, out); }),
              "The MIDI file would be longer than 24 hours.");
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(notes.bars.size(), 1u) << "the grid is left as it was";
}

// A first tempo of 60 microseconds per beat (a million beats a minute) and
// then 16.7 s per beat: the file opens, and its one long bar used to be cut
// into 230 million pieces of 5 samples. Pieces are now at least a valid bar
// long; the save finishes and reads back.
TEST(DamagedInput, VeryFastFirstTempoSplitsIntoBoundedBars)
{
    const Bytes file = cat({header(0, 1, 96), track(cat({tempo(0, 60), event(0, {0x90, 60, 0x40}),
                                                          tempo(1, 0xFFFFFF), event(298000, {0x80, 60, 0})}))});
    TNotes notes;
    ASSERT_EQ(MIDIParser::importmid(notes, chars(file)), MIDIParser::RESULT_OK);
    EXPECT_EQ(notes.bars.getDefaultBarLength(), 5);
    Stream::TMemoryOut out;
    Notes::transmid(notes, out);
    EXPECT_LE(notes.bars.size(), static_cast<size_t>(notes.bars.getEndTime() / notes.bars.getMinimalValidBarLength() + 2));
    EXPECT_GT(notes.bars.size(), 1000u);
    TNotes again;
    EXPECT_EQ(MIDIParser::importmid(again, out.bytes()), MIDIParser::RESULT_OK);

    // Bars that would need more beats than the day's grid holds are refused.
    TBars tiny;
    tiny.metreNumerator = 2;
    tiny.metreDenominator = 64;  // valid bars from 344 samples: pieces of 735
    tiny.tempo = 50000;          // a default bar of 3 samples
    tiny.insertBar(TBar(0, 23 * 3600 * Second));
    EXPECT_EQ(ruvo::test::errorOf([&] { tiny.adjustBarsForMIDI(); }),
              "The bar grid has too many bars for a MIDI file.");
}

// The writer writes what the reader takes: a document ending a second
// before 24 hours round-trips; one ending a second after is refused with a
// message and nothing written.
TEST(DamagedInput, WriterAndReaderAgreeOnTheLongestFile)
{
    const long long day = 24LL * 3600 * Second;
    TNotes inside;
    inside.InsertNote(day - 2 * Second, day - Second, 36, 0, 0, 1, 1);
    Stream::TMemoryOut out;
    Notes::transmid(inside, out);
    TNotes back;
    ASSERT_EQ(MIDIParser::importmid(back, out.bytes()), MIDIParser::RESULT_OK);
    ASSERT_EQ(back.getNoteCount(), 1u);

    TNotes beyond;
    beyond.InsertNote(day, day + Second, 36, 0, 0, 1, 1);
    Stream::TMemoryOut none;
    EXPECT_EQ(ruvo::test::errorOf([&] { Notes::transmid(beyond, none); }),
              "The MIDI file would be longer than 24 hours.");
    EXPECT_EQ(none.size(), 0u);
}

// Sizes that would allocate gigabytes from a hundred bytes are refused
// with the data error before anything is allocated.
TEST(DamagedInput, SizesBeyondTheDataAreRefused)
{
    const char* spectrograms[] = {
        // 2^31 - 1 frames without bins and without data
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"0\" BarLength=\"1\" BarCount=\"2147483647\" "
        "Resolution=\"1\"><Bars/></hfguess>",
        // 2^30 values in one frame without data
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"32768\" BarLength=\"1\" BarCount=\"1\" "
        "Resolution=\"32768\"><Bars><Bar/></Bars></hfguess>",
        // five frames of 3 million bins (30 MB) behind one empty frame
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"91\" BarLength=\"1\" BarCount=\"5\" "
        "Resolution=\"32768\"><Bars><Bar/></Bars></hfguess>",
        // 2^24 frames of 64 bins (2 GB) behind two frames of data
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"32\" BarLength=\"1\" BarCount=\"16777216\" "
        "Resolution=\"2\"><Bars><Bar Content=\"AQA=\"/><Bar/></Bars></hfguess>",
    };
    for (const char* text : spectrograms) {
        HSpectralMatrix m;
        EXPECT_EQ(ruvo::test::errorOf([&] { m.fromXMLString(text); }), kDataError) << text;
    }

    TNotes notes;
    EXPECT_EQ(ruvo::test::errorOf([&] {
                  notes.fromXMLString(notesXml("", "<Bars><Bar Time=\"0\" SubTicks=\"2000000000\"/>"
                                                   "<Bar Time=\"44100\"/></Bars>"));
              }),
              kDataError);
    // The old form with a real count still reads.
    notes.fromXMLString(notesXml("", "<Bars><Bar Time=\"0\" SubTicks=\"4\"/><Bar Time=\"44100\"/></Bars>"));
    ASSERT_EQ(notes.bars.size(), 1u);
    EXPECT_EQ(notes.bars.begin()->offbeats.size(), 3u);
}

// What loads also saves into a file that loads: a negative metre is refused
// when read (it would be written back as 4294967292), and a MIDI key
// signature beyond seven sharps or flats is not taken.
TEST(DamagedInput, WhatLoadsSavesIntoAFileThatLoads)
{
    const std::string negative[] = {
        notesXml("", "<Bars Version=\"1\" Tempo=\"120\" MetreUp=\"-4\" MetreDown=\"4\"/>"),
        notesXml("", "<Bars Version=\"1\" Tempo=\"120\" MetreUp=\"4\" MetreDown=\"-4\"/>"),
        "<TNotes Version=\"1\" Frequency=\"22050\" Tempo=\"120\" Key=\"0\" Minor=\"0\" MetreUp=\"-4\" "
        "MetreDown=\"2\"><Tracks/><Bars/></TNotes>",
    };
    for (const std::string& text : negative) {
        TNotes notes;
        EXPECT_EQ(ruvo::test::errorOf([&] { notes.fromXMLString(text); }), kDataError) << text;
        EXPECT_EQ(notes.bars.metreNumerator, 4u);
    }

    for (std::uint8_t sharps : {std::uint8_t(0x7F), std::uint8_t(0x80), std::uint8_t(8), std::uint8_t(0xF8)}) {
        const Bytes file = cat({header(0, 1, 96), track(cat({meta(0, 0x59, {sharps, 1}), event(0, {0x90, 60, 64}),
                                                              event(96, {0x80, 60, 0})}))});
        TNotes notes;
        ASSERT_EQ(MIDIParser::importmid(notes, chars(file)), MIDIParser::RESULT_OK);
        EXPECT_EQ(notes.key, 0) << int(sharps);
        TNotes again;
        EXPECT_EQ(ruvo::test::errorOf([&] { again.fromXMLString(notes.toXMLString()); }), "<no error>");
    }
    const Bytes flats = cat({header(0, 1, 96), track(meta(0, 0x59, {0xF9, 1}))});  // seven flats: taken
    TNotes notes;
    ASSERT_EQ(MIDIParser::importmid(notes, chars(flats)), MIDIParser::RESULT_OK);
    EXPECT_EQ(notes.key, -7);
    EXPECT_TRUE(notes.minor);
}

// A file that does not load says why, after the program's own message.
TEST(DamagedInput, LoadFailuresKeepTheirCause)
{
    const std::string dir = ruvo::test::scratchDir("damaged-load");
    ruvo::test::writeFile(dir + "text.wav", "not audio\n");
    struct Case { const char* name; const char* cause; };
    for (const Case& c : {Case{"missing.wav", "No such file"}, Case{"text.wav", "Not an audio file"}}) {
        hwav wave(22050);
        EXPECT_EQ(wave.readWave(dir + c.name), 1) << c.name;
        EXPECT_EQ(wave.loadErrorCause(), c.cause);
    }
}

// A 64-bit floating-point WAV opens at its own rate and channels with
// 32-bit integer samples (the widest the client side takes), so that the
// player can play it.
TEST(DamagedInput, SixtyFourBitFloatOpensAtThirtyTwoBits)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const std::string dir = ruvo::test::scratchDir("damaged-f64");
    const std::string path = dir + "f64.wav";
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 2 -e floating-point -b 64 '" + path + "' synth 0.1 sine 441 vol 0.5")
                              .c_str()),
              0);
    TWaveReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.errorText;
    EXPECT_EQ(reader.fileBits, 64);
    EXPECT_EQ(reader.clientBits, 32);
    EXPECT_EQ(reader.clientBytesPerFrame, 8);
    std::vector<std::int32_t> frames(2 * 100);
    ASSERT_EQ(reader.ReadSamples(frames.data(), 100), 100u);
    double peak = 0;
    for (int f = 0; f < 100; ++f)  // two periods
        peak = std::max(peak, std::abs(frames[static_cast<size_t>(2 * f)] / 2147483648.0));
    EXPECT_NEAR(peak, 0.5, 0.01);
}

// A named pipe named as a MIDI file (or read whole as a buffer, as the news
// cache is) is refused at once: opening it must not wait for a writer.
TEST(DamagedInput, NamedPipeIsRefusedWithoutWaiting)
{
    const std::string pipe = ruvo::test::scratchDir("model-fifo") + "pipe.mid";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto results = std::async(std::launch::async, [&] {
        TNotes notes;
        Stream::TMemoryBuffer buffer;
        return std::make_pair(MIDIParser::importmid(notes, pipe), buffer.readFromFile(pipe));
    });
    if (results.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go before failing.
        for (int i = 0; i < 2; ++i) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        results.wait();
        FAIL() << "opening a named pipe blocked";
    }
    const auto [midi, buffer] = results.get();
    EXPECT_EQ(midi, MIDIParser::RESULT_OPEN_FAILED);
    EXPECT_FALSE(buffer);
}
