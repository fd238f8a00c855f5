// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(HostClock, NeverGoesBack)
{
    std::uint64_t last = pal::hostTimeNanos();
    // A thousand back-to-back reads, each of which must be no earlier than the one before; equal
    // readings pass.
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = pal::hostTimeNanos();
        ASSERT_GE(now, last);
        last = now;
    }
}
