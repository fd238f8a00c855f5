// SPDX-License-Identifier: GPL-3.0-or-later
// The host clock.
#pragma once

#include <cstdint>

namespace pal {

// Monotonic host time in nanoseconds (CLOCK_MONOTONIC); never goes back.
// Any thread.
std::uint64_t hostTimeNanos();

}  // namespace pal
