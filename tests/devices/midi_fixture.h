// SPDX-License-Identifier: GPL-3.0-or-later
// What the virtual MIDI backend recorded, for the MIDI output tests.
#pragma once

#include "platform/midi.h"

#include <cstdint>
#include <vector>

namespace ruvo::test {

// The messages sent so far to destination index `dest`, as byte vectors.
inline std::vector<std::vector<std::uint8_t>> sentTo(int dest)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& m : pal::midi::recordedMessages())
        if (m.destination == dest)
            out.push_back(m.bytes);
    return out;
}

}  // namespace ruvo::test
