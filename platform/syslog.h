// SPDX-License-Identifier: GPL-3.0-or-later
// The system log.
#pragma once

#include <string>

namespace pal {

// Formats printf-style and writes one line to the system log (syslog(3),
// facility user, priority notice). Lines longer than 1000 bytes are cut.
// Never fails visibly: without a log daemon the line is dropped. Any thread.
void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a finished text as one line.
void systemLogText(const std::string& text);

}  // namespace pal
