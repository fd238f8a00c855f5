// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary names (hfile.h): the temporary folder as set, the names handed
// out in this process's folder of it (a counter that only grows, a name
// taken only when nothing at all is under it), their claiming by exclusive
// creation, the record of what was handed out so that a file the user chose
// is never deleted as a temporary one, and the shortening of a name part
// that goes into a longer name.
#include "foundation/hfile.h"

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>

#include "foundation/numtext.h"

namespace hfile {
namespace {

hfilename gTempDir;
std::int32_t gTempCounter = 0;

}  // namespace

void setTempDir(const hfilename& dir)
{
    gTempDir = dir;
}

hfilename getTempDir()
{
    return gTempDir;
}

namespace {

// The folder with its links resolved, then the name: one spelling for every
// way of naming the same file in an existing folder.
std::string resolvedLocation(const hfilename& path)
{
    const hfilename name = path.getFullName();
    hfilename dir = path.getDirectory();
    if (dir.empty())
        dir = getCurrentDirectory();
    return hfilename::fromDirAndName(dir.expandAndCanonize(), name).str();
}

std::set<std::string>& handedOutTemporaries()
{
    static std::set<std::string> names;
    return names;
}

}  // namespace

bool isProgramTemporary(const hfilename& path)
{
    if (path.empty())
        return false;
    return handedOutTemporaries().count(resolvedLocation(path)) != 0;
}

std::string boundedNamePart(const std::string& name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    std::size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

hfilename getTemporary(const std::string& prefix, const hfilename& ext)
{
    const hfilename dir = getProcessTempDir();
    for (;;) {
        ++gTempCounter;
        const hfilename name = hfilename::fromNameAndExtension(prefix + inttostr(gTempCounter), ext);
        const hfilename path = hfilename::fromDirAndName(dir, name);
        // A dangling symbolic link does not "exist" for QFile but still
        // occupies the name; anything at all under it makes the name taken.
        struct stat info;
        if (!exists(path) && ::lstat(path.c_str(), &info) != 0) {
            handedOutTemporaries().insert(resolvedLocation(path));
            return path;
        }
    }
}

hfilename createTemporary(const std::string& prefix, const hfilename& ext)
{
    // A name that getTemporary found free may be taken by another process
    // before we create it; a few retries cover that. Any other failure (no
    // such folder, no permission) will not go away by retrying.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const hfilename path = getTemporary(prefix, ext);
        if (createExclusive(path))
            return path;
        if (errno != EEXIST)
            break;
    }
    return hfilename();
}

}  // namespace hfile
