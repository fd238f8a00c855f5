// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes: their scheduling priority.
#pragma once

#include <cstdint>

namespace pal {

// Lowers the scheduling priority of the running process `pid` (a child the
// program started for work nobody waits for) to a niceness of at least 10,
// so that on a busy or one-core machine it yields to the program's own
// threads and to work the user waits for. Never raises a priority. False
// when the process is gone or cannot be changed; nothing else happens then.
// Any thread.
bool lowerProcessPriority(std::int64_t pid);

}  // namespace pal
