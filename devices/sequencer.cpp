// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/sequencer.h"

#include "devices/midiout.h"
#include "devices/timers.h"
#include "foundation/translation.h"
#include "foundation/winmac.h"
#include "model/notes.h"
#include "model/options.h"

#include <algorithm>
#include <cstring>

namespace {

// Looked up when used.
const TDeferredText InvalidSequencerState([] { return LLL("Invalid sequencer state.", 10249); });
// Error text for a timer that cannot be armed; set only by Play's start, while timer ticks and
// position changes end play without it.
const char* const CantSetTimer = "Can't set timer event.";

// Status for a call made in the wrong state, and for a timer that cannot be armed.
constexpr int kInvalidState = -10830;
// Cap on any armed delay; a longer wait is not lost, since each timer tick recomputes the delay
// from the clock and arms again.
constexpr std::uint32_t kMaxDelay = 999999;  // ms

std::uint32_t clamp32(std::uint64_t v)
{
    // Saturates at the 32-bit maximum instead of wrapping.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

}  // namespace

// --- TLatencyTimeManager ---------------------------------------------------------

void TLatencyTimeManager::initLatency()
{
    // At most one lead is nonzero: MIDI 120 and wave 50 give midiLead 70; MIDI 30 and wave 80 give
    // audioLead 50.
    const std::int32_t d = Data::Options.midiLatency - Data::Options.waveLatency;
    if (d > 0) {
        midiLead = d;
        audioLead = 0;
    } else {
        midiLead = 0;
        audioLead = -d;
    }
}

std::int64_t TLatencyTimeManager::GetStartTime()
{
    // The latencies are read again at every start, so a change in the options takes effect from
    // the next start.
    initLatency();
    startTime = GetNativeTime();
    return startTime;
}

std::int64_t TLatencyTimeManager::GetTime()
{
    const std::int64_t n = GetNativeTime();
    if (midiLead)
        return n + midiLead;
    // For the first audioLead ms after the start the clock holds at the start time, then lags:
    // start 1000, audioLead 50, native 1030 gives 1000, native 1080 gives 1030.
    if (startTime + audioLead > n)
        return startTime;
    return n - audioLead;
}

// --- TNotesPlayer ------------------------------------------------------------------

TNotesPlayer::TNotesPlayer()
{
    // 0xFF is no program (only programs below 128 are sent), so each channel's first note sends
    // its program change.
    std::memset(lastProgram, 0xFF, sizeof lastProgram);
}

TNotesPlayer::~TNotesPlayer()
{
    Close();
}

std::uint64_t TNotesPlayer::TicksToMs(std::uint64_t ticks) const
{
    // The divisor is kept at 1 or more.
    return ticks * 1000u / std::max<std::uint32_t>(effectiveRate, 1);
}

std::uint64_t TNotesPlayer::MsToTicks(std::uint64_t ms) const
{
    return ms * effectiveRate / 1000u;
}

void TNotesPlayer::SetError(int code, const char* text)
{
    lastError = code;
    lastErrorText = text;
}

std::int64_t TNotesPlayer::ClockNow()
{
    // Without an external clock, the system clock.
    return clock ? clock->GetTime() : WinMac_ns::getTime();
}

bool TNotesPlayer::Open(const TNotes& source, std::uint32_t r)
{
    // The player plays from its own copy held through a shared pointer, so later edits of the
    // source do not reach the events.
    auto copy = std::make_shared<TNotes>();
    copy->CopyFrom(source);
    return Open(copy, r);
}

bool TNotesPlayer::Open(const std::shared_ptr<TNotes>& n, std::uint32_t r)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Only a closed player opens; a stopped or playing one must be closed first.
    if (state != Closed) {
        SetError(kInvalidState, InvalidSequencerState);
        return false;
    }
    notes = n;
    events.clear();
    if (notes)
        events.decomposeFromNotes(*notes);
    rate = r;
    // The speed persists from earlier SetSpeed calls: rate 22050 at speed 150 gives 33075.
    effectiveRate = std::max<std::uint32_t>(clamp32(std::uint64_t(r) * std::uint64_t(speed) / 100u), 1);
    selBeginTicks = 0;
    selBeginMs = 0;
    // The selection ends at the document's end time; a negative end counts as 0.
    selEndTicks = notes ? clamp32(static_cast<std::uint64_t>(std::max(0LL, notes->GetEndTime()))) : 0;
    selEndMs = clamp32(TicksToMs(selEndTicks));
    positionTicks = 0;
    positionMs = 0;
    current = nullptr;
    nextIndex = 0;
    // The first Play includes the events at position 0.
    freshStart = true;
    state = Stopped;
    SetError(0, nullptr);
    return true;
}

