// SPDX-License-Identifier: GPL-3.0-or-later
// Note maps on hand-built 84-key grids: candidate thresholds, note
// following forwards and backwards, voices, the export's errors and options,
// the bass shift, and the empty map.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "model/algdat.h"
#include "model/spectralmatrix.h"
#include "recognition/notemap.h"

namespace {

constexpr double L = 220.5;

struct Got
{
    int key;
    long long begin, end;
    int track, channel;
    long long level;
    bool operator==(const Got& o) const
    {
        return key == o.key && begin == o.begin && end == o.end && track == o.track && channel == o.channel &&
               level == o.level;
    }
};

std::ostream& operator<<(std::ostream& os, const Got& g)
{
    return os << "{key " << g.key << " " << g.begin << ".." << g.end << " t" << g.track << " c" << g.channel << " l"
              << g.level << "}";
}

std::vector<Got> notesOf(const hfnmap& map)
{
    std::vector<Got> out;
    if (!map.notes) return out;
    TNoteArray all;
    map.notes->getAllNotes(all);
    for (const TNote* n : all)
        out.push_back({n->key, n->GetBeginTime(), n->GetEndTime(), n->getTrack(), n->channel, n->level});
    std::sort(out.begin(), out.end(), [](const Got& a, const Got& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.key < b.key;
    });
    return out;
}

// A normalised map: every cell at the floor, frame length 220.5.
eHfnmap floorMap(int frames)
{
    eHfnmap map;
    map.frameLength = L;
    map.setitems(frames);
    for (hnmap& f : map.frames) std::fill(std::begin(f.levels), std::end(f.levels), short(-6000));
    return map;
}

void setRun(eHfnmap& map, int key, int from, int to, short level)
{
    for (int f = from; f <= to; ++f) map.frames[static_cast<size_t>(f)].levels[key] = level;
}

// Energies and maxima for hand-set normalised levels (the largest level 0).
void prepare(eHfnmap& map)
{
    map.normalize();
}

// A spectrogram for the whole export: empty cells, then runs of raw levels.
HSpectralMatrix matrix(int frames)
{
    return HSpectralMatrix(0, 84, L, frames, 1);
}

TEST(NoteMap, HeldNoteBecomesOneKeptNote)
{
    HSpectralMatrix m = matrix(80);
    for (int f = 10; f < 60; ++f) m.frames[static_cast<size_t>(f)][45] = -2000;
    eHfnmap map;
    map.copyhfguess(m);
    map.exportmid(halgdat());
    const std::vector<Got> got = notesOf(map);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Got{45, 2205, 13009, 1, 1, 0}));  // trunc(10 L) .. trunc(59 L)
    TNoteArray all;
    map.notes->getAllNotes(all);
    EXPECT_EQ(all[0]->flags, NoteFlags::Default | NoteFlags::Kept);
    // Accepted notes mark their cells 0x100 + velocity, plus 0x200 at the start.
    EXPECT_EQ(map.frames[10].marks[45], 0x100 + 127 + 0x200);
    EXPECT_EQ(map.frames[11].marks[45], 0x100 + 127);
}

TEST(NoteMap, EmptyMapGivesNoNotes)
{
    // Digital silence leaves every cell unwritten; literally normalised, all
    // 84 keys would tie at 0 and keys 0..5 would span the selection.
    for (int bassShift : {0, 50}) {
        HSpectralMatrix m = matrix(200);
        halgdat p;
        p.Pitch_Method = 3;
        p.Pitch_AdvSensors_BassShift = bassShift;
        eHfnmap map;
        map.copyhfguess(m);
        map.exportmid(p);
        ASSERT_TRUE(map.notes);
        EXPECT_EQ(map.notes->getNoteCount(), 0u) << "bass shift " << bassShift;
        EXPECT_EQ(map.notes->bars.tempo, double(int(p.MIDI_Tempo)));  // the new document all the same
    }
    // An equalizer that cuts every key leaves nothing written either.
    HSpectralMatrix m = matrix(50);
    for (int f = 0; f < 50; ++f) m.frames[static_cast<size_t>(f)][30] = -25000;
    halgdat p;
    p.Equalizer.pitchCoefficients.fill(0);
    eHfnmap map;
    map.copyhfguess(m);
    map.exportmid(p);
    EXPECT_EQ(map.notes->getNoteCount(), 0u);
}

