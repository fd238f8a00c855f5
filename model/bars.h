// SPDX-License-Identifier: GPL-3.0-or-later
// The bar and beat grid of a notes document: tempo, metre and an ordered set
// of bars with their beat positions.
//
// Every time here is a signed 64-bit count of samples at 22050 Hz. A grid
// belongs to its notes document and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/xmlserial.h"

class TBars;
class TBarBeatList;

class TBar
{
public:
    struct TimeComparator
    {
        using is_transparent = void;
        bool operator()(const TBar& a, const TBar& b) const { return a.begin < b.begin; }
        bool operator()(const TBar& a, long long t) const { return a.begin < t; }
        bool operator()(long long t, const TBar& b) const { return t < b.begin; }
    };

    TBar() = default;
    TBar(long long beginTime, long long endTime) : begin(beginTime), end(endTime) {}

    long long length() const { return end - begin; }

    // Offbeat i (1..n-1) at begin + (end - begin) * i / n, truncated; a bar
    // that is not valid, or n below 2, keeps no offbeats.
    void createOffbeatsUniformly(int n);
    // Validates the bar's length (minLength <= length < 220500) and gives it
    // n - 1 offbeats: uniform ones when the count does not match, otherwise
    // the existing ones pushed at least minLength / n apart.
    void makeConsistent(unsigned n, long long minLength);
    void makeConsistent(const TBars& bars);
    // Valid when minimal valid bar length <= length <= 220499, then uniform
    // offbeats for the grid's numerator.
    void reset(const TBars& bars);
    // Moves the whole bar (offbeats too) so that it begins at t.
    void reposition(long long t);
    // An invalid bar loses its offbeats.
    void setValid(bool v);
    // Fills `list` (emptied first) with the bar's begin, its offbeats and its
    // end (the next bar's first beat, numbered number + 1).
    void getBarBeatList(TBarBeatList& list) const;

    std::vector<long long> offbeats;  // after the downbeat, ascending
    long long begin = 0;              // the downbeat
    long long end = 0;                // first sample after the bar
    unsigned char flag = 0;           // lets selectBarBeatsByTime skip the bar
    bool valid = true;                // length within the valid range
    int number = 0;                   // 1 for the first bar after numbering
};

class TBarBeat
{
public:
    long long time = 0;
    int barNumber = 0;
    bool barStart = false;  // a bar's downbeat, or its end (the next downbeat)
    unsigned char flag = 0;
    bool valid = true;

    struct TimeComparator
    {
        using is_transparent = void;
        bool operator()(const TBarBeat& a, const TBarBeat& b) const { return a.time < b.time; }
        bool operator()(const TBarBeat& a, long long t) const { return a.time < t; }
        bool operator()(long long t, const TBarBeat& b) const { return t < b.time; }
    };
};

// At most one beat per time, in time order.
class TBarBeatList : public std::set<TBarBeat, TBarBeat::TimeComparator>
{
public:
    // Adds the beats of `other`; a bar start of `other` that meets an
    // existing beat merges its flag (or), valid (and) and bar number into it.
    void mergeBeatList(const TBarBeatList& other);
};

// The metre denominator (a plain note value such as 4 or 8) as the exponent
// MIDI files use: the smallest e >= 0 with 2^e >= d (4 -> 2, 8 -> 3, 3 -> 2;
// 0, 1 and negative values -> 0).
int convertMetreDownToMIDI(int d);

// A tempo change of a MIDI file: from `time` (samples) on, a quarter note
// lasts `microsPerQuarter` microseconds.
struct TTempoChange
{
    long long time = 0;
    unsigned long microsPerQuarter = 500000;
};

class TBars : public std::set<TBar, TBar::TimeComparator>, public TXMLSerial
{
public:
    TBars() = default;

    // Copies the bar unless a bar with the same begin exists.
    iterator insertBar(const TBar& bar);
    // Removes the bar with the same begin, if any.
    void deleteBar(const TBar& bar);
    // Numbers the bars 1, 2, 3, ... in begin order.
    void enumerateBars();

    // The first bar's begin and the last bar's end; 0 without bars.
    long long getBeginTime() const;
    long long getEndTime() const;