const TNoteOnOffEvent* TNotesPlayer::GetNextEvent()
{
    // Advances past the returned event; null once every event is taken.
    if (nextIndex >= 0 && static_cast<std::size_t>(nextIndex) < events.size())
        return &events[static_cast<std::size_t>(nextIndex++)];
    return nullptr;
}

std::uint32_t TNotesPlayer::Preroll(std::uint32_t ticks, std::uint32_t ms, bool fresh)
{
    const long long end = notes ? std::max(0LL, notes->GetEndTime()) : 0;
    // Start ticks and ms are clamped to the document's end.
    if (ticks > static_cast<unsigned long long>(end))
        ticks = static_cast<std::uint32_t>(end);
    const std::uint64_t endMs = TicksToMs(static_cast<std::uint64_t>(end));
    if (ms > endMs)
        ms = static_cast<std::uint32_t>(endMs);
    // A fresh start takes the events at exactly `ticks` (the first at or
    // after it); a resume only those after it, which were not played yet.
    const int index = fresh ? events.getEventIndexAtTime(static_cast<long long>(ticks) - 1)
                            : events.getEventIndexAtTime(ticks);
    // A negative index is taken as 0.
    nextIndex = std::max(index, 0);
    // Each channel's first note after a start sends its program again.
    std::memset(lastProgram, 0xFF, sizeof lastProgram);
    positionTicks = ticks;
    positionMs = ms;
    const std::int64_t start = clock ? clock->GetStartTime() : WinMac_ns::getTime();
    // Maps the clock to the position: position ms = clock + offset. Starting at 2000 ms with clock
    // 50000 gives -48000, so clock 50500 reads 2500 ms.
    clockOffset = static_cast<std::int64_t>(ms) - start;
    current = GetNextEvent();
    return GetDelay();
}

std::uint32_t TNotesPlayer::GetDelay()
{
    // No event left, or the next lies beyond the selection end: 0, which ends play or restarts a
    // loop.
    if (!current || current->time > static_cast<long long>(selEndTicks))
        return 0;
    std::int64_t now = 0;
    std::int64_t e = 0;
    // Sends every event that is already due, reading the clock again each round because sending
    // takes time, until the next event lies ahead.
    for (;;) {
        now = ClockNow() + clockOffset;
        e = static_cast<std::int64_t>(TicksToMs(static_cast<std::uint64_t>(std::max(0LL, current->time))));
        if (now < e)
            break;
        ProcessEvents(current->time);
        if (!current)
            return 0;
    }
    const std::uint64_t nowMs = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0));
    positionMs = clamp32(nowMs);
    positionTicks = clamp32(MsToTicks(nowMs));
    // Signed 64-bit, to compare with a clock position that may be negative.
    const std::int64_t s = selEndMs;
    // At or past the selection end play ends, so the notes sounding there
    // stop with it.
    if (now >= s)
        return 0;
    // Waits for whichever comes first; with now 1000, next event at 1250 and end at 1100 the delay
    // is 100, and the tick at 1100 returns 0.
    if (s < e)
        return static_cast<std::uint32_t>(std::min<std::int64_t>(s - now, 0xFFFFFFFF));
    return static_cast<std::uint32_t>(std::min<std::int64_t>(e - now, 0xFFFFFFFF));
}

