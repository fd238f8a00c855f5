// SPDX-License-Identifier: GPL-3.0-or-later
// The Standard MIDI File writer: golden bytes of the header, the conductor
// track and small documents; variable-length quantities; the tempo map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "foundation/hfile.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/bars.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "tests/model/midi_bytes.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/test_util.h"

using namespace ruvo::test::midi;

namespace {

std::string hex(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (std::uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

Bytes bytesOf(const Stream::TMemoryOut& out)
{
    return Bytes(out.bytes().begin(), out.bytes().end());
}

Bytes write(TNotes& notes)
{
    Stream::TMemoryOut out;
    Notes::transmid(notes, out);
    return bytesOf(out);
}

const Bytes kHeaderOneTrack = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 0x78};

// The conductor events of a document without bars: 4/4, C major, 120.
const Bytes kConductor120 = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0x00,
                             0x00, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// The events of track chunk `index` (after its 8-byte chunk header).
Bytes chunkBody(const Bytes& file, int index)
{
    size_t pos = 14;
    for (int i = 0;; ++i) {
        EXPECT_LE(pos + 8, file.size());
        if (pos + 8 > file.size())
            return {};
        const size_t len = (size_t(file[pos + 4]) << 24) | (file[pos + 5] << 16) | (file[pos + 6] << 8) | file[pos + 7];
        if (i == index)
            return Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + len);
        pos += 8 + len;
    }
}

int chunkCount(const Bytes& file)
{
    return (file[10] << 8) | file[11];
}

// Contiguous bars of `length` samples from 0.
void addBars(TNotes& notes, int count, long long length, long long from = 0)
{
    for (int i = 0; i < count; ++i)
        notes.bars.insertBar(TBar(from + i * length, from + (i + 1) * length));
}

// The tempo events (delta ticks, microseconds) of a track body that holds
// only tempo changes after `skip` bytes.
std::vector<std::pair<unsigned, unsigned>> tempoEvents(const Bytes& body, size_t skip)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    size_t p = skip;
    while (p < body.size()) {
        unsigned delta = 0;
        while (body[p] & 0x80)
            delta = (delta << 7) | (body[p++] & 0x7F);
        delta = (delta << 7) | body[p++];
        if (body[p] == 0xFF && body[p + 1] == 0x51) {
            out.push_back({delta, unsigned((body[p + 3] << 16) | (body[p + 4] << 8) | body[p + 5])});
            p += 6;
        } else {
            break;  // end of track
        }
    }
    return out;
}

}  // namespace

TEST(MidiWriter, EmptyDocumentGivesHeaderAndConductorTrack)
{
    TNotes notes;
    const Bytes file = write(notes);
    const Bytes expected = cat({kHeaderOneTrack, {'M', 'T', 'r', 'k', 0, 0, 0, 25}, kConductor120, kEndOfTrack});
    EXPECT_EQ(file, expected) << hex(file);
}

TEST(MidiWriter, TrackZeroNameComesFirstThenCopyrightAndConductor)
{
    TNotes notes;
    notes.copyright = "(c) R";
    notes.tracks[0].name = "Lead";
    const Bytes file = write(notes);
    const Bytes body = chunkBody(file, 0);
    const Bytes expected = cat({{0x00, 0xFF, 0x03, 0x04}, text("Lead"), {0x00, 0xFF, 0x02, 0x05}, text("(c) R"),
                                kConductor120, kEndOfTrack});
    EXPECT_EQ(body, expected) << hex(body);

    // A copyright text of 200 bytes has the two-byte length 81 48.
    notes.copyright = std::string(200, 'x');
    notes.tracks[0].name.clear();
    const Bytes body2 = chunkBody(write(notes), 0);
    ASSERT_GE(body2.size(), 5u);
    EXPECT_EQ(Bytes(body2.begin(), body2.begin() + 5), (Bytes{0x00, 0xFF, 0x02, 0x81, 0x48}));
    EXPECT_EQ(body2.size(), 5u + 200u + kConductor120.size() + kEndOfTrack.size());
}

