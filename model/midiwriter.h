// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File writer: a notes document becomes a format-1 file with
// 120 ticks per quarter note. Track 0 carries the conductor data (copyright
// text, time signature, key signature, tempo and the tempo changes); note
// track n becomes track chunk n.
//
// Notes are timed in samples at 22050 Hz and the file in ticks, so the
// writer first makes a tempo map. A grid still as it was laid with its tempo
// map (read from a file, or laid at a tempo the user set) is written with
// that map as it stands, as is a document without bars. Any other grid gives
// the map from its beats: every beat becomes a tempo item, and items that
// move no event by more than 4 ticks are merged into their predecessors.
//
// Everything here runs on the caller's thread with objects of its own; the
// document must not change during a call.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binarystream.h"

class TNotes;
class TBars;
struct TTempoChange;
class halgdat;

// One point of the tempo map.
struct TTempoItem
{
    long long sample = 0;         // samples at 22050 Hz
    int tick = 0;
    double samplesPerTick = 0.0;  // from this point on
    // The exact position less `sample`, in samples (within half a sample):
    // an item placed where a file's tempo events put its tick converts the
    // samples of an event rounded from a tick back to that tick whenever a
    // tick is longer than a sample.
    double fraction = 0.0;
};

// The same items by sample position and by tick (unique keys in each; the
// two can differ when two items share a tick).
class TTempoMap
{
public:
    // Inserts, or replaces the item with the same sample position / tick.
    void insertTempoItem(const TTempoItem& item);
    // 0 for samples <= 0; otherwise rounded with the item at or before the
    // position.
    int convertSamplesToTicks(long long samples) const;
    // 0 for ticks <= 0; otherwise rounded with the item at or before the tick.
    long long convertTicksToSamples(int ticks) const;
    // Keeps only the item at sample 0 (zeros when there was none).
    void clear();
    // Merges items whose removal moves no event by more than 4 ticks, and
    // drops a last item that repeats its predecessor's tempo.
    void filterForMIDI();

    const std::map<long long, TTempoItem>& bySample() const { return mBySample; }
    const std::map<int, TTempoItem>& byTick() const { return mByTick; }

private:
    std::map<long long, TTempoItem> mBySample;
    std::map<int, TTempoItem> mByTick;
};

// The event bytes of one track chunk.
class TMIDITrack : public Stream::TMemoryOut
{
public:
    TMIDITrack();

    // Deltas are ticks since the track's previous event.
    void addDelay(unsigned long delta);
    void addEvent(unsigned long delta, int status, int data1, int data2);
    // channel 1..16
    void addPatchChange(unsigned long delta, int channel, int program);
    // tempo in microseconds per quarter note; above 0xFFFFFF it is clamped.
    void addTempoChange(unsigned long delta, unsigned int tempo);

    std::string name;  // written as the track's name event when not empty
};

class TMIDIWriter
{
public:
    // key: sharps (negative: flats); metreDenominator: the note value itself
    // (4, 8, ...); tempo: microseconds per quarter note.
    TMIDIWriter(int key, bool minor, unsigned int metreNumerator, unsigned int metreDenominator,
                unsigned int tempo);

    // Grows the track list to index + 1 tracks when needed. The reference is
    // valid until the list grows again.
    TMIDITrack& Track(unsigned long index);
    unsigned long trackCount() const { return tracks.size(); }
    // Writes the whole file. `out` must append exactly the bytes given
    // (a Stream::TMemoryOut does; a record stream that adds lengths does not).
    void compile(Stream::TBinaryOut& out);

    std::vector<TMIDITrack> tracks;
    std::string text;  // copyright notice of track 0 when not empty
    int key;
    bool minor;
    unsigned int metreNumerator;
    unsigned int metreDenominator;
    unsigned int tempo;  // microseconds per quarter note
};

// One conversion of a notes document into a writer, done by the constructor.
class TransMid
{
public:
    // Adjusts the document's bar grid for MIDI output (TBars::adjustBarsForMIDI)
    // and fills the writer. Throws std::runtime_error for a document that
    // would make a file longer than the reader takes (24 hours), or a grid
    // adjustBarsForMIDI refuses.
    TransMid(TNotes& notes, TMIDIWriter& writer);

    // The grid's beats as the tempo map; without bars, or with `ownMap` (a
    // grid still as laid with its tempo map), the grid's tempo and the tempo
    // changes of the file the document was read from, each as it stands.
    void convertBarsToTempoMap(const TBars& bars, bool ownMap = false);
    void convertTempoChangesToTempoMap(const std::vector<TTempoChange>& changes);
    void setNames();
    void transmid();
    void resetPositions();
    // Microseconds per quarter note (120 ticks) for a tick of this many samples.
    static unsigned int convertSamplesPerTickToQuarterDuration(double samplesPerTick);
    // The samples per tick written as exactly this tempo (microseconds per
    // quarter note, at most 0xFFFFFF).
    static double samplesPerTickOf(unsigned int tempo);

    const TTempoMap& tempoMap() const { return mTempoMap; }

private:
    // Appends the delta for an event at tick t to the track's position.
    unsigned long takeDelta(unsigned char track, int t);

    TNotes& mNotes;
    TMIDIWriter& mWriter;
    TTempoMap mTempoMap;
    double mLastTick[256];            // per note track
    unsigned char mCurrentProgram[16];  // per channel 1..16; 255 = none sent
};

namespace Notes {

// Writes the whole document as a Standard MIDI File into `out`. The
// document's bar grid is adjusted for MIDI on the way. Throws
// std::runtime_error, with nothing written, when the document cannot be a
// file the reader takes (see TransMid).
void transmid(TNotes& notes, Stream::TBinaryOut& out);

// A new empty document for a transcription: copyright notice, tempo, metre
// and key from the recognition parameters.
void createNewNotes(const halgdat& settings, std::shared_ptr<TNotes>& result);

}  // namespace Notes