void TNotesPlayer::ProcessEvents(long long ticks)
{
    while (current && current->time <= ticks) {
        TSimpleNote* note = current->note;
        const bool on = current->on;
        current = GetNextEvent();
        if (!note)
            continue;
        const std::uint64_t flags = note->flags;
        // Events of notes whose flags fail these tests send nothing.
        if (flags < 0x80000000u || (flags & 0x18000000u))
            continue;
        if (note->channel < 1 || note->channel > 16)
            continue;
        // MIDI channels are numbered 0..15 in the status byte.
        const std::uint32_t ch = note->channel - 1u;
        // The stored key is 24 below the MIDI note: key 36 sends note 60; 7 bits are kept.
        const std::uint32_t key = (note->key + 24u) & 0x7Fu;
        if (on) {
            // Marks the note as sounding; cleared by its off event and by UnSetPlayingFlags.
            note->flags |= 0x20000000u;
            // A program change goes out only for a program below 128 that differs from the last
            // one sent on the channel.
            if (note->program < 128 && note->program != lastProgram[ch]) {
                NMidiOut::ShortMsg(link, 0xC0u | ch | (std::uint32_t(note->program) << 8));
                lastProgram[ch] = note->program;
            }
            const std::uint32_t velocity = note->GetMidiVelocity() & 0x7Fu;
            // Short message layout: status and channel in the low byte, key in bits 8..15,
            // velocity in 16..23.
            NMidiOut::ShortMsg(link, 0x90u | ch | (key << 8) | (velocity << 16));
            // Lets CloseMIDIStream end every note still on.
            sounding[ch][key] = true;
        } else {
            note->flags &= ~std::uint64_t(0x20000000u);
            NMidiOut::ShortMsg(link, 0x80u | ch | (key << 8));
            sounding[ch][key] = false;
        }
    }
}

bool TNotesPlayer::SetEvent(std::uint32_t delay)
{
    // Armed with the resolution read at the last Play or Pause.
    armedDelay = std::min(delay, kMaxDelay);
    // The player's address travels as the user value so seqTimeProc can find it; the handle is
    // kept so callbacks of other timers are ignored.
    timerHandle = timeSetEvent(armedDelay, resolution, &TNotesPlayer::seqTimeProc,
                               reinterpret_cast<std::uintptr_t>(this), TIME_ONESHOT);
    return timerHandle != 0;
}

void TNotesPlayer::KillEvent()
{
    // A zero handle means nothing is armed.
    if (timerHandle)
        timeKillEvent(timerHandle);
    timerHandle = 0;
}

void TNotesPlayer::UnSetPlayingFlags()
{
    // Nothing to unmark without notes, a current event and an event already taken.
    if (!notes || !current || nextIndex < 1 || static_cast<std::size_t>(nextIndex) > events.size())
        return;
    // The time of the last event taken; the notes playing at that instant lose their sounding flag
    // once the output has been reset.
    const long long t = events[static_cast<std::size_t>(nextIndex - 1)].time;
    TNoteArray playing;
    notes->GetPlayingNotesInSegment(playing, t, t);
    for (TNote* n : playing)
        n->flags &= ~std::uint64_t(0x20000000u);
}

void TNotesPlayer::Reset()
{
    NMidiOut::Reset(link);
    UnSetPlayingFlags();
}

void TNotesPlayer::CloseMIDIStream(bool notify)
{
    // Every note marked sounding gets its note-off before the link is reset and closed.
    for (std::uint32_t note = 0; note < 128; ++note)
        for (std::uint32_t ch = 0; ch < 16; ++ch)
            if (sounding[ch][note]) {
                NMidiOut::ShortMsg(link, 0x80u | ch | (note << 8));
                sounding[ch][note] = false;
            }
    if (deviceOpen) {
        Reset();
        NMidiOut::Close(link);
        deviceOpen = false;
        // -1 marks no link.
        link = -1;
    }
    // Ends in stopped even from paused, and the next Play starts exactly at its position.
    state = Stopped;
    freshStart = true;
    // Only a natural end or a timer failure notifies; Stop passes false.
    if (notify && endOfPlay)
        endOfPlay();
}

bool TNotesPlayer::OpenLink()
{
    int l = -1;
    // The open's status becomes the last error, so success clears it.
    const int s = NMidiOut::Open(l, device);
    SetError(s, nullptr);
    if (s != 0) {
        // A failed open also drops any armed timer.
        KillEvent();
        link = -1;
        return false;
    }
    link = l;
    deviceOpen = true;
    return true;
}

// Steps after the preroll of Play and SetPosition, and on every timer tick:
// arm the next timer, or restart a loop, or end.
bool TNotesPlayer::StartFrom(std::uint32_t d, bool reportTimerFailure)
{
    // 0 means nothing left before the selection end.
    if (d == 0) {
        if (!loop) {
            CloseMIDIStream(true);
            return true;
        }
        Reset();
        // A loop restarts at the selection begin with at least 1 ms, so a selection with nothing
        // to wait for keeps looping instead of ending.
        d = std::max<std::uint32_t>(Preroll(selBeginTicks, clamp32(TicksToMs(selBeginTicks)), true), 1);
    }
    // Playing is set before arming, since TimerCallback ignores any other state.
    state = Playing;
    // A timer that cannot be armed ends play with the end-of-play notice; the error text is set
    // only when asked.
    if (!SetEvent(d)) {
        if (reportTimerFailure)
            SetError(kInvalidState, CantSetTimer);
        CloseMIDIStream(true);
        return false;
    }
    return true;
}

