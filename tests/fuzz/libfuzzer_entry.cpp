// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer side of one harness: RUVO_FUZZ_ENTRY names the entry point
// (see harnesses.h). Built only by scripts/fuzz.sh (RUVO_FUZZ=ON, clang).
#include "tests/fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ruvo::fuzz::RUVO_FUZZ_ENTRY(data, size);
}
