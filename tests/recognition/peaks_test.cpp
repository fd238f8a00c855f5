// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "model/notes.h"
#include "recognition/peaks.h"

namespace {

// Builds a candidate with the given start and end times, a pitch that defaults to 40 and a volume
// that defaults to 0; every other field keeps what TPeak's default construction gives it.
TPeak peak(int start, int end, int pitch = 40, int volume = 0)
{
    TPeak p;
    p.start = start;
    p.end = end;
    p.pitch = pitch;
    p.volume = volume;
    return p;
}

// (start, pitch) of every candidate in store order.
std::vector<std::pair<int, int>> order(const TPeaks& s)
{
    std::vector<std::pair<int, int>> v;
    for (const auto& e : s)
        v.emplace_back(e.second.start, e.second.pitch);
    return v;
}

TEST(Peaks, EmptyStore)
{
    TPeaks s;
    // With no candidates, findMaxVolume returns -20000, and a query over any span returns nothing.
    EXPECT_EQ(s.findMaxVolume(), -20000);
    TPeaks out;
    s.getIntersectedPeaksInTimeSegment(out, 0, 100000);
    EXPECT_TRUE(out.empty());
}

TEST(Peaks, OrderByStartThenInsertion)
{
    TPeaks s;
    s.insert(peak(500, 900, 1));
    s.insert(peak(100, 900, 2));
    s.insert(peak(500, 600, 3));
    s.insert(peak(100, 200, 4));
    // Candidates are ordered by start, and ties keep insertion order, whatever the end: at 100,
    // pitch 2 (inserted second, ending at 900) comes before pitch 4 (inserted fourth, ending at
    // 200).
    EXPECT_EQ(order(s), (std::vector<std::pair<int, int>>{{100, 2}, {100, 4}, {500, 1}, {500, 3}}));
    // erase returns the following position.
    auto it = s.begin();
    it = s.erase(it);
    EXPECT_EQ(it->second.pitch, 4);
    EXPECT_EQ(s.size(), 3u);
}

TEST(Peaks, IntersectionQueries)
{
    struct Case { int start, end, t0, t1, hits; const char* what; };
    // Spans behave as half-open: a candidate is a hit when start < t1 and end > t0. Hits are
    // counted once per bucket the candidate shares with the query, and the cases fit buckets of
    // 22050 samples. For example, 19845..26460 and 20947..24255 both touch buckets 0 and 1, giving
    // 2 hits, while 23000..24255 touches only bucket 1, giving 1 hit.
    const Case cases[] = {
        {1000, 2000, 1500, 1500, 0, "empty segment"},
        {1000, 2000, 2000, 3000, 0, "ends exactly at t0"},
        {1000, 2000, 1000, 3000, 1, "starts exactly at t0"},
        {1000, 2000, 0, 1000, 0, "starts exactly at t1"},
        {1000, 2000, 0, 1001, 1, "starts just before t1"},
        {19845, 26460, 20947, 24255, 2, "0.9-1.2 s queried over 0.95-1.1 s: once per shared bucket"},
        {19845, 26460, 23000, 24255, 1, "segment inside second 1 only"},
        {100, 66150, 22050, 44100, 2, "candidate over three seconds, segment reaching into the third"},
        {100, 200, 100000, 200000, 0, "beyond the last bucket"},
    };
    // Each case uses a fresh store, and the TPeaks query and the vector query must count the same
    // hits.
    for (const Case& c : cases) {
        TPeaks s;
        s.insert(peak(c.start, c.end));
        TPeaks out;
        s.getIntersectedPeaksInTimeSegment(out, c.t0, c.t1);
        EXPECT_EQ(static_cast<int>(out.size()), c.hits) << c.what;
        std::vector<TPeak> list;
        s.collectIntersectedPeaks(list, c.t0, c.t1);
        EXPECT_EQ(static_cast<int>(list.size()), c.hits) << c.what;
    }
    // A query beyond the last bucket still finds candidates of the last one.
    TPeaks s;
    // The span 22000..22100 crosses 22050, so the candidate is indexed in bucket 0 and in bucket
    // 1.
    s.insert(peak(22000, 22100));  // buckets 0 and 1
    EXPECT_EQ(s.bucketCount(), 2u);
    TPeaks out;
    // The query's end lies far past bucket 1, yet the candidate is still found, and found once,
    // because the query starts inside bucket 1 only.
    s.getIntersectedPeaksInTimeSegment(out, 22060, 500000);
    EXPECT_EQ(out.size(), 1u);

    TPeaks r;
    // Both new candidates cover the time 0..1000, and the earlier 22000..22100 candidate with
    // pitch 40 is still in the store.
    s.insert(peak(0, 30000, 10));
    s.insert(peak(0, 30000, 20));
    // Only pitch 10 comes back, so the pitch range 10..20 includes its lower bound and excludes
    // its upper bound.
    s.getIntersectedPeaksInRectangle(r, 0, 1000, 10, 20);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.begin()->second.pitch, 10);
}

