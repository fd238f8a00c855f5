// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fpu.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <cstdint>

namespace pal {

#if defined(__SSE__) || defined(__x86_64__)
namespace {
constexpr unsigned kFlushToZero = 0x8000;    // MXCSR FTZ
constexpr unsigned kDenormalsAreZero = 0x40;  // MXCSR DAZ
}  // namespace

// ORs both bits into MXCSR, so rounding mode and exception masks stay as they were.
void flushDenormalsOnThisThread() { _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero); }

bool denormalsFlushedOnThisThread()
{
    // True only when both FTZ and DAZ are set.
    return (_mm_getcsr() & (kFlushToZero | kDenormalsAreZero)) == (kFlushToZero | kDenormalsAreZero);
}
#elif defined(__aarch64__)
namespace {
constexpr std::uint64_t kFlushToZero = 1ull << 24;  // FPCR FZ
}  // namespace

void flushDenormalsOnThisThread()
{
    std::uint64_t fpcr;
    // Read, modify, write: the other FPCR fields, such as the rounding mode, are kept.
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    asm volatile("msr fpcr, %0" : : "r"(fpcr | kFlushToZero));
}

bool denormalsFlushedOnThisThread()
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & kFlushToZero) != 0;
}
#else
// No known register here, so nothing changes, and the next function reports false.
void flushDenormalsOnThisThread() {}
bool denormalsFlushedOnThisThread() { return false; }
#endif

}  // namespace pal
