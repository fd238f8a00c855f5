// SPDX-License-Identifier: GPL-3.0-or-later
// The chords of a notes document, ordered by time, and their XML form.
//
// Chord times are signed 32-bit sample positions at 22050 Hz.
#pragma once

#include <set>
#include <string>

#include "foundation/xmlserial.h"

class TChord
{
public:
    struct TimeComparator
    {
        using is_transparent = void;
        bool operator()(const TChord& a, const TChord& b) const { return a.time < b.time; }
        bool operator()(const TChord& a, int t) const { return a.time < t; }
        bool operator()(int t, const TChord& b) const { return t < b.time; }
    };

    // The root's name (sharp table of the current naming) and the suffix of
    // the type: "Am7", "B" / "A#". A type outside 0..11 gets no suffix.
    std::string toString() const;

    int time = 0;  // samples
    int root = 0;  // pitch class, 0 = C
    int type = 0;  // index into ChordSuffixes
};

// The suffix of each chord type: "?", "", "m", "aug", "dim", "maj7", "7",
// "m+7", "m7", "+7+5", "7-5", "dim7".
extern const char* const ChordSuffixes[12];

// At most one chord per time.
class TChords : public std::set<TChord, TChord::TimeComparator>, public TXMLSerial
{
public:
    // Copies the chord unless one with the same time exists.
    iterator insertChord(const TChord& chord);
    // Removes the chord with the same time, if any.
    void deleteChord(const TChord& chord);
    // The first chord after t, or end().
    const_iterator getNearestNextChord(int t) const;
    // Copies into `out` (emptied) the chords with a <= time <= b.
    void getIntersectedChords(int a, int b, TChords& out) const;

    // Writes "Chords" with each chord's time (roots and types are not kept).
    void toXMLNode(TiXmlElement& element) const override;
    // Reads the "Chords" child of `element` (the notes document's root); no
    // child, or a version below 1, leaves no chords and is no error.
    void fromXMLNode(const TiXmlElement& element) override;
};