TEST(MidiWriter, OneNoteOnTrackTwo)
{
    TNotes notes;
    notes.InsertNote(0, 11025, 36, 0, 0, 2, 1);
    const Bytes file = write(notes);
    EXPECT_EQ(chunkCount(file), 3);
    EXPECT_EQ(chunkBody(file, 1), kEndOfTrack);
    const Bytes body = chunkBody(file, 2);
    const Bytes expected = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x7F, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(body, expected) << hex(body);
    // The whole file: header, conductor chunk, empty chunk, note chunk.
    EXPECT_EQ(file.size(), 14u + (8 + 25) + (8 + 4) + (8 + expected.size()));
}

TEST(MidiWriter, ProgramChangesAndSkippedNotes)
{
    TNotes notes;
    // Channel 1, track 1: program 5 twice (one patch change), then program
    // 200 (none), then program 7 (a change).
    notes.InsertNote(0, 11025, 36, 0, 5, 1, 1);
    notes.InsertNote(22050, 33075, 38, 0, 5, 1, 1);
    notes.InsertNote(44100, 55125, 40, 0, 200, 1, 1);
    notes.InsertNote(66150, 77175, 41, 0, 7, 1, 1);
    // Track 2 on the same channel with program 7: no change, the channel
    // already has it; its switch back to program 5 sends one.
    notes.InsertNote(88200, 99225, 43, 0, 7, 2, 1);
    notes.InsertNote(110250, 121275, 45, 0, 5, 2, 1);
    // Never written: not audible, working marks, channels 0 and 17.
    notes.InsertNote(0, 11025, 50, 0, 9, 3, 2)->flags = 0x40000000;
    notes.InsertNote(0, 11025, 51, 0, 9, 3, 2)->flags |= NoteFlags::Mark1;
    notes.InsertNote(0, 11025, 52, 0, 9, 3, 2)->flags |= NoteFlags::Mark2;
    notes.InsertNote(0, 11025, 53, 0, 9, 3, 0);
    notes.InsertNote(0, 11025, 54, 0, 9, 3, 17);
    // Key 232 stands for MIDI note 0; level -1000 is velocity 84; channel 10.
    notes.InsertNote(0, 11025, 232, -1000, 0, 4, 10);

    const Bytes file = write(notes);
    EXPECT_EQ(chunkCount(file), 5);
    const Bytes t1 = chunkBody(file, 1);
    const Bytes e1 = {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x7F, 0x78, 0x80, 0x3C, 0x00,
                      0x78, 0x90, 0x3E, 0x7F, 0x78, 0x80, 0x3E, 0x00,
                      0x78, 0x90, 0x40, 0x7F, 0x78, 0x80, 0x40, 0x00,
                      0x78, 0xC0, 0x07, 0x00, 0x90, 0x41, 0x7F, 0x78, 0x80, 0x41, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(t1, e1) << hex(t1);
    // Track 2's first event is 960 ticks into the piece (87 40).
    const Bytes t2 = chunkBody(file, 2);
    const Bytes e2 = {0x87, 0x40, 0x90, 0x43, 0x7F, 0x78, 0x80, 0x43, 0x00,
                      0x78, 0xC0, 0x05, 0x00, 0x90, 0x45, 0x7F, 0x78, 0x80, 0x45, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(t2, e2) << hex(t2);
    EXPECT_EQ(chunkBody(file, 3), kEndOfTrack);
    const Bytes t4 = chunkBody(file, 4);
    const Bytes e4 = {0x00, 0xC9, 0x00, 0x00, 0x99, 0x00, 0x54, 0x78, 0x89, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(t4, e4) << hex(t4);
}

TEST(MidiWriter, NoteOffComesBeforeANoteOnAtTheSameTick)
{
    TNotes notes;
    notes.InsertNote(11025, 22050, 36, 0, 0, 1, 1);
    notes.InsertNote(0, 11025, 36, 0, 0, 1, 1);
    const Bytes body = chunkBody(write(notes), 1);
    const Bytes expected = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x7F, 0x78, 0x80, 0x3C, 0x00,
                            0x00, 0x90, 0x3C, 0x7F, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(body, expected) << hex(body);
}

TEST(MidiWriter, VariableLengthQuantities)
{
    const std::pair<unsigned long, Bytes> cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {(1ul << 21) - 1, {0xFF, 0xFF, 0x7F}},
        {1ul << 21, {0x81, 0x80, 0x80, 0x00}},
        {(1ul << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}},
        {1ul << 28, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFFul, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        TMIDITrack t;
        t.addDelay(c.first);
        EXPECT_EQ(bytesOf(t), c.second) << c.first;
    }
}

TEST(MidiWriter, MetreKeyAndTempoOfTheConductorTrack)
{
    struct Case
    {
        double tempo;
        unsigned up, down;
        signed char key;
        bool minor;
        Bytes expected;
    } cases[] = {
        {120, 6, 8, -3, true,
         {0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {90, 3, 4, 2, false,
         {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0x02, 0x00, 0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A}},
        // A denominator that is no power of two rounds up (6 -> 2^3); tempo 100
        // is 600000 microseconds.
        {100, 5, 6, 0, false,
         {0x00, 0xFF, 0x58, 0x04, 0x05, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}},
        // 3 per minute would be 20 s per quarter: clamped to three bytes.
        {3, 4, 4, 0, false,
         {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        TNotes notes;
        notes.bars.tempo = c.tempo;
        notes.bars.metreNumerator = c.up;
        notes.bars.metreDenominator = c.down;
        notes.key = c.key;
        notes.minor = c.minor;
        const Bytes body = chunkBody(write(notes), 0);
        EXPECT_EQ(body, cat({c.expected, kEndOfTrack})) << c.tempo << " " << hex(body);
    }
}

TEST(MidiWriter, TempoChangeAboveThreeBytesIsClamped)
{
    TMIDITrack t;
    t.addTempoChange(0, 0x1234567);
    EXPECT_EQ(bytesOf(t), (Bytes{0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}));
    TMIDITrack u;
    u.addTempoChange(5, 500000);
    EXPECT_EQ(bytesOf(u), (Bytes{0x05, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
}

TEST(MidiWriter, SteadyBarsGiveNoTempoChangesAndExactTicks)
{
    // 200 bars of 4/4 at 120 per minute: each beat is 11025 samples, 91.875
    // samples per tick. A note at the start of the last bar must land on
    // tick 199 x 480; whole samples per tick (91) would move it by almost
    // two bars and break the tempo into changes.
    TNotes notes;
    addBars(notes, 200, 44100);
    notes.InsertNote(199 * 44100LL, 199 * 44100LL + 11025, 36, 0, 0, 1, 1);
    Stream::TMemoryOut out;
    TMIDIWriter writer(0, false, 4, 4, 500000);
    TransMid conversion(notes, writer);
    EXPECT_EQ(conversion.tempoMap().bySample().size(), 1u);
    writer.compile(out);
    const Bytes file = bytesOf(out);
    EXPECT_EQ(chunkBody(file, 0), cat({kConductor120, kEndOfTrack}));
    const Bytes body = chunkBody(file, 1);
    // 199 x 480 = 95520 ticks, as a quantity 85 EA 20, carried by the patch
    // change that precedes the note.
    const Bytes expected = {0x85, 0xEA, 0x20, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x7F, 0x78, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(body, expected) << hex(body);
}

TEST(MidiWriter, SixEightUsesSixtyTicksPerBeat)
{
    // 6/8 bars of 6 eighths at 120 quarters per minute: 33075 samples, beats
    // of 5512.5 samples; 60 ticks per eighth gives 91.875 samples per tick.
    TNotes notes;
    notes.bars.metreNumerator = 6;
    notes.bars.metreDenominator = 8;
    addBars(notes, 10, 33075);
    TMIDIWriter writer(0, false, 4, 4, 500000);
    TransMid conversion(notes, writer);
    const auto& items = conversion.tempoMap().bySample();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items.begin()->second.samplesPerTick, 91.875, 0.01);
    EXPECT_EQ(conversion.tempoMap().convertSamplesToTicks(33075 * 5), 360 * 5);
}

TEST(MidiWriter, TempoChangeBetweenBarsBecomesOneTempoEvent)
{
    // Four bars at 120, then four at 160 per minute (33075 samples), then
    // four at 120 again. Beats that vary by a sample are merged away.
    TNotes notes;
    addBars(notes, 4, 44100);
    addBars(notes, 4, 33075, 4 * 44100);
    addBars(notes, 4, 44100, 4 * 44100 + 4 * 33075);
    const Bytes file = write(notes);
    const Bytes body = chunkBody(file, 0);
    const auto tempos = tempoEvents(body, kConductor120.size());
    ASSERT_EQ(tempos.size(), 2u) << hex(body);
    EXPECT_EQ(tempos[0].first, 4u * 480);
    EXPECT_EQ(tempos[0].second, 375000u);
    EXPECT_EQ(tempos[1].first, 4u * 480);
    EXPECT_EQ(tempos[1].second, 500000u);
}

TEST(MidiWriter, TempoMapConversionAndFilter)
{
    TTempoMap map;
    map.insertTempoItem({0, 0, 100.0});
    map.insertTempoItem({12000, 120, 50.0});
    EXPECT_EQ(map.convertSamplesToTicks(-5), 0);
    EXPECT_EQ(map.convertSamplesToTicks(0), 0);
    EXPECT_EQ(map.convertSamplesToTicks(149), 1);
    EXPECT_EQ(map.convertSamplesToTicks(12000), 120);
    EXPECT_EQ(map.convertSamplesToTicks(12075), 122);
    EXPECT_EQ(map.convertTicksToSamples(0), 0);
    EXPECT_EQ(map.convertTicksToSamples(60), 6000);
    EXPECT_EQ(map.convertTicksToSamples(130), 12500);
    map.clear();
    EXPECT_EQ(map.bySample().size(), 1u);
    EXPECT_EQ(map.convertSamplesToTicks(12075), 121);

    // Items a few samples off a steady 100 samples per tick merge into the
    // first, whose tempo becomes the average; a last item that repeats its
    // predecessor's tempo is dropped.
    TTempoMap steady;
    steady.insertTempoItem({0, 0, 100.0});
    steady.insertTempoItem({10010, 100, 99.9});
    steady.insertTempoItem({20000, 200, 100.1});
    steady.insertTempoItem({30000, 300, 100.0});
    steady.filterForMIDI();
    ASSERT_EQ(steady.bySample().size(), 1u);
    EXPECT_EQ(steady.byTick().size(), 1u);

    // A real change (100 -> 50 samples per tick) stays.
    TTempoMap change;
    change.insertTempoItem({0, 0, 100.0});
    change.insertTempoItem({10000, 100, 100.0});
    change.insertTempoItem({20000, 200, 50.0});
    change.insertTempoItem({25000, 300, 50.0});
    change.insertTempoItem({30000, 400, 100.0});
    change.filterForMIDI();
    std::vector<int> ticks;
    for (const auto& kv : change.bySample())
        ticks.push_back(kv.second.tick);
    EXPECT_EQ(ticks, (std::vector<int>{0, 200, 400}));
}

TEST(MidiWriter, NewNotesTakeTempoMetreAndKeyFromTheParameters)
{
    halgdat settings;
    settings.MIDI_Tempo = 90;
    settings.MIDI_MetreUp = 6;
    settings.MIDI_MetreDown = 3;
    settings.MIDI_Key = -3;
    settings.MIDI_Minor = 1;
    std::shared_ptr<TNotes> notes = std::make_shared<TNotes>();
    std::weak_ptr<TNotes> old = notes;
    Notes::createNewNotes(settings, notes);
    EXPECT_TRUE(old.expired()) << "the previous document is released";
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->copyright, Version::CopyrightMsg);
    EXPECT_DOUBLE_EQ(notes->bars.tempo, 90.0);
    EXPECT_EQ(notes->bars.metreNumerator, 6u);
    EXPECT_EQ(notes->bars.metreDenominator, 8u);
    EXPECT_EQ(notes->key, -3);
    EXPECT_TRUE(notes->minor);
    EXPECT_EQ(notes->tracks.size(), 1u);
    EXPECT_EQ(notes->getNoteCount(), 0u);
    EXPECT_TRUE(notes->bars.empty());

    // Written as it stands: 6/8, three flats minor, 90 per minute.
    Stream::TMemoryOut out;
    Notes::transmid(*notes, out);
    const Bytes body = chunkBody(bytesOf(out), 0);
    const std::string c = Version::CopyrightMsg;
    EXPECT_EQ(body, cat({{0x00, 0xFF, 0x02, std::uint8_t(c.size())}, text(c),
                         {0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01,
                          0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A},
                         kEndOfTrack}))
        << hex(body);

    halgdat defaults;
    Notes::createNewNotes(defaults, notes);
    EXPECT_DOUBLE_EQ(notes->bars.tempo, 120.0);
    EXPECT_EQ(notes->bars.metreNumerator, 4u);
    EXPECT_EQ(notes->bars.metreDenominator, 4u);
    EXPECT_EQ(notes->key, 0);
    EXPECT_FALSE(notes->minor);
}

TEST(MidiWriter, NotesOnTrackZeroKeepTheirTimesAcrossTempoChanges)
{
    // Four bars at 120, four at 160 per minute; notes on track 0 before and
    // after the change. The tempo change must sit between them in track 0.
    TNotes notes;
    addBars(notes, 4, 44100);
    addBars(notes, 4, 33075, 4 * 44100);
    notes.InsertNote(0, 11025, 36, 0, 0, 0, 1);
    const long long late = 4 * 44100 + 2 * 33075;
    notes.InsertNote(late, late + 8269, 38, 0, 0, 0, 1);
    Stream::TMemoryOut out;
    Notes::transmid(notes, out);

    TNotes back;
    ASSERT_EQ(MIDIParser::importmid(back, out.bytes()), 0u);
    std::vector<std::pair<long long, long long>> times;
    for (const TNote* n : back.getNoteSet())
        times.push_back({n->GetBeginTime(), n->GetEndTime()});
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0].second, 11025, 92);
    EXPECT_NEAR(times[1].first, late, 92);
    EXPECT_NEAR(times[1].second, late + 8269, 92);
}

TEST(MidiWriter, MetreWithoutATickPerBeatKeepsTheDocumentTempo)
{
    // A denominator of 0 or above 480 gives beats shorter than a tick: the
    // bars then make no tempo items (no division by zero).
    for (unsigned down : {0u, 512u}) {
        TNotes notes;
        notes.bars.metreDenominator = down;
        addBars(notes, 4, 44100);
        notes.InsertNote(44100, 55125, 36, 0, 0, 1, 1);
        TMIDIWriter writer(0, false, 4, 4, 500000);
        TransMid conversion(notes, writer);
        EXPECT_EQ(conversion.tempoMap().bySample().size(), 1u) << down;
        EXPECT_EQ(writer.tempo, 500000u) << down;
        EXPECT_EQ(conversion.tempoMap().convertSamplesToTicks(44100), 480) << down;
    }
}

// A MIDI file saved as Save As saves it (the image, then the replacing
// writer) to what is not a file: a named pipe that a program reads gets the
// file and stays a pipe; a pipe that nobody reads fails the save with a
// message after a short wait; a character device stays a device.
TEST(MidiSave, PipesAndDevicesAreWrittenIntoNotReplaced)
{
    using ruvo::test::fileKind;
    TNotes notes;
    notes.InsertNote(0, 11025, 36, 0, 0, 2, 1);
    Stream::TMemoryOut image;
    Notes::transmid(notes, image);
    const std::string expected(image.bytes().begin(), image.bytes().end());
    const std::string dir = ruvo::test::scratchDir("midi-save-pipes");
    std::string reason;
    {
        ruvo::test::DrainedPipe reader(dir + "read.mid");
        ASSERT_TRUE(reader.ready());
        EXPECT_TRUE(image.saveToFile(dir + "read.mid", &reason)) << reason;
        ASSERT_EQ(fileKind(dir + "read.mid"), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(reader.bytes(), expected);
    }

    const std::string unread = dir + "unread.mid";
    ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
    EXPECT_FALSE(image.saveToFile(unread, &reason));
    EXPECT_EQ(hfile::saveFailureText(unread, reason),
              "Cannot save " + unread + ": No program reads from this named pipe.");
    EXPECT_EQ(fileKind(unread), static_cast<mode_t>(S_IFIFO));

    if (!ruvo::test::makeNullDevice(dir + "null"))
        GTEST_SKIP() << "only root makes a device";
    EXPECT_TRUE(image.saveToFile(dir + "null", &reason)) << reason;
    EXPECT_EQ(fileKind(dir + "null"), static_cast<mode_t>(S_IFCHR));
}