bool TNotesPlayer::Play()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetError(0, nullptr);
    // Only from stopped or paused.
    if (state != Stopped && state != Paused) {
        SetError(kInvalidState, InvalidSequencerState);
        return false;
    }
    // The timer resolution is read again at every start.
    resolution = static_cast<std::uint32_t>(WinMac_ns::getTimeResolution());
    // A paused player keeps its link; a stopped one opens it here.
    if (!deviceOpen && !OpenLink())
        return false;
    const std::uint64_t beginMs = TicksToMs(selBeginTicks);
    const std::uint64_t endMs = TicksToMs(selEndTicks);
    bool fresh = freshStart;
    // A position outside the selection restarts fresh at its begin: with selection 1000..5000
    // ticks, a position left at 5000 by the end of play starts again at 1000.
    if (positionTicks < selBeginTicks || positionMs < beginMs || positionTicks >= selEndTicks
        || positionMs >= endMs) {
        positionTicks = selBeginTicks;
        positionMs = clamp32(beginMs);
        fresh = true;
    }
    const std::uint32_t d = Preroll(positionTicks, positionMs, fresh);
    return StartFrom(d, true);
}

bool TNotesPlayer::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetError(0, nullptr);
    // Only from playing or stopped; pausing a paused player is refused.
    if (state != Playing && state != Stopped) {
        SetError(kInvalidState, InvalidSequencerState);
        return false;
    }
    resolution = static_cast<std::uint32_t>(WinMac_ns::getTimeResolution());
    // The position stays where the last timer tick left it.
    if (deviceOpen && state == Playing) {
        KillEvent();
        Reset();
        freshStart = false;  // the events up to the position have been played
    }
    if (!deviceOpen) {
        if (!OpenLink())
            return false;
        if (state == Playing)
            KillEvent();
    }
    state = Paused;
    return true;
}

void TNotesPlayer::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetError(0, nullptr);
    // Does nothing but clear the error unless playing or paused.
    if (state != Playing && state != Paused)
        return;
    KillEvent();
    // No end-of-play notice for an explicit stop.
    CloseMIDIStream(false);
}

void TNotesPlayer::ResetMembers()
{
    state = Closed;
    positionTicks = positionMs = 0;
    selBeginTicks = selEndTicks = selBeginMs = selEndMs = 0;
    rate = 1000;
    // The 1000 rate of a closed player times the surviving speed: speed 150 gives 1500.
    effectiveRate = std::max<std::uint32_t>(clamp32(10u * static_cast<std::uint64_t>(speed)), 1);
    current = nullptr;
    nextIndex = 0;
    clock = nullptr;
    freshStart = true;
    std::memset(sounding, 0, sizeof sounding);
}

void TNotesPlayer::Close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Sounding notes end and the link closes before the notes are released.
    Stop();
    // Closing a closed player changes nothing more.
    if (state == Closed)
        return;
    notes.reset();
    events.clear();
    ResetMembers();
}

void TNotesPlayer::SetPosition(std::uint32_t ticks, std::uint32_t ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Not playing: the position is only stored and the next Play starts there fresh, unless it
    // lies outside the selection.
    if (state != Playing) {
        positionTicks = ticks;
        positionMs = ms;
        freshStart = true;
        return;
    }
    // Playing: silences, drops the timer and restarts from the new position; a timer failure ends
    // play without error text.
    Reset();
    KillEvent();
    const std::uint32_t d = Preroll(ticks, ms, true);
    StartFrom(d, false);
}

void TNotesPlayer::SetSelectionBegin(std::uint32_t ticks, std::uint32_t ms)
{
    // Stored in any state; only while playing does a position before the new begin jump to it.
    selBeginTicks = ticks;
    selBeginMs = ms;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (state != Playing)
        return;
    GetPosition();
    // Jumps to the begin when play is before it, with ms derived from the ticks at the effective
    // rate.
    if (positionMs < ms)
        SetPosition(ticks, clamp32(TicksToMs(ticks)));
}