TEST(NoteMap, CandidateThresholdsAndEdgeKeys)
{
    // Frame maxima below -2400 use -4000 as the threshold: -3900 qualifies,
    // -4100 does not (it would pass max - 1600 = -4600).
    // Key 83 needs no right neighbour; key 0 needs level 1 <= level 0.
    halgdat p;
    p.Notes_MinDuration = 7;     // 154 samples: one frame is enough
    p.Notes_VelocityRange = -15;  // so that levels near -4000 still have a velocity
    eHfnmap map = floorMap(12);
    setRun(map, 60, 0, 0, 0);  // the map maximum elsewhere
    setRun(map, 20, 5, 9, -3000);
    setRun(map, 30, 5, 9, -3900);
    setRun(map, 40, 5, 9, -4100);
    setRun(map, 83, 5, 9, -3000);
    setRun(map, 0, 5, 9, -3000);
    setRun(map, 1, 5, 9, -2999);  // key 0 is no local maximum
    prepare(map);
    map.exportmidpeak(p);
    // The notes starting at frame 5 (trunc(5 L) = 1102). Their last frames
    // stay unmarked and start short notes of their own, which are not
    // looked at here.
    std::vector<int> keys;
    for (const Got& g : notesOf(map))
        if (g.begin == 1102) keys.push_back(g.key);
    EXPECT_EQ(keys, (std::vector<int>{1, 20, 30, 83}));
}

TEST(NoteMap, RiseOfAnAttackEndsTheNoteAtItsLowestFrame)
{
    halgdat p;
    eHfnmap map = floorMap(40);
    setRun(map, 40, 0, 9, -200);
    setRun(map, 40, 10, 14, -1800);
    setRun(map, 40, 15, 29, 0);
    prepare(map);
    map.exportmidpeak(p);
    const std::vector<Got> got = notesOf(map);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].begin, 0);
    EXPECT_EQ(got[0].end, 2205);  // trunc(10 L): the low frame
    EXPECT_EQ(got[1].begin, 3307);  // trunc(15 L): a new note at the rise
    EXPECT_EQ(got[1].end, 6394);    // trunc(29 L)
}

TEST(NoteMap, BackwardScanStopsAtACoveredCell)
{
    // Note A covers frames 0..9 but marks only 0..7 (its stored end is the
    // first sample of its last frame). B starts at frame 10 two and a half
    // thousand units lower, takes A's unmarked frames 8 and 9 on its way
    // back and stops at frame 7.
    halgdat p;
    eHfnmap map = floorMap(30);
    setRun(map, 40, 0, 9, 0);
    setRun(map, 40, 10, 19, -2600);
    prepare(map);
    map.exportmidpeak(p);
    const std::vector<Got> got = notesOf(map);
    ASSERT_EQ(got.size(), 2u) << got.size();
    EXPECT_EQ(got[0].begin, 0);
    EXPECT_EQ(got[0].end, 1984);
    EXPECT_EQ(got[0].track, 1);
    EXPECT_EQ(got[1].begin, 1764);  // trunc(8 L)
    EXPECT_EQ(got[1].end, 4189);    // trunc(19 L)
    EXPECT_EQ(got[1].track, 2);     // overlaps A
    EXPECT_EQ(got[1].level, 0);     // its maximum includes A's frames
    EXPECT_EQ(map.frames[7].marks[40], 0x400);
    EXPECT_EQ(map.frames[0].marks[40], 0x600);
}

TEST(NoteMap, MinimumDurationOfThreeFourAndFiveFrames)
{
    // 40 ms = 882 samples: 3 frames fail the first check (661.5), 4 frames
    // pass it but are stored 661 samples long and dropped when voiced.
    halgdat p;
    eHfnmap map = floorMap(20);
    setRun(map, 10, 1, 3, 0);
    setRun(map, 40, 1, 4, 0);
    setRun(map, 70, 1, 5, 0);
    prepare(map);
    map.exportmidpeak(p);
    const std::vector<Got> got = notesOf(map);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 70);
    EXPECT_EQ(got[0].end - got[0].begin, 882);
}

