// SPDX-License-Identifier: GPL-3.0-or-later
// One-shot and repeating timers on the main run loop, in the shape of the
// multimedia timer calls the MIDI sequencer and the note preview are written
// against.
//
// Every call must be made on the thread of the Qt application object (the
// main thread), which must exist; callbacks run there, one at a time, from
// the event loop (also inside QDialog::exec and QMenu::exec). A timer never
// fires synchronously inside timeSetEvent, even with a delay of 0.
#pragma once

#include <cstddef>
#include <cstdint>

// The callback: (handle of the timer that fired, 0, the user word given to
// timeSetEvent, 0, 0).
typedef void (*LPTIMECALLBACK)(std::uintptr_t timerId, std::uint32_t msg, std::uintptr_t user,
                               std::uintptr_t dw1, std::uintptr_t dw2);

// flags value for a repeating timer; every other value gives a one-shot.
constexpr std::uint32_t TIME_PERIODIC = 1;
constexpr std::uint32_t TIME_ONESHOT = 0;

struct timecaps_tag
{
    std::uint32_t wPeriodMin;  // ms
    std::uint32_t wPeriodMax;  // ms
};

// Arms a timer of `delay` milliseconds (the resolution is ignored) and
// returns its handle: never 0, never reused within the process. 0 when the
// timer cannot be armed (no application object, or not on its thread).
// A one-shot timer's resources are released after it fires; its handle then
// simply names no timer.
std::uintptr_t timeSetEvent(std::uint32_t delay, std::uint32_t resolution, LPTIMECALLBACK callback,
                            std::uintptr_t user, std::uint32_t flags);
// Cancels the timer (its callback does not run again) and releases it; may be
// called from inside the timer's own callback. A handle that names no timer
// (fired one-shot, killed, unknown) is ignored. Always 0.
std::uint32_t timeKillEvent(std::uintptr_t handle);
// Writes {1, 1000}. Always 0.
std::uint32_t timeGetDevCaps(timecaps_tag* caps, std::uint32_t size);

namespace Timers_ns {
// Timer objects alive now (armed or awaiting deferred deletion); for tests.
std::size_t liveTimerObjects();
}  // namespace Timers_ns
