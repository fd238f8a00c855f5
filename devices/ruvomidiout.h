// SPDX-License-Identifier: GPL-3.0-or-later
// The shared MIDI playback service: the one notes sequencer of the program,
// owned by whoever played last. A caller is identified by its PlayCallback
// (by address); calls marked "owner only" from any other caller do nothing.
//
// Main thread only. Owners must Stop before their PlayCallback is destroyed.
#pragma once

#include "devices/sequencer.h"

#include <functional>

class TNotes;

struct PlayCallback
{
    // Called by the sequencer when play reaches its end (main thread, with
    // the sequencer's lock held: must not wait for the sequencer).
    std::function<void()> endOfPlay;
    // Called when another caller's Play or Release takes the sequencer
    // away. An empty function is not called.
    std::function<void()> takeOver;
};

class RuvoMidiOut
{
public:
    ~RuvoMidiOut();  // closes the sequencer

    // Anyone; the caller becomes the owner (a previous, different owner gets
    // its take-over notice first). Opens a copy of the notes at 22050 ticks
    // per second, with the caller's end-of-play function, speed and clock;
    // starts playing or, with startPaused, waits paused. Throws
    // std::runtime_error with the sequencer's error text on failure (no
    // owner then).
    void Play(PlayCallback& caller, const TNotes& notes, bool startPaused, int speed, IPlayTimer* clock);
    // Anyone: closes the sequencer; the owner, when another caller, gets its
    // take-over notice; no owner afterwards.
    void Release(PlayCallback& caller);
    // Owner only: installs the clock (null: the system clock) and plays.
    // Throws std::runtime_error on failure.
    void Resume(PlayCallback& caller, IPlayTimer* clock);
    // Owner only: closes the sequencer; no owner afterwards; no notices.
    void Stop(PlayCallback& caller);
    // Owner only. Throws std::runtime_error on failure.
    void Pause(PlayCallback& caller);
    // Anyone: the MIDI output by name (an unknown name selects the built-in
    // synthesiser). Throws std::runtime_error when that leaves an error.
    void SetDevice(const char* name);
    // Owner only: milliseconds of the notes' own time (negative counts as 0).
    void SetMlscPosition(PlayCallback& caller, int ms);
    void SetMlscSelectionBegin(PlayCallback& caller, int ms);
    void SetMlscSelectionEnd(PlayCallback& caller, int ms);

    // The sequencer, for reading its position and rate.
    TNotesPlayer& GetPlayer() { return player; }
    const PlayCallback* GetOwner() const { return owner; }

private:
    // ms of the notes' time -> ticks at the sequencer's rate, 64-bit.
    std::uint32_t toTicks(int ms) const;

    PlayCallback* owner = nullptr;
    TNotesPlayer player;
};

extern RuvoMidiOut MidiOut;