TEST(NoteMap, VoicesAndTheCandidateWithoutOne)
{
    // 84 keys at the same level in every frame: all are candidates, tracks
    // 1..83 go in level order (ties by time, then document order) and one
    // note keeps track 255, which the export deletes.
    halgdat p;
    eHfnmap map = floorMap(10);
    for (int k = 0; k < 84; ++k) setRun(map, k, 0, 9, 0);
    prepare(map);
    map.exportmidpeak(p);
    const std::vector<Got> got = notesOf(map);
    ASSERT_EQ(got.size(), 84u);
    std::vector<int> tracks;
    for (const Got& g : got) {
        tracks.push_back(g.track);
        EXPECT_EQ(g.channel, (g.track + 1) / 2);
    }
    std::sort(tracks.begin(), tracks.end());
    EXPECT_EQ(tracks.front(), 1);
    EXPECT_EQ(tracks[82], 83);
    EXPECT_EQ(tracks.back(), 255);

    // Polyphony 6 keeps tracks 1..6 after the export's clean-up.
    map.peaksToNotes(p);
    TNoteArray all;
    map.notes->getAllNotes(all);
    int unmarked = 0;
    for (const TNote* n : all)
        if (!(n->flags & NoteFlags::Mark1)) ++unmarked;
    EXPECT_EQ(unmarked, 6);
}

TEST(NoteMap, ExportErrorsAndSingleTrack)
{
    HSpectralMatrix m = matrix(40);
    for (int f = 5; f < 30; ++f) {
        m.frames[static_cast<size_t>(f)][30] = -1000;
        m.frames[static_cast<size_t>(f)][50] = -1000;
    }
    halgdat p;
    p.Notes_Method = 1;
    eHfnmap a;
    a.copyhfguess(m);
    try {
        a.exportmid(p);
        FAIL();
    } catch (const std::invalid_argument&) {
        FAIL() << "wrong kind";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Sorry, this Pitch to MIDI method is not supported any more.");
    }
    p.Notes_Method.value = 3;
    eHfnmap b;
    b.copyhfguess(m);
    try {
        b.exportmid(p);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown Note Determination method set");
    }
    EXPECT_EQ(b.notes->getNoteCount(), 0u);

    halgdat q;
    eHfnmap two;
    two.copyhfguess(m);
    two.exportmid(q);
    std::vector<Got> got = notesOf(two);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].track, got[1].track);
    q.Notes_SingleTrack = 1;
    eHfnmap one;
    one.copyhfguess(m);
    one.exportmid(q);
    got = notesOf(one);
    ASSERT_EQ(got.size(), 2u);
    for (const Got& g : got) {
        EXPECT_EQ(g.track, 1);
        EXPECT_EQ(g.channel, 1);
    }
}

TEST(NoteMap, BassShiftAdvancesOrDelaysEachKey)
{
    auto ramp = [](int frames) {
        eHfnmap map;
        map.frameLength = L;
        map.setitems(frames);
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < 84; ++k) map.frames[static_cast<size_t>(f)].levels[k] = static_cast<short>(f);
        return map;
    };
    halgdat p;
    p.Pitch_Method = 3;
    p.Pitch_AdvSensors_BassShift = 0;
    eHfnmap same = ramp(200);
    same.shift(p);
    EXPECT_EQ(same.frames[150].levels[0], 150);

    // Shift 25 -> c = 1: key 0 moves by trunc(22050 / (32.7 x 0.25132)) =
    // 2683 samples, 12.17 frames; key 45 by 199 samples, 0.9 frames (still
    // inside the same frame at the end).
    p.Pitch_AdvSensors_BassShift = 25;
    eHfnmap adv = ramp(200);
    adv.shift(p);
    EXPECT_EQ(adv.frames[0].levels[0], 12);
    EXPECT_EQ(adv.frames[100].levels[0], 112);
    EXPECT_EQ(adv.frames[187].levels[0], 199);
    EXPECT_EQ(adv.frames[188].levels[0], -6000);
    EXPECT_EQ(adv.frames[100].levels[45], 100);
    EXPECT_EQ(adv.frames[199].levels[45], 199);

    // Method 1 delays: key 0 by trunc(60 x 65536 / 200) = 19660 samples
    // (89.16 frames), key 12 by half that.
    halgdat q;
    q.Pitch_Method = 1;
    q.Pitch_FFT_BassShift = 60;
    eHfnmap del = ramp(200);
    del.shift(q);
    EXPECT_EQ(del.frames[89].levels[0], -6000);
    EXPECT_EQ(del.frames[90].levels[0], 0);
    EXPECT_EQ(del.frames[199].levels[0], 109);
    EXPECT_EQ(del.frames[45].levels[12], 0);
}

}  // namespace
