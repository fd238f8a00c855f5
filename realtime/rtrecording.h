// SPDX-License-Identifier: GPL-3.0-or-later
// The recording output and the array of recorded MIDI messages.
//
// TRTRecording is a note output (noterecorder.h) that turns key on/off
// events into notes: a note shorter than the recorder's minimal note
// duration is dropped, a key that sounds again within the minimal pause
// continues its note, and each note's peak detector level is kept. At Stop
// the finished notes become note-on/note-off pairs in its TMidiMessageArray,
// with velocities from the fourth root of the peak levels so that the
// loudest note of the flush gets the recorder's volume.
//
// Positions are samples at the detector's rate, counted from the recorder's
// position at the first opening after the array was cleared (for a take
// opened by auto-start, that position less the sounding keys' largest
// detection latency: the first note's onset); a note's start and end are
// moved earlier by the key's detection latency (never below 0).
//
// Threads: NoteOn, NoteOff, process, processMidiMessage and mtOpen run on the
// capture's processing thread under the recorder's lock, or on the main
// thread under the same lock. The array and the conversions are used by the
// main thread once the recording is closed. Nothing here throws or reports an
// error.
#pragma once

#include "realtime/noterecorder.h"

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <vector>

class TNotes;

// 3 for 0x80, 2 for 0x90, 1 for 0xC0, 0 for any other status byte (so only
// channel 1 messages rank; messages of other channels sort first).
int MIDI_MSG_PRIORITY(unsigned char status);

struct TMidiMessage
{
    long long position = 0;       // samples at the recording's rate
    std::uint64_t message = 0;    // short MIDI message, low three bytes
};

class TMidiMessageArray : public std::vector<TMidiMessage>
{
public:
    // Orders entry indexes by position, then by MIDI_MSG_PRIORITY of the
    // status byte: other messages, program changes, note-ons, note-offs.
    class TPositionComparator
    {
    public:
        explicit TPositionComparator(const TMidiMessageArray* array) : m_Array(array) {}
        bool operator()(int a, int b) const;

    private:
        const TMidiMessageArray* m_Array;
    };

    // 0..n-1 sorted with TPositionComparator.
    void getSortedIndexList(std::vector<int>& indexes) const;
    // Any note-on (status nibble 0x90, any velocity)?
    bool isNotePresent() const;
    // The largest note-on velocity; 0 without note-ons.
    unsigned char FindMaxVol() const;

    // Inserts the notes into `notes` at 22050-based times (position x 22050
    // / sampleRate), all in `track`; level = (693 v - 88026) / 30 from
    // velocity v, channel = MIDI channel + 1, program from the last program
    // change of the channel. A note-on of a sounding note ends it first; a
    // note without note-off is dropped.
    void append2TNotesTrack(TNotes& notes, unsigned char track, unsigned long sampleRate) const;
    // As append2TNotesTrack, the notes spread over min(trackCount, 9) tracks
    // (1 when 0) by velocity: track = tracks - v x tracks / (max v + 1), the
    // loudest in track 1. With every velocity 0, all in track 1.
    void append2TNotes(TNotes& notes, unsigned char trackCount, unsigned long sampleRate) const;

private:
    template <class TrackOf>
    void walk(TNotes& notes, unsigned long sampleRate, TrackOf trackOf) const;
};

class TRTRecording : public TmtNoteOut
{
public:
    TRTRecording();

    void NoteOn(int key) override;
    void NoteOff(int key) override;
    // Ends every note (a sounding one at the current position, without
    // latency correction), turns the finished notes into messages with
    // velocities from their levels, and forgets them. Whatever the flags.
    void Stop() override;
    void process() override;
    // Records the message while open.
    void processMidiMessage(unsigned long message) override;
    // When attached to a running recorder and closed: takes the offset (when
    // not yet taken), clears the keys and records the program change; then
    // the base opening.
    void mtOpen() override;
    // The opening of an armed take (frame step, lock held): its offset is the
    // position less the largest latency of the keys sounding, so that its
    // first note starts at 0 where it began.
    void autoStart() override;
    // When open: closed, then Stop.
    void mtClose() override;

    // Appends {recorder position - offset, message}.
    void RecordMidiMessage(unsigned long message);
    const TMidiMessageArray& GetRecordedArray() const { return m_Raw; }
    // Offset back to "not taken", messages emptied; notes in progress stay.
    // Takes the recorder's lock when attached.
    void ClearRecordedArray();
    // Recorder position - offset, samples.
    long long GetRecordingPos() const;

private:
    enum TKeyState : int
    {
        Idle = 0,
        Sounding = 1,
        Released = 2
    };
    struct TKeyRecord
    {
        int state = Idle;
        long long start = 0;
        long long end = 0;
    };
    struct TItem
    {
        long long position;
        std::uint64_t message;
        float energy;
    };

    long long latencyPosition(int key) const;
    bool hasMessages(int key) const;
    void emitNote(int key, long long start, long long end);
    void NoteEnd(int key);

    std::vector<TItem> m_Items;
    std::array<TKeyRecord, TNoteRecorder::kMaxKeys> m_Keys{};
    std::array<float, TNoteRecorder::kMaxKeys> m_Energy{};
    TMidiMessageArray m_Raw;
    std::atomic<long long> m_Offset{0};  // read by the window's timer
    bool m_OffsetTaken = false;          // under the recorder's lock
    bool m_AutoStarting = false;
};
