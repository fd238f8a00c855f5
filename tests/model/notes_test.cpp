// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/noteevents.h"
#include "model/notes.h"

#include "foundation/binarystream.h"
#include "model/midiwriter.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr long long Second = 22050;

TNote* add(TNotes& notes, long long begin, long long end, unsigned char key = 40, unsigned char track = 0)
{
    return notes.InsertNote(begin, end, key, 0, 0, track, 1);
}

std::vector<TNote*> segment(const TNotes& notes, long long a, long long b)
{
    TNoteArray found;
    notes.GetPlayingNotesInSegment(found, a, b);
    return std::vector<TNote*>(found.begin(), found.end());
}

std::vector<int> trackCounts(const TNotes& notes)
{
    std::vector<int> counts;
    for (const TTrack& t : notes.tracks)
        counts.push_back(t.count);
    return counts;
}

}  // namespace

TEST(NoteModel, VelocityFromLevel)
{
    const std::pair<long, int> cases[] = {
        {0, 127}, {-11, 127}, {-12, 126}, {-100, 123}, {-1000, 84}, {-2000, 40},
        {-2922, 1}, {-2923, 0}, {-3000, 0}, {5000, 127},
        {-71582788L, 0},  // 30 x level just inside 32 bits: no wrap in the subtraction
    };
    for (const auto& [level, velocity] : cases) {
        TSimpleNote note(0, 100, 40, level, 0, 0, 1);
        EXPECT_EQ(note.GetMidiVelocity(), velocity) << level;
    }
    EXPECT_EQ(TSimpleNote(0, 1, 0, 0, 0, 0, 1).flags, 0xC0000000u);
}

TEST(NoteModel, PointAndSegmentQueries)
{
    TNotes notes;
    TNote* first = add(notes, 0, Second);  // its end falls into second 1
    EXPECT_EQ(notes.getTimeIndexSize(), 2u);
    EXPECT_EQ(segment(notes, Second - 1, Second - 1), std::vector<TNote*>{first});
    EXPECT_TRUE(segment(notes, Second, Second).empty());  // end is not after 22050

    TNote* longNote = add(notes, 1000, 10 * Second);
    TNote* late = add(notes, 3 * Second, 3 * Second + 500);
    TNote* sameBegin = add(notes, 1000, 2000);

    // Ordered by begin, ties by address; each note once though it spans
    // many buckets.
    std::vector<TNote*> expected{first, longNote, sameBegin, late};
    if (sameBegin < longNote)
        std::swap(expected[1], expected[2]);
    EXPECT_EQ(segment(notes, 0, 4 * Second), expected);
    EXPECT_EQ(segment(notes, 4 * Second, 0), expected);  // bounds in either order

    // Beginning exactly at the upper bound or ending exactly at the lower one
    // is outside.
    EXPECT_EQ(segment(notes, 3 * Second + 500, 4 * Second), std::vector<TNote*>{longNote});
    EXPECT_EQ(segment(notes, 2 * Second, 3 * Second), std::vector<TNote*>{longNote});
    EXPECT_TRUE(segment(notes, 50 * Second, 60 * Second).empty());  // beyond the last bucket

    TNoteArray all;
    notes.getAllNotes(all);
    EXPECT_EQ(std::set<TNote*>(all.begin(), all.end()).size(), 4u);
    EXPECT_EQ(all.size(), 4u);
}

TEST(NoteModel, KeyRangeQueriesMergeWithWhatTheArrayHolds)
{
    TNotes notes;
    TNote* low = add(notes, 100, 5000, 10);
    TNote* mid = add(notes, 200, 5000, 30);
    TNote* high = add(notes, 300, 5000, 60);
    TNote* elsewhere = add(notes, 5 * Second, 6 * Second, 30);

    TNoteArray found;
    notes.GetPlayingNotesInKeyRange(found, 40, 20, 0, 1000);
    EXPECT_EQ(std::vector<TNote*>(found.begin(), found.end()), std::vector<TNote*>{mid});

    found.assign({elsewhere, mid});
    notes.AppendPlayingNotesInKeyRange(found, 0, 60, 0, 250);
    EXPECT_EQ(std::vector<TNote*>(found.begin(), found.end()), (std::vector<TNote*>{low, mid, elsewhere}));
    (void)high;
}

