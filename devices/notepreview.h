// SPDX-License-Identifier: GPL-3.0-or-later
// Note preview: single notes sounded on the MIDI output named in the options
// for their duration. Each note gets a one-shot timer for its note-off; the
// output opens on the first note and closes 300 ms after the last pending
// note has ended.
//
// Main thread (dialogs and the timer callbacks), under the stream's
// recursive mutex.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

class TSimpleNote;

class TNoteMIDIStream
{
public:
    struct MIDINoteAttrib
    {
        std::uint8_t key = 0;      // MIDI note - 24
        std::uint8_t channel = 0;  // 1..16 for a note; 0x4D for a close marker
        bool closeMarker = false;
    };

    TNoteMIDIStream();
    ~TNoteMIDIStream();  // MidiOutClose
    TNoteMIDIStream(const TNoteMIDIStream&) = delete;
    TNoteMIDIStream& operator=(const TNoteMIDIStream&) = delete;

    // Plays the note with its timed note-off and arms the close 300 ms after
    // its end. Throws std::runtime_error with what failed and what to do
    // (NMidiOut::result2string of the open's status) when the output cannot
    // be opened.
    TNoteMIDIStream& operator<<(const TSimpleNote& note);
    // Opens the output if needed, sends the note's program change and
    // note-on (audible notes on channels 1..16 only). False when nothing was
    // sent successfully.
    bool PlayNote(const TSimpleNote& note);
    void StopNote(const TSimpleNote& note);
    void StopNote(const MIDINoteAttrib& note);
    // The device from the options' MIDI output name, opened when closed.
    bool MidiOutOpen();
    // Kills every pending timer, ends every pending note, closes the output.
    void MidiOutClose();
    void Stop();
    // Kills every pending timer and ends every pending note; stays open.
    void FreeEvents();
    std::uintptr_t SetEvent(std::uint32_t delayMs);
    // Samples at 22050 Hz -> ms, truncated.
    static std::uint32_t TicksToTimeMillisecs(std::uint64_t samples);

    void TimerCallback(std::uintptr_t handle);
    static void seqTimeProc(std::uintptr_t handle, std::uint32_t msg, std::uintptr_t user, std::uintptr_t,
                            std::uintptr_t);

    bool isOpen() const { return open; }
    std::size_t pendingCount() const { return pending.size(); }

private:
    bool open = false;
    unsigned device = 0;
    int link = 0;  // valid only while open
    int openStatus = 0;  // of the last open that failed
    std::uint32_t resolution = 1;
    std::recursive_mutex mutex;
    std::uint8_t lastProgram[16] = {};
    std::map<std::uintptr_t, MIDINoteAttrib> pending;  // by timer handle
};