void TNotesPlayer::SetSelectionEnd(std::uint32_t ticks, std::uint32_t ms)
{
    selEndTicks = ticks;
    selEndMs = ms;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (state != Playing)
        return;
    GetPosition();
    // With loop set, an end moved before the position sends play back to the selection begin;
    // without it the next timer tick finds the end passed and ends play.
    if (ms < positionMs && loop)
        SetPosition(selBeginTicks, clamp32(TicksToMs(selBeginTicks)));
}

void TNotesPlayer::SetSpeed(int percent)
{
    // A refused speed leaves every value as it was.
    if (percent <= 0)
        return;  // refused: a speed must be positive
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The position is refreshed first, so the speed change keeps the place in the notes.
    if (state == Playing)
        GetPosition();
    const std::uint32_t p = positionTicks;
    speed = percent;
    effectiveRate = std::max<std::uint32_t>(
        clamp32(static_cast<std::uint64_t>(percent) * (state == Closed ? 1000u : rate) / 100u), 1);
    // Selection ms are recomputed at the new speed: an end of 44100 ticks at 22050 is 2000 ms at
    // speed 100 and 1000 ms at speed 200.
    selBeginMs = clamp32(TicksToMs(selBeginTicks));
    selEndMs = clamp32(TicksToMs(selEndTicks));
    // The same place in the notes: not a position change for a paused
    // sequencer's resume.
    const bool fresh = freshStart;
    // Playing: restarts at the same tick with a new clock offset; otherwise only stores, which
    // sets freshStart, restored below.
    SetPosition(p, clamp32(TicksToMs(p)));
    if (state != Playing)
        freshStart = fresh;
}

void TNotesPlayer::GetPosition()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (state != Playing)
        return;
    // A clock position below 0 counts as 0.
    const std::int64_t now = std::max<std::int64_t>(ClockNow() + clockOffset, 0);
    positionMs = clamp32(static_cast<std::uint64_t>(now));
    positionTicks = clamp32(MsToTicks(static_cast<std::uint64_t>(now)));
}

bool TNotesPlayer::SelectDevice(unsigned number)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetError(0, nullptr);
    // A number at or beyond the device count is refused and the device stays.
    if (number >= NMidiOut::GetDeviceCount())
        return false;
    if (number == device)
        return true;
    // While active, Stop closes the old link (keeping the position) and Play or Pause opens the
    // new device; the resumed play starts fresh.
    if (state == Playing || state == Paused) {
        const std::int32_t was = state;
        Stop();
        device = number;
        if (was == Playing)
            Play();
        else
            Pause();
    } else {
        device = number;
    }
    return true;
}

bool TNotesPlayer::SelectDevice(const char* name)
{
    // A null name is looked up as an empty one.
    return SelectDevice(NMidiOut::NameToDevice(name ? name : ""));
}

int TNotesPlayer::GetLastError() const
{
    // One open status is reported as another when exactly one device exists.
    if (lastError == -10834 && NMidiOut::GetDeviceCount() == 1)
        return -10837;
    return lastError;
}

std::string TNotesPlayer::GetLastErrorText() const
{
    // Stored text comes first; with neither text nor code the result is empty.
    if (lastErrorText)
        return lastErrorText;
    const int code = GetLastError();
    return code ? MIDIUtil::getErrorText(code) : std::string();
}

std::uint32_t TNotesPlayer::GetTickLength() const
{
    return notes ? clamp32(static_cast<std::uint64_t>(std::max(0LL, notes->GetEndTime()))) : 0;
}

void TNotesPlayer::SetEndOfPlay(std::function<void()> f)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    endOfPlay = std::move(f);
}

void TNotesPlayer::SetPlayTimer(IPlayTimer* c)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    clock = c;
}

void TNotesPlayer::SetLoop(bool l)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    loop = l;
}

void TNotesPlayer::TimerCallback(std::uintptr_t handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Zero or an unarmed handle is a killed or replaced timer.
    if (handle == 0 || handle != timerHandle)
        return;  // a stale timer
    timerHandle = 0;  // fired one-shots release themselves
    if (state != Playing)
        return;
    // Sends the events now due, then re-arms, restarts a loop or ends.
    StartFrom(GetDelay(), false);
}

void TNotesPlayer::seqTimeProc(std::uintptr_t handle, std::uint32_t, std::uintptr_t user, std::uintptr_t,
                               std::uintptr_t)
{
    // The user value carries the player passed at arming; zero is ignored.
    if (user)
        reinterpret_cast<TNotesPlayer*>(user)->TimerCallback(handle);
}