    // Length limits in samples (m = numerator, d = denominator).
    // m * 11024 / d; 0 when d is 0.
    long long getMinimalValidBarLength() const;
    // 11024 / d; 0 when d is 0.
    long long getMinimalValidBeatLength() const;
    // A bar of this length or longer is invalid.
    static long long getMaximalValidBarLength() { return 220500; }
    static long long getMinimalPossibleBarLength() { return 735; }
    // m * 5292000 / (d * tempo), truncated (44100 for 4/4 at 120). 0 when
    // there is no usable value (d or tempo zero, not finite, beyond 64 bits).
    long long getDefaultBarLength() const;

    // The first bar beginning after t, or end().
    const_iterator getNearestNextBar(long long t) const;
    // Copies into `out` (emptied, given this grid's tempo and metre) the bars
    // touching [a, b]: from the last bar beginning before a (unless it ends
    // before a) to the last bar beginning at or before b.
    void getIntersectedBars(long long a, long long b, TBars& out) const;
    // The beats of the bars touching [a, b] that lie within [a, b].
    void selectBarBeatsByTime(long long a, long long b, TBarBeatList& list, bool skipFlagged) const;
    bool doesNearBeatExist(long long t, long long tolerance) const;
    // The beat at t, else the first after t, else the last before it, within
    // t +- tolerance.
    bool getNearestBeat(long long t, long long tolerance, TBarBeat& beat) const;
    // The beats around t inside the valid bar that contains t.
    bool getBeatMargins(long long t, long long& before, long long& after) const;
    // after - before from getBeatMargins, else the default bar length / m
    // (0 when m is 0).
    long long getBeatLengthAtTime(long long t) const;
    void getActiveBars(long long t, long long tolerance, const TBar** current, const TBar** next) const;

    // Merges bars shorter than minLength into their successors and makes the
    // bars contiguous and consistent, then numbers them.
    void removeShortBars(long long minLength);
    // Drops leading bars of 734 samples or less, then removeShortBars(735).
    void makeConsistent();
    // Prepares the grid for the MIDI writer: starts it at 0, merges short
    // bars and splits bars longer than 220500 samples into default-length
    // pieces (at least 735 samples each). Throws std::runtime_error, before
    // changing anything, when the grid ends beyond getMaximalMIDILength, and
    // before splitting when the pieces would hold more than
    // getMaximalMIDIBeats beats.
    void adjustBarsForMIDI();
    // The longest MIDI file the program writes and reads: 24 hours, in samples.
    static constexpr long long getMaximalMIDILength() { return 24LL * 3600 * 22050; }
    // The most beats a bar grid for a MIDI file may hold: a day of the
    // shortest bars (735 samples).
    static constexpr unsigned long long getMaximalMIDIBeats() { return 24ULL * 3600 * 22050 / 735; }

    void toXMLNode(TiXmlElement& element) const override;
    // Reads the first "Bars" child of `element` (the notes document's root).
    void fromXMLNode(const TiXmlElement& element) override;

    double tempo = 120.0;            // beats per minute
    unsigned metreNumerator = 4;     // beats per bar
    unsigned metreDenominator = 4;   // the beat's note value, 4 = quarter note
    // The tempo changes after the start of the MIDI file the document was
    // read from, in time order. With `tempo` they are the grid's own tempo
    // map: the MIDI writer follows them while the grid has no bars or is
    // still the grid laid with them (followsTempoMap); a grid changed since
    // carries the tempo in its beats. Not part of the XML form.
    std::vector<TTempoChange> tempoChanges;

    // Records the grid as it stands as the one laid with `tempo` and
    // `tempoChanges` (the reader, after reading a file).
    void keepTempoMap();
    // True while the bars and the tempo are as keepTempoMap last found them.
    bool followsTempoMap() const;
    // The user's tempo for the whole piece: it replaces the tempo changes,
    // lays the bars anew at default length from the grid's begin over at
    // least the span they covered, and keeps that as the grid's tempo map.
    // A tempo without a usable bar length leaves the bars as they are.
    void setTempo(double beatsPerMinute);
    // A fingerprint of the bars and the tempo (never 0).
    std::uint64_t fingerprint() const;
    // The fingerprint of the grid laid with the tempo map; 0 for none.
    std::uint64_t tempoMapGrid = 0;

private:
    // Bars are keyed by begin; other fields may be edited in place.
    static TBar& editable(const_iterator it) { return const_cast<TBar&>(*it); }
};
