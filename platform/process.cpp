// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <cerrno>
#include <sys/resource.h>

namespace pal {

namespace {

constexpr int kBackgroundNiceness = 10;

// The calling process (a child after fork: only async-signal-safe calls)
// to a niceness of at least kBackgroundNiceness. A failure leaves the child
// at the program's priority; it still runs.
void lowerThisProcess()
{
    const int savedErrno = errno;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (!(now == -1 && errno != 0) && now < kBackgroundNiceness)
        setpriority(PRIO_PROCESS, 0, kBackgroundNiceness);
    errno = savedErrno;
}

}  // namespace

void ChildProcess::setupChildProcess()
{
    QProcess::setupChildProcess();
    if (mLowered)
        lowerThisProcess();
}

}  // namespace pal
