// SPDX-License-Identifier: GPL-3.0-or-later
// The thread's floating-point mode: denormals flushed on that thread only,
// numbers of normal size unchanged.
#include "platform/fpu.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <thread>

namespace {

// A denormal result, computed at run time.
float halfOfSmallest()
{
    volatile float smallest = FLT_MIN;
    volatile float half = 0.5f;
    return smallest * half;
}

}  // namespace

TEST(Fpu, DenormalsFlushOnTheCallingThreadOnly)
{
    bool before = true, after = false;
    float denormal = 0.0f, flushed = 1.0f, normal = 0.0f;
    std::thread thread([&] {
        before = pal::denormalsFlushedOnThisThread();
        denormal = halfOfSmallest();
        pal::flushDenormalsOnThisThread();
        after = pal::denormalsFlushedOnThisThread();
        flushed = halfOfSmallest();
        volatile float x = 3.0f, y = 1e-20f;
        normal = x * y;
    });
    thread.join();
    EXPECT_FALSE(before);
    EXPECT_GT(denormal, 0.0f);
#if defined(__SSE__) || defined(__x86_64__) || defined(__aarch64__)
    EXPECT_TRUE(after);
    EXPECT_EQ(flushed, 0.0f);
#endif
    EXPECT_EQ(normal, 3.0f * 1e-20f);
    EXPECT_FALSE(pal::denormalsFlushedOnThisThread()) << "other threads keep their mode";
    EXPECT_GT(halfOfSmallest(), 0.0f);
}
