// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/ruvomidiout.h"

#include "model/notes.h"

#include <algorithm>
#include <stdexcept>

// The program's one playback service; every caller that plays notes goes through this instance.
RuvoMidiOut MidiOut;

RuvoMidiOut::~RuvoMidiOut()
{
    player.Close();
}

std::uint32_t RuvoMidiOut::toTicks(int ms) const
{
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ms, 0)) * player.GetRate() / 1000u;
    // Negative ms counts as 0, the product is formed in 64 bits and the result saturates at
    // 0xFFFFFFFF; e.g. 1500 ms at 22050 ticks per second gives 33075 ticks.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(t, 0xFFFFFFFFu));
}

void RuvoMidiOut::Play(PlayCallback& caller, const TNotes& notes, bool startPaused, int speed, IPlayTimer* clock)
{
    // Open only succeeds on a closed sequencer, so it is closed first; the previous owner's notice
    // then comes with play already stopped.
    player.Close();
    if (owner && owner != &caller && owner->takeOver)
        owner->takeOver();
    // Cleared before opening, so a throw from Open or Play leaves no owner.
    owner = nullptr;
    if (!player.Open(notes, 22050))
        throw std::runtime_error(player.GetLastErrorText());
    player.SetEndOfPlay(caller.endOfPlay);
    player.SetSpeed(speed);
    player.SetPlayTimer(clock);
    const bool ok = startPaused ? player.Pause() : player.Play();
    if (!ok)
        throw std::runtime_error(player.GetLastErrorText());
    // Set only after play or pause succeeded.
    owner = &caller;
}

void RuvoMidiOut::Release(PlayCallback& caller)
{
    player.Close();
    if (owner && owner != &caller && owner->takeOver)
        owner->takeOver();
    owner = nullptr;
}

void RuvoMidiOut::Resume(PlayCallback& caller, IPlayTimer* clock)
{
    // Calls from a caller that is not the owner return without effect.
    if (owner != &caller)
        return;
    player.SetPlayTimer(clock);
    if (!player.Play())
        throw std::runtime_error(player.GetLastErrorText());
}

void RuvoMidiOut::Stop(PlayCallback& caller)
{
    if (owner != &caller)
        return;
    player.Close();
    owner = nullptr;
}

void RuvoMidiOut::Pause(PlayCallback& caller)
{
    if (owner != &caller)
        return;
    if (!player.Pause())
        throw std::runtime_error(player.GetLastErrorText());
}

void RuvoMidiOut::SetDevice(const char* name)
{
    player.SelectDevice(name);
    // Selecting a device clears the last error first, so any text left here comes from this
    // selection.
    const std::string error = player.GetLastErrorText();
    if (!error.empty())
        throw std::runtime_error(error);
}

void RuvoMidiOut::SetMlscPosition(PlayCallback& caller, int ms)
{
    if (owner != &caller)
        return;
    const std::uint32_t t = toTicks(ms);
    // The playing ms are derived back from the ticks at the effective rate, which includes the
    // speed: at 22050 ticks per second and speed 200, 33075 ticks give 33075 * 1000 / 44100 = 750
    // ms; the max keeps the divisor above 0.
    player.SetPosition(t, static_cast<std::uint32_t>(std::uint64_t(t) * 1000u / std::max(player.GetEffectiveRate(), 1u)));
}

void RuvoMidiOut::SetMlscSelectionBegin(PlayCallback& caller, int ms)
{
    if (owner != &caller)
        return;
    const std::uint32_t t = toTicks(ms);
    player.SetSelectionBegin(t, static_cast<std::uint32_t>(std::uint64_t(t) * 1000u / std::max(player.GetEffectiveRate(), 1u)));
}

void RuvoMidiOut::SetMlscSelectionEnd(PlayCallback& caller, int ms)
{
    if (owner != &caller)
        return;
    const std::uint32_t t = toTicks(ms);
    player.SetSelectionEnd(t, static_cast<std::uint32_t>(std::uint64_t(t) * 1000u / std::max(player.GetEffectiveRate(), 1u)));
}
