// SPDX-License-Identifier: GPL-3.0-or-later
// The note-on and note-off events of a notes document in time order, as the
// MIDI sequencer and the MIDI file writer consume them.
#pragma once

#include <vector>

class TSimpleNote;
class TNotes;

struct TNoteOnOffEvent
{
    bool on = false;             // true for a note-on
    long long time = 0;          // samples at 22050 Hz
    TSimpleNote* note = nullptr;

    // {true, begin, n} and {false, end, n}.
    static TNoteOnOffEvent createNoteOn(TSimpleNote* n);
    static TNoteOnOffEvent createNoteOff(TSimpleNote* n);
};

class TNoteEvents : public std::vector<TNoteOnOffEvent>
{
public:
    // Two events per owned note, sorted by time. At one time, note-offs of
    // notes that began earlier come first, then note-ons, then the note-offs
    // of notes without length (so such a note is switched on before off).
    void decomposeFromNotes(const TNotes& notes);
    // The number of events at or before t (the index of the first later one).
    int getEventIndexAtTime(long long t) const;
};