TEST(NoteModel, OwnedNoteSettersKeepTheIndexRight)
{
    TNotes notes;
    TNote* note = add(notes, 2 * Second, 2 * Second + 1000);

    note->SetTime(5 * Second);
    EXPECT_EQ(note->GetBeginTime(), 5 * Second);
    EXPECT_EQ(note->GetDuration(), 1000);
    EXPECT_TRUE(segment(notes, 2 * Second, 2 * Second + 500).empty());
    EXPECT_EQ(segment(notes, 5 * Second + 10, 5 * Second + 10), std::vector<TNote*>{note});

    note->SetEndTime(100);  // at or before the begin: one sample after it
    EXPECT_EQ(note->GetEndTime(), 5 * Second + 1);
    note->SetEndTime(5 * Second + 3000);
    note->SetBeginTime(9 * Second);  // at or after the end: one sample before it
    EXPECT_EQ(note->GetBeginTime(), 5 * Second + 2999);
    EXPECT_EQ(segment(notes, 5 * Second + 2999, 5 * Second + 2999), std::vector<TNote*>{note});
    EXPECT_TRUE(segment(notes, 5 * Second + 10, 5 * Second + 10).empty());

    note->SetDuration(-50);
    EXPECT_EQ(note->GetDuration(), 1);

    TNote free(0, 100, 40, 0, 0, 0, 1);
    free.SetEndTime(0);
    EXPECT_EQ(free.GetEndTime(), 1);
    free.SetBeginTime(5);
    EXPECT_EQ(free.GetBeginTime(), 0);
    free.SetTime(1000);
    EXPECT_EQ(free.GetEndTime(), 1001);

    // setEqualTo on an owned note goes through the setters.
    TSimpleNote model(7 * Second, 7 * Second + 10, 50, -30, 5, 2, 3);
    note->setEqualTo(&model);
    EXPECT_TRUE(note->isEqualTo(&model));
    EXPECT_EQ(segment(notes, 7 * Second + 5, 7 * Second + 5), std::vector<TNote*>{note});
    EXPECT_EQ(trackCounts(notes), (std::vector<int>{0, 0, 1}));
}

TEST(NoteModel, UnchangedTimeDoesNotTouchTheIndex)
{
    TNotes notes;
    TNote* note = add(notes, 1000, 2000);
    note->SetTime(1000);
    note->SetBeginTime(1000);
    note->SetEndTime(2000);
    EXPECT_EQ(note->GetBeginTime(), 1000);
    EXPECT_EQ(note->GetEndTime(), 2000);
    EXPECT_EQ(notes.getNoteCount(), 1u);
    EXPECT_EQ(trackCounts(notes), std::vector<int>{1});

    notes.updateNoteTimes(note, 3 * Second, 3 * Second - 10);  // no clamping here
    EXPECT_EQ(note->GetEndTime(), 3 * Second - 10);
}

TEST(NoteModel, TracksAreCountedAndVoidTracksTrimmed)
{
    TNotes notes;
    TNote* a = add(notes, 0, 100, 40, 0);
    TNote* d = add(notes, 0, 100, 40, 3);
    EXPECT_EQ(trackCounts(notes), (std::vector<int>{1, 0, 0, 1}));
    d->Delete();  // tracks 1..3 are empty and unnamed
    EXPECT_EQ(trackCounts(notes), std::vector<int>{1});

    d = add(notes, 0, 100, 40, 3);
    notes.tracks[1].name = "Bass";
    d->Delete();  // the named empty track stops the trimming
    EXPECT_EQ(notes.tracks.size(), 2u);

    a->SetTrack(1);
    EXPECT_EQ(trackCounts(notes), (std::vector<int>{0, 1}));
    a->Delete();
    EXPECT_EQ(notes.tracks.size(), 2u);  // "Bass" stays
    notes.tracks[1].name.clear();
    TNote* b = add(notes, 0, 100, 40, 1);
    b->Delete();
    EXPECT_EQ(notes.tracks.size(), 1u);  // track 0 is never removed
    EXPECT_EQ(notes.tracks[0].count, 0);

    TTracks bare;
    bare.AddNoteToTrack(2);
    EXPECT_EQ(bare.size(), 3u);
    bare.RemoveNoteFromTrack(2);
    EXPECT_EQ(bare.size(), 1u);
    bare.RemoveNoteFromTrack(9);  // a track that is not there: nothing
    EXPECT_EQ(bare.size(), 1u);
}

