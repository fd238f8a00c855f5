// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/types.h>

namespace pal {

bool lowerProcessPriority(std::int64_t pid)
{
    if (pid <= 0)
        return false;
    constexpr int kBackgroundNiceness = 10;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (now == -1 && errno != 0)
        return false;
    if (now >= kBackgroundNiceness)
        return true;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kBackgroundNiceness) == 0;
}

}  // namespace pal
