// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU time the benchmark programs report.
#pragma once

#include <sys/resource.h>

namespace bench {

// User plus system CPU seconds of this process, all threads, so far.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace bench