TEST(NoteModel, AudibleEndFollowsTheLatestNote)
{
    TNotes notes;
    EXPECT_EQ(notes.getAudibleEndTime(), 0);
    add(notes, 0, 3000);
    TNote* latest = add(notes, 1000, 5 * Second + 7);
    add(notes, 2 * Second, 2 * Second + 40);
    EXPECT_EQ(notes.getAudibleEndTime(), 5 * Second + 7);

    latest->Delete();
    EXPECT_EQ(notes.getAudibleEndTime(), 2 * Second + 40);
    EXPECT_EQ(notes.getTimeIndexSize(), 3u);  // trailing empty seconds dropped

    notes.bars.insertBar(TBar(0, 10 * Second));
    EXPECT_EQ(notes.GetEndTime(), 10 * Second);

    notes.deleteAllNotes();
    EXPECT_EQ(notes.getAudibleEndTime(), 0);
    EXPECT_EQ(notes.bars.size(), 1u);  // bars stay
}

TEST(NoteModel, CopyMakesNewOwnedNotesAndKeepsOwnChords)
{
    TNotes source;
    source.copyright = "(c) 2024";
    source.key = -3;
    source.minor = true;
    source.bars.tempo = 96;
    source.bars.metreNumerator = 6;
    source.bars.metreDenominator = 8;
    source.bars.insertBar(TBar(0, 33075));
    source.tracks.resize(3);
    source.tracks[2].name = "Lead";
    TNote* n = source.InsertNote(100, 2 * Second, 40, -200, 25, 2, 5);
    n->flags |= NoteFlags::Mark1;
    TChord chord;
    chord.time = 77;
    source.chords.insertChord(chord);

    TNotes target;
    TChord own;
    own.time = 5;
    target.chords.insertChord(own);
    add(target, 0, 10);
    target = source;

    EXPECT_EQ(target.copyright, "(c) 2024");
    EXPECT_EQ(target.key, -3);
    EXPECT_TRUE(target.minor);
    EXPECT_EQ(target.bars.tempo, 96.0);
    EXPECT_EQ(target.bars.metreDenominator, 8u);
    EXPECT_EQ(target.bars.size(), 1u);
    EXPECT_EQ(trackCounts(target), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(target.tracks[2].name, "Lead");
    ASSERT_EQ(target.chords.size(), 1u);
    EXPECT_EQ(target.chords.begin()->time, 5);

    ASSERT_EQ(target.getNoteCount(), 1u);
    TNote* copy = *target.getNoteSet().begin();
    EXPECT_NE(copy, n);
    EXPECT_EQ(copy->getOwner(), &target);
    EXPECT_TRUE(copy->isEqualTo(n));
    EXPECT_EQ(target.getIterator(n), target.getNoteSet().end());

    target.init();
    EXPECT_EQ(target.getNoteCount(), 0u);
    EXPECT_EQ(target.key, 0);
    EXPECT_EQ(target.bars.tempo, 120.0);
    EXPECT_EQ(target.tracks.size(), 1u);
    EXPECT_EQ(target.chords.size(), 1u);  // init keeps the chords

    TNote* inserted = target.InsertNoteCopy(n);
    EXPECT_EQ(inserted->flags, n->flags);

    // A copy-constructed document is the assigned one without chords.
    const TNotes constructed(source);
    EXPECT_EQ(constructed.copyright, "(c) 2024");
    EXPECT_EQ(constructed.bars.metreNumerator, 6u);
    EXPECT_EQ(trackCounts(constructed), (std::vector<int>{0, 0, 1}));
    ASSERT_EQ(constructed.getNoteCount(), 1u);
    EXPECT_NE(*constructed.getNoteSet().begin(), n);
    EXPECT_TRUE((*constructed.getNoteSet().begin())->isEqualTo(n));
    EXPECT_EQ(constructed.chords.size(), 0u);
}

TEST(NoteModel, OwnershipMovesAndDoubleAttachIsHarmless)
{
    TNotes one, two;
    TNote* note = add(one, 0, 1000, 40, 1);
    note->SetOwner(&two);
    EXPECT_EQ(one.getNoteCount(), 0u);
    EXPECT_EQ(trackCounts(one), std::vector<int>{0});
    EXPECT_EQ(two.getNoteCount(), 1u);
    EXPECT_EQ(note->getOwner(), &two);

    two.AttachNote(note);  // already owned: counted once
    EXPECT_EQ(trackCounts(two), (std::vector<int>{0, 1}));
    one.AttachNote(note);  // taken over from the other document
    EXPECT_EQ(two.getNoteCount(), 0u);
    EXPECT_EQ(one.getNoteCount(), 1u);
    EXPECT_EQ(segment(two, 0, 0).size(), 0u);

    two.DetachNote(note);  // not owned by two: ignored
    EXPECT_EQ(note->getOwner(), &one);
    one.DetachNote(note);
    EXPECT_EQ(note->getOwner(), nullptr);
    note->Delete();
}

TEST(NoteModel, NotesWithoutLengthFollowTheIndexRule)
{
    // A note lies in the buckets from its begin's second to its end's
    // second: a zero-length note, or one ending before it begins within the
    // same second, is indexed and found by segment queries that contain its
    // begin; one whose end falls into an earlier second is in no bucket.
    TNotes notes;
    TNote* zero = add(notes, 1000, 1000);
    TNote* backwardsSameSecond = add(notes, 2000, 1500);
    TNote* backwardsEarlierSecond = add(notes, 3 * Second, 2 * Second);

    EXPECT_EQ(segment(notes, 0, 3000), (std::vector<TNote*>{zero, backwardsSameSecond}));
    EXPECT_TRUE(segment(notes, 1000, 1000).empty());  // a point query needs end > t
    EXPECT_TRUE(segment(notes, 2 * Second, 4 * Second).empty());
    EXPECT_EQ(notes.getAudibleEndTime(), 2 * Second);  // raised when attached

    TNoteArray all;
    notes.getAllNotes(all);
    EXPECT_EQ(all.size(), 3u);
    TNoteEvents events;
    events.decomposeFromNotes(notes);
    EXPECT_EQ(events.size(), 6u);

    backwardsEarlierSecond->Delete();
    EXPECT_EQ(notes.getAudibleEndTime(), 1500);
}

TEST(NoteModel, NegativeTimesNeverIndexBeforeSecondZero)
{
    TNotes notes;
    TNote* straddling = add(notes, -50000, 30000);
    TNote* before = add(notes, -80000, -30000);
    EXPECT_EQ(notes.getTimeIndexSize(), 2u);

    EXPECT_EQ(segment(notes, -10, -10), std::vector<TNote*>{straddling});
    EXPECT_EQ(segment(notes, 0, 100), std::vector<TNote*>{straddling});
    EXPECT_EQ(segment(notes, -100000, -90000).size(), 0u);  // before the index: nothing, no fault

    before->SetTime(-1000000);
    straddling->SetBeginTime(-5000000);
    straddling->SetTime(10);
    EXPECT_EQ(segment(notes, 20, 20), std::vector<TNote*>{straddling});
    before->Delete();
    straddling->Delete();
    EXPECT_EQ(notes.getNoteCount(), 0u);
    EXPECT_EQ(notes.getAudibleEndTime(), 0);
}

TEST(NoteEvents, SortedEventsAndIndexByTime)
{
    TNotes notes;
    TNote* a = add(notes, 100, 500);
    TNote* b = add(notes, 500, 900);   // begins where a ends
    TNote* c = add(notes, 700, 700);   // no length
    add(notes, 300, 1200);

    TNoteEvents events;
    events.decomposeFromNotes(notes);
    ASSERT_EQ(events.size(), 8u);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_LE(events[i - 1].time, events[i].time);

    // At 500 the note-off of a comes before the note-on of b; the note
    // without length is switched on before off.
    auto at = [&](size_t i) { return std::make_pair(events[i].on, events[i].note); };
    EXPECT_EQ(at(2), std::make_pair(false, static_cast<TSimpleNote*>(a)));
    EXPECT_EQ(at(3), std::make_pair(true, static_cast<TSimpleNote*>(b)));
    EXPECT_EQ(at(4), std::make_pair(true, static_cast<TSimpleNote*>(c)));
    EXPECT_EQ(at(5), std::make_pair(false, static_cast<TSimpleNote*>(c)));

    EXPECT_EQ(events.getEventIndexAtTime(99), 0);
    EXPECT_EQ(events.getEventIndexAtTime(500), 4);
    EXPECT_EQ(events.getEventIndexAtTime(1200), 8);
    EXPECT_EQ(events.getEventIndexAtTime(1 << 30), 8);

    TNotes empty;
    events.decomposeFromNotes(empty);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(events.getEventIndexAtTime(0), 0);

    const TNoteOnOffEvent on = TNoteOnOffEvent::createNoteOn(a);
    const TNoteOnOffEvent off = TNoteOnOffEvent::createNoteOff(a);
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.time, 100);
    EXPECT_FALSE(off.on);
    EXPECT_EQ(off.time, 500);
}

