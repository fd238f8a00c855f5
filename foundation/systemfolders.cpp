// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/systemfolders.h"

#include <fcntl.h>
#include <sys/stat.h>


#include "foundation/hfile.h"
#include "foundation/version.h"
#include "platform/folders.h"

namespace {

// Empty until setInstallationLocation receives a folder that exists.
hfilename gInstallationLocation;

// Seconds from 1 January 1904 to 1 January 1970.
constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;

std::uint32_t toClassicTime(std::int64_t unixSeconds)
{
    // Unix time 0 gives 2082844800. A result below 0 (before 1904) or above UINT32_MAX (past early
    // 2040) gives 0, the same value as a failed read.
    const std::int64_t classic = unixSeconds + kSecondsFrom1904To1970;
    if (classic < 0 || classic > std::int64_t(UINT32_MAX))
        return 0;
    return std::uint32_t(classic);
}

}  // namespace

namespace SystemFolders {

std::string AppFileName()
{
    return pal::executablePath();
}

std::string nativeFindFolder(const std::string& type)
{
    return pal::findFolder(type);
}

hfilename getUserSettingsFolder()
{
    return nativeFindFolder("pref");
}

hfilename getProgramSettingsFolder()
{
    return hfilename::fromDirAndSubDir(getUserSettingsFolder(), Version::ProductFolder);
}

hfilename getSpecificSettingsFolder(const hfilename& name)
{
    return hfilename::fromDirAndSubDir(getProgramSettingsFolder(), name);
}

std::string getProgramBaseFolder()
{
    const std::string folder = pal::programDataFolder(AppFileName());
    // The slash is added only to a found folder, so an unknown executable still gives an empty
    // string.
    return folder.empty() ? folder : folder + "/";
}

hfilename getProgramResourceFolder()
{
    return hfilename::fromDirAndSubDir(getProgramBaseFolder(), "Resources");
}

hfilename getSpecificResourceSettingsFolder(const hfilename& name)
{
    return hfilename::fromDirAndSubDir(getProgramResourceFolder(), name);
}

hfilename getTempFolder()
{
    return nativeFindFolder("temp");
}

hfilename getSystemFolder()
{
    return nativeFindFolder("macs");
}

hfilename getDocumentsFolder()
{
    return nativeFindFolder("cusr");
}

void setInstallationLocation(const hfilename& folder)
{
    // A folder that does not exist leaves the earlier value in place.
    if (hfile::dirExists(folder))
        gInstallationLocation = folder;
}

hfilename getInstallationLocation()
{
    return gInstallationLocation;
}

void showHelpFile(const std::string&)
{
}

}  // namespace SystemFolders

std::string nativeFindFolder(const std::string& type)
{
    return SystemFolders::nativeFindFolder(type);
}

hfilename getUserPreferencesFolder()
{
    return SystemFolders::getUserSettingsFolder();
}

std::uint32_t pGetCreateFileValue(const hfilename& path)
{
    struct statx info;
    // With flags 0 a symbolic link is followed. A file system that keeps no birth time leaves
    // STATX_BTIME out of stx_mask, and then the result is 0, the same as for an unreadable path.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return 0;
    return toClassicTime(info.stx_btime.tv_sec);
}

std::uint32_t pGetModifyFileValue(const hfilename& path)
{
    struct stat info;
    // stat follows links, and only whole seconds of the modification time are used.
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return toClassicTime(info.st_mtime);
}
