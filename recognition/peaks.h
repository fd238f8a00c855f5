// SPDX-License-Identifier: GPL-3.0-or-later
// Note candidates of the general recognizer and their store, ordered by start
// with a one-second index for overlap questions.
//
// Times are samples at 22050 Hz from the selection begin; a candidate covers
// [start, end). Its pitch is a row of the recognizer's layers (row 0 = MIDI
// note 23). Levels are level units (500 ln).
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <vector>

class TNotes;

struct TPeak
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t pitch = 0;
    std::int32_t absoluteVolume = 0;  // 0 for the loudest, negative below
    std::int32_t volume = 0;          // largest spectrogram level inside the candidate
    std::int32_t voice = 0;           // 1..167 once given; 0 = none
    double harmonicScore = 0.0;       // weighted share covered by louder candidates below
    double overtoneSupport = 0.0;     // share covered by candidates 19 or 24 semitones above
};

class TPeaks
{
public:
    static constexpr int kSamplesPerBucket = 22050;

    // Equal starts keep the insertion order (multimap inserts after equals).
    using TCollection = std::multimap<std::int32_t, TPeak>;
    using iterator = TCollection::iterator;
    using const_iterator = TCollection::const_iterator;

    TPeaks() = default;
    // A copy is a plain list of candidates with its own index.
    TPeaks(const TPeaks& other);
    TPeaks& operator=(const TPeaks& other);

    // Stores a copy after the candidates with the same start.
    iterator insert(const TPeak& peak);
    // Returns the position of the following candidate.
    iterator erase(iterator position);
    // A new start or end: erase and insert (the candidate moves behind the
    // others of its start) and return the new position. Otherwise the other
    // fields are overwritten in place and the same position is returned.
    iterator replace(iterator position, const TPeak& peak);
    // Empties the collection and every bucket; the bucket array keeps its length.
    void clear();

    // Inserts into `out` a copy of every candidate intersecting [t0, t1), once
    // per visited bucket it lies in: a candidate and a segment that both
    // cross a second boundary come out twice. The recognizer's scores count
    // those repeats, so they are kept. Nothing when t0 >= t1.
    void getIntersectedPeaksInTimeSegment(TPeaks& out, std::int32_t t0, std::int32_t t1) const;
    // The same candidates in the same order (by start, then as visited),
    // copied into a plain list that replaces `out`'s contents: what the
    // recognizer's scans use, without building a second store per question.
    void collectIntersectedPeaks(std::vector<TPeak>& out, std::int32_t t0, std::int32_t t1) const;
    // The same, keeping only pitches p0 .. p1-1.
    void getIntersectedPeaksInRectangle(TPeaks& out, std::int32_t t0, std::int32_t t1, std::int32_t p0,
                                        std::int32_t p1) const;
    // The largest volume, -20000 without candidates.
    int findMaxVolume() const;
    // One note per candidate (key = pitch, level = volume - maximum, program 0,
    // track 5, channel 1), skipping those whose velocity is 10 or less.
    void convertPeaksToNotes(TNotes& notes) const;

    iterator begin() { return mPeaks.begin(); }
    iterator end() { return mPeaks.end(); }
    const_iterator begin() const { return mPeaks.begin(); }
    const_iterator end() const { return mPeaks.end(); }
    size_t size() const { return mPeaks.size(); }
    bool empty() const { return mPeaks.empty(); }
    size_t bucketCount() const { return mBuckets.size(); }

private:
    void index(iterator position);
    void unindex(iterator position);

    TCollection mPeaks;
    // Bucket s: the stored candidates whose seconds start/22050 .. end/22050
    // contain s, in the order they were entered.
    std::vector<std::vector<iterator>> mBuckets;
};

namespace Recognition {
// MIDI velocity of a level: 127 when 30 * level >= -346, else
// 127 + (30 * level - 346) / 693 truncated toward zero, at least 0.
int velocityOfLevel(int level);
}  // namespace Recognition
