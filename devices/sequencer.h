// SPDX-License-Identifier: GPL-3.0-or-later
// The notes sequencer: plays a notes document on one MIDI output link,
// driven by one-shot main-loop timers (devices/timers.h), with a selection,
// a position, pause and resume, a speed, a change of device while playing
// and an optional external clock.
//
// Time scales: ticks are the notes' time unit (samples at `rate` per second;
// the shared playback service uses 22050); playing milliseconds depend on
// the speed. u ticks = u * 1000 / effective rate ms, t ms = t * effective
// rate / 1000 ticks, both in 64-bit arithmetic, truncated; effective rate =
// rate * speed / 100 (never below 1).
//
// Threads: every call and the timer callbacks run on the main thread under
// the sequencer's recursive mutex; the end-of-play function runs with it
// held.
#pragma once

#include "model/noteevents.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TNotes;

// An external clock of the sequencer, in milliseconds.
class IPlayTimer
{
public:
    // The clock at the start of play from a position (read once per start).
    virtual std::int64_t GetStartTime() = 0;
    // The clock now.
    virtual std::int64_t GetTime() = 0;

protected:
    ~IPlayTimer() = default;
};

// A clock that compensates the difference between the MIDI and the audio
// latency of the options: with MIDI latency - wave latency = d > 0 it reads
// d ms ahead of its native time; with d < 0 it holds at the start time for
// -d ms and then lags by -d ms.
class TLatencyTimeManager : public IPlayTimer
{
public:
    std::int64_t GetStartTime() override;
    std::int64_t GetTime() override;
    // The native clock, in milliseconds.
    virtual std::int64_t GetNativeTime() = 0;
    void initLatency();

protected:
    ~TLatencyTimeManager() = default;

    std::int64_t startTime = 0;
    std::int32_t midiLead = 0;   // ms
    std::int32_t audioLead = 0;  // ms
};

class TNotesPlayer
{
public:
    enum State : std::int32_t { Closed = 0, Stopped = 1, Paused = 2, Playing = 3 };

    TNotesPlayer();
    virtual ~TNotesPlayer();
    TNotesPlayer(const TNotesPlayer&) = delete;
    TNotesPlayer& operator=(const TNotesPlayer&) = delete;

    // Opens a private copy of the notes (the document's copy rules).
    bool Open(const TNotes& notes, std::uint32_t rate);
    // Only when closed (else -10830 "Invalid sequencer state.", false).
    // Selection = the whole document, position 0, state stopped.
    bool Open(const std::shared_ptr<TNotes>& notes, std::uint32_t rate);
    // From stopped or paused. A fresh start (from stopped, after a position
    // change, or when the position lies outside the selection, which moves
    // it to the selection begin) plays the events at exactly the start
    // position; a resume after a pause plays only later ones. Nothing left
    // to play: the end-of-play function runs at once, still true.
    bool Play();
    // From playing (silences, keeps the position) or stopped (opens the
    // link and waits).
    bool Pause();
    // Silences and closes the link; the position stays; no end-of-play call.
    void Stop();
    // Stop, then back to closed. Speed, device and end-of-play survive.
    void Close();

    void SetPosition(std::uint32_t ticks, std::uint32_t ms);
    void SetSelectionBegin(std::uint32_t ticks, std::uint32_t ms);
    void SetSelectionEnd(std::uint32_t ticks, std::uint32_t ms);
    // A percentage above 0; 0 or less is refused (nothing changes).
    void SetSpeed(int percent);
    // While playing, refreshes the position from the clock.
    void GetPosition();
    // MIDI output numbering; false for a number beyond the device count.
    bool SelectDevice(unsigned device);
    bool SelectDevice(const char* name);

    int GetLastError() const;
    std::string GetLastErrorText() const;
    std::uint32_t GetTickLength() const;

    // Not reentrant: set by the shared playback service between plays.
    void SetEndOfPlay(std::function<void()> f);
    void SetPlayTimer(IPlayTimer* clock);
    void SetLoop(bool loop);

    std::int32_t GetState() const { return state; }
    std::uint32_t GetPositionTicks() const { return positionTicks; }
    std::uint32_t GetPositionMs() const { return positionMs; }
    std::uint32_t GetRate() const { return rate; }
    std::uint32_t GetEffectiveRate() const { return effectiveRate; }
    int GetSpeed() const { return speed; }
    unsigned GetDevice() const { return device; }
    std::uint32_t GetSelectionBeginMs() const { return selBeginMs; }
    std::uint32_t GetSelectionEndMs() const { return selEndMs; }
    // The armed timer's handle (0 when none) and the delay it was armed
    // with, in ms; for tests.
    std::uintptr_t GetArmedTimer() const { return timerHandle; }
    std::uint32_t GetArmedDelay() const { return armedDelay; }

    // The timer callback: ignored unless `handle` is the armed timer.
    void TimerCallback(std::uintptr_t handle);
    static void seqTimeProc(std::uintptr_t handle, std::uint32_t msg, std::uintptr_t user, std::uintptr_t,
                            std::uintptr_t);

private:
    std::uint32_t Preroll(std::uint32_t ticks, std::uint32_t ms, bool fresh);
    std::uint32_t GetDelay();
    void ProcessEvents(long long ticks);
    const TNoteOnOffEvent* GetNextEvent();
    void CloseMIDIStream(bool notify);
    void UnSetPlayingFlags();
    void Reset();
    bool SetEvent(std::uint32_t delay);
    void KillEvent();
    bool OpenLink();
    bool StartFrom(std::uint32_t d, bool reportTimerFailure);
    void ResetMembers();
    std::int64_t ClockNow();
    void SetError(int code, const char* text);
    std::uint64_t TicksToMs(std::uint64_t ticks) const;
    std::uint64_t MsToTicks(std::uint64_t ms) const;

    std::uint32_t positionTicks = 0;
    std::uint32_t positionMs = 0;
    bool loop = false;
    std::int32_t state = Closed;
    std::int32_t link = -1;
    bool deviceOpen = false;
    std::uint32_t rate = 1000;
    std::uint32_t effectiveRate = 1000;
    std::uint32_t selBeginTicks = 0, selEndTicks = 0;
    std::uint32_t selBeginMs = 0, selEndMs = 0;
    unsigned device = 0;
    std::function<void()> endOfPlay;
    const char* lastErrorText = nullptr;
    std::int32_t lastError = 0;
    std::shared_ptr<TNotes> notes;
    TNoteEvents events;
    std::uintptr_t timerHandle = 0;
    std::uint32_t armedDelay = 0;
    std::uint32_t resolution = 1;
    std::int64_t clockOffset = 0;  // ms: position ms = clock + offset while playing
    const TNoteOnOffEvent* current = nullptr;
    std::int32_t nextIndex = 0;
    unsigned char lastProgram[16];
    bool sounding[16][128] = {};
    std::int32_t speed = 100;
    // The next start plays the events at exactly its position: set by
    // everything but a pause of a playing sequencer.
    bool freshStart = true;
    mutable std::recursive_mutex mutex;
    IPlayTimer* clock = nullptr;
};
