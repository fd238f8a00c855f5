// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/notepreview.h"

#include "devices/midiout.h"
#include "devices/timers.h"
#include "foundation/winmac.h"
#include "model/notes.h"
#include "model/options.h"

#include <stdexcept>

namespace {

constexpr std::uint8_t kMarker = 0x4D;  // key and channel of a close marker
constexpr std::uint32_t kCloseDelay = 300;  // ms after a note's end

}  // namespace

// The resolution read here is passed to every timer this stream sets.
TNoteMIDIStream::TNoteMIDIStream()
    : resolution(static_cast<std::uint32_t>(WinMac_ns::getTimeResolution()))
{
}

TNoteMIDIStream::~TNoteMIDIStream()
{
    // Pending timers are killed and their notes stopped before the link closes.
    MidiOutClose();
}

std::uint32_t TNoteMIDIStream::TicksToTimeMillisecs(std::uint64_t samples)
{
    // Example: 44100 gives 2000 ms. The clamp keeps ms + kCloseDelay within 32 bits when the close
    // marker is set.
    const std::uint64_t ms = samples * 1000u / 22050u;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, 0xFFFFFFFFu - kCloseDelay));
}

std::uintptr_t TNoteMIDIStream::SetEvent(std::uint32_t delayMs)
{
    // A one-shot timer. The object's address travels as user data and comes back through
    // seqTimeProc.
    return timeSetEvent(delayMs, resolution, &TNoteMIDIStream::seqTimeProc, reinterpret_cast<std::uintptr_t>(this),
                        TIME_ONESHOT);
}

TNoteMIDIStream& TNoteMIDIStream::operator<<(const TSimpleNote& note)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The exception carries the text of the status the failed open stored.
    if (!MidiOutOpen())
        throw std::runtime_error(NMidiOut::result2string(openStatus));
    const long long d = note.GetDuration();
    // A negative duration counts as 0, so the stop timer fires at once.
    const std::uint32_t ms = TicksToTimeMillisecs(static_cast<std::uint64_t>(d > 0 ? d : 0));
    // The note sounds only when its stop timer exists, so no note plays without a scheduled
    // note-off.
    if (const std::uintptr_t h = SetEvent(ms)) {
        PlayNote(note);
        pending[h] = MIDINoteAttrib{note.key, note.channel, false};
    }
    if (const std::uintptr_t h = SetEvent(ms + kCloseDelay))
        pending[h] = MIDINoteAttrib{kMarker, kMarker, true};
    return *this;
}

bool TNoteMIDIStream::PlayNote(const TSimpleNote& note)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!MidiOutOpen())
        return false;
    if (!note.isAudible() || note.channel < 1 || note.channel > 16)
        return false;
    const std::uint32_t ch = note.channel - 1u;
    // The program is recorded even when it is 128 or more and so is not sent.
    lastProgram[ch] = note.program;
    // A program of 128 or more is no program; its byte would not be a valid
    // data byte.
    if (note.program < 128)
        NMidiOut::ShortMsg(link, 0xC0u | ch | (std::uint32_t(note.program) << 8));
    // The key is shifted by 24 and wrapped to 7 bits. Example: key 36 gives note 60.
    const std::uint32_t key = (note.key + 24u) & 0x7Fu;
    const std::uint32_t velocity = note.GetMidiVelocity();
    // True only when the note-on send returned 0. The program change's result is not checked.
    return NMidiOut::ShortMsg(link, 0x90u | ch | (key << 8) | (velocity << 16)) == 0;
}

void TNoteMIDIStream::StopNote(const TSimpleNote& note)
{
    StopNote(MIDINoteAttrib{note.key, note.channel, false});
}

void TNoteMIDIStream::StopNote(const MIDINoteAttrib& note)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Unlike PlayNote, a closed stream is not reopened just to stop a note.
    if (!open || note.channel < 1 || note.channel > 16)
        return;
    NMidiOut::ShortMsg(link, 0x80u | (note.channel - 1u) | (((note.key + 24u) & 0x7Fu) << 8));
}

bool TNoteMIDIStream::MidiOutOpen()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (open)
        return true;
    // The device is looked up by name at each open. An unknown name gives device 0, the
    // synthesiser.
    device = NMidiOut::NameToDevice(Data::Options.midiOutputDevice);
    int l = 0;
    openStatus = NMidiOut::Open(l, device);
    // openStatus is kept for operator<<'s exception text.
    if (openStatus != 0) {
        link = 0;
        return false;
    }
    link = l;
    open = true;
    return true;
}

void TNoteMIDIStream::FreeEvents()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Pending entries are copied and then cleared, so a callback arriving meanwhile finds no entry
    // and returns.
    const auto entries = pending;
    pending.clear();
    for (const auto& [handle, attrib] : entries) {
        timeKillEvent(handle);
        if (!attrib.closeMarker)
            StopNote(attrib);
    }
}

void TNoteMIDIStream::MidiOutClose()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!open)
        return;
    FreeEvents();
    NMidiOut::Close(link);
    open = false;
    link = 0;
}

void TNoteMIDIStream::Stop()
{
    MidiOutClose();
}

void TNoteMIDIStream::TimerCallback(std::uintptr_t handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto it = pending.find(handle);
    if (it == pending.end())
        return;
    timeKillEvent(handle);
    const MIDINoteAttrib attrib = it->second;
    pending.erase(it);
    // A marker closes the link only when no timer is left. Notes added later keep it open until
    // their own marker.
    if (attrib.closeMarker) {
        if (pending.empty())
            MidiOutClose();
    } else {
        StopNote(attrib);
    }
}

void TNoteMIDIStream::seqTimeProc(std::uintptr_t handle, std::uint32_t, std::uintptr_t user, std::uintptr_t,
                                  std::uintptr_t)
{
    // A zero user value is ignored.
    if (user)
        reinterpret_cast<TNoteMIDIStream*>(user)->TimerCallback(handle);
}
