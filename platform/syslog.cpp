// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/syslog.h"

#include <cstdarg>
#include <cstdio>
#include <syslog.h>

namespace pal {

void systemLog(const char* format, ...)
{
    // Room for 1000 characters and the terminator; vsnprintf cuts longer text to fit.
    char line[1001] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ::syslog(LOG_USER | LOG_NOTICE, "%s", line);
}

// Passed through a %s format, so percent signs in the text are logged as they are.
void systemLogText(const std::string& text)
{
    ::syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
}

}  // namespace pal