// What is made of a document does not depend on where its notes sit in
// memory: the same notes attached in opposite orders (so at other addresses)
// list, decompose, write as MIDI and as XML byte for byte alike. Ties are
// broken by the notes' data: time, then key, end, level (loudest first),
// track, channel, program.
TEST(NoteModel, OrdersFollowTheDataNotTheAddresses)
{
    struct Data
    {
        long long begin, end;
        unsigned char key;
        long level;
        unsigned char program, track, channel;
    };
    const std::vector<Data> data = {
        {1000, 3000, 40, -50, 0, 1, 1}, {1000, 3000, 38, -50, 5, 2, 1},  // one channel, two programs
        {1000, 2000, 40, -50, 0, 3, 2}, {1000, 3000, 40, -20, 0, 4, 3},  // same time and key
        {1000, 3000, 40, -50, 0, 5, 1}, {3000, 4000, 45, 0, 0, 1, 1},    // begins where others end
        {500, 3000, 52, -9, 0, 6, 4},   {3000, 3500, 33, -7, 0, 7, 1},
    };
    auto build = [&](bool reversed) {
        auto notes = std::make_unique<TNotes>();
        for (size_t i = 0; i < data.size(); ++i) {
            const Data& d = data[reversed ? data.size() - 1 - i : i];
            notes->InsertNote(d.begin, d.end, d.key, d.level, d.program, d.track, d.channel);
        }
        return notes;
    };
    const std::unique_ptr<TNotes> forward = build(false), backward = build(true);
    auto fields = [](const TNote* n) {
        return std::vector<long long>{n->GetBeginTime(), n->key,        n->GetEndTime(), -n->level,
                                      n->getTrack(),     n->channel,    n->program};
    };
    TNoteArray a, b;
    forward->getAllNotes(a);
    backward->getAllNotes(b);
    ASSERT_EQ(a.size(), data.size());
    ASSERT_EQ(b.size(), data.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(fields(a[i]), fields(b[i])) << i;
        if (i > 0) {
            EXPECT_LT(fields(a[i - 1]), fields(a[i])) << i;
        }
    }

    TNoteEvents ea, eb;
    ea.decomposeFromNotes(*forward);
    eb.decomposeFromNotes(*backward);
    ASSERT_EQ(ea.size(), eb.size());
    for (size_t i = 0; i < ea.size(); ++i) {
        EXPECT_EQ(ea[i].on, eb[i].on) << i;
        EXPECT_EQ(fields(static_cast<const TNote*>(ea[i].note)), fields(static_cast<const TNote*>(eb[i].note))) << i;
    }

    Stream::TMemoryStreamOut ma, mb;
    Notes::transmid(*forward, ma);
    Notes::transmid(*backward, mb);
    EXPECT_TRUE(ma.bytes() == mb.bytes());

    TiXmlElement xa("TNotes"), xb("TNotes");
    forward->toXMLNode(xa);
    backward->toXMLNode(xb);
    TiXmlPrinter pa, pb;
    xa.Accept(&pa);
    xb.Accept(&pb);
    EXPECT_EQ(pa.Str(), pb.Str());
}
