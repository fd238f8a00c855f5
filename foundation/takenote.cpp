// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/takenote.h"

#include "foundation/hfile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace takenote {

hfilename pathOf(const hfilename& take)
{
    return hfilename(take.str() + ".recorded");
}

int create(const hfilename& take)
{
    // Never through a link someone put in the note's place.
    return ::open(pathOf(take).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool put(int fd, const TRecorded& recorded)
{
    if (fd < 0)
        return false;
    // Fixed widths: a later note replaces an earlier one byte for byte.
    char line[64];
    const int length = std::snprintf(line, sizeof line, "recorded %20" PRIu64 " %10u\n", recorded.bytes,
                                     recorded.bytesPerSecond);
    return ::pwrite(fd, line, static_cast<std::size_t>(length), 0) == length;
}

void finish(int fd, const hfilename& take)
{
    if (fd >= 0)
        ::close(fd);
    remove(take);
}

bool read(const hfilename& take, TRecorded& recorded)
{
    const std::string path = pathOf(take).str();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A note is one short line: more is not read.
    char line[64] = {};
    const ssize_t got = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    std::uint64_t bytes = 0;
    unsigned perSecond = 0;
    if (std::sscanf(line, "recorded %" SCNu64 " %u", &bytes, &perSecond) != 2 || perSecond == 0)
        return false;
    recorded.bytes = bytes;
    recorded.bytesPerSecond = perSecond;
    return true;
}

void remove(const hfilename& take)
{
    ::unlink(pathOf(take).c_str());
}

bool isNote(const hfilename& path)
{
    const std::string suffix = ".recorded";
    const std::string& name = path.str();
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
           && hfile::isRecordingName(hfilename(name.substr(0, name.size() - suffix.size())).getFullName());
}

}  // namespace takenote