// The plain list holds what the store query holds, in the same order.
TEST(Peaks, ListQueryMatchesStoreQuery)
{
    TPeaks s;
    int pitch = 0;
    // The repeated starts make ties in insertion order matter, and 997 * (pitch % 5) gives
    // candidates with the same start different ends.
    for (int start : {30000, 100, 21000, 100, 44000, 21000, 30000, 100}) {
        s.insert(peak(start, start + 3000 + 997 * (pitch % 5), pitch));
        ++pitch;
    }
    // The segments are the whole range, a span inside one bucket, one crossing a bucket edge, and
    // a single sample.
    for (auto seg : {std::pair<int, int>{0, 70000}, {21500, 23000}, {22050, 44100}, {100, 101}}) {
        TPeaks out;
        s.getIntersectedPeaksInTimeSegment(out, seg.first, seg.second);
        std::vector<TPeak> list;
        s.collectIntersectedPeaks(list, seg.first, seg.second);
        std::vector<std::pair<int, int>> fromList;
        for (const TPeak& p : list)
            fromList.emplace_back(p.start, p.pitch);
        EXPECT_EQ(fromList, order(out)) << seg.first << ".." << seg.second;
    }
}

TEST(Peaks, ReplaceMovesBehindOnlyWhenTimesChange)
{
    TPeaks s;
    auto a = s.insert(peak(100, 900, 1, -5));
    s.insert(peak(100, 800, 2));
    s.insert(peak(100, 700, 3));
    // Same times: overwritten in place.
    TPeak same = a->second;
    same.volume = -7;
    same.voice = 3;
    // The start and end are unchanged, so the entry is overwritten where it stands and the same
    // iterator comes back.
    auto b = s.replace(a, same);
    EXPECT_EQ(b, a);
    EXPECT_EQ(order(s), (std::vector<std::pair<int, int>>{{100, 1}, {100, 2}, {100, 3}}));
    EXPECT_EQ(s.begin()->second.voice, 3);
    // A new end: behind the others of the same start, and re-indexed.
    TPeak shorter = b->second;
    shorter.end = 50000;
    // A changed end moves the entry behind the others with start 100, as a fresh insert would, and
    // re-indexes its buckets.
    auto c = s.replace(b, shorter);
    EXPECT_EQ(order(s), (std::vector<std::pair<int, int>>{{100, 2}, {100, 3}, {100, 1}}));
    EXPECT_EQ(c->second.end, 50000);
    TPeaks out;
    // Only the lengthened candidate reaches 45000..46000.
    s.getIntersectedPeaksInTimeSegment(out, 45000, 46000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.begin()->second.pitch, 1);
    // The old index entries are gone: second 0 holds each candidate once.
    TPeaks out0;
    s.getIntersectedPeaksInTimeSegment(out0, 0, 1000);
    // All three candidates appear exactly once, so the old index entries were removed, not
    // duplicated.
    EXPECT_EQ(out0.size(), 3u);
}

TEST(Peaks, ClearKeepsTheBuckets)
{
    TPeaks s;
    s.insert(peak(0, 100000, 1, -3));
    s.insert(peak(5, 10, 1, -1));
    EXPECT_EQ(s.findMaxVolume(), -1);
    // A candidate spanning 0..100000 needs buckets 0 to 4, and clear() keeps all five.
    EXPECT_EQ(s.bucketCount(), 5u);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.bucketCount(), 5u);
    TPeaks out;
    s.getIntersectedPeaksInTimeSegment(out, 0, 100000);
    EXPECT_TRUE(out.empty());
}

TEST(Peaks, VelocityOfLevel)
{
    struct Case { int level, velocity; };
    // The velocity saturates at 127 for level -11 and above, even for a positive level such as
    // 500. It falls to 84 at level -1000, to 1 at -2922, and stays at 0 from -2923 down.
    const Case cases[] = {{0, 127}, {-11, 127}, {-12, 126}, {-1000, 84}, {-2922, 1}, {-2923, 0}, {-30000, 0}, {500, 127}};
    for (const Case& c : cases)
        EXPECT_EQ(Recognition::velocityOfLevel(c.level), c.velocity) << c.level;
}

TEST(Peaks, ConvertPeaksToNotes)
{
    TPeaks s;
    // In this test each candidate's expected note level is 100 above its volume, which puts the
    // loudest candidate at 0.
    s.insert(peak(100, 900, 40, -100));
    s.insert(peak(200, 900, 41, -3500));  // level -3400: velocity 0, skipped
    s.insert(peak(300, 900, 42, -2300));  // level -2200: velocity 31
    TNotes notes;
    s.convertPeaksToNotes(notes);
    TNoteArray all;
    notes.getAllNotes(all);
    // Sorting by begin puts the note with pitch 40 (start 100) before the note with pitch 42
    // (start 300).
    all.sortByNoteBeginnings();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->key, 40);
    EXPECT_EQ(all[0]->level, 0);
    EXPECT_EQ(all[0]->getTrack(), 5);
    EXPECT_EQ(all[1]->key, 42);
    EXPECT_EQ(all[1]->level, -2200);
}

}  // namespace
