// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pal {

std::string withoutTrailingSlashes(std::string path)
{
    // "/a//" becomes "/a" and "///" becomes "/". An empty path stays empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

namespace {

std::string envPath(const char* name)
{
    const char* value = std::getenv(name);
    // Only an absolute value counts. An unset or relative variable gives an empty string.
    if (!value || value[0] != '/')
        return std::string();
    return withoutTrailingSlashes(value);
}

std::string homeFolder()
{
    std::string home = envPath("HOME");
    if (!home.empty())
        return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // On success getpwuid_r can still leave `found` null when the user has no entry. A home that
    // is missing or not absolute gives an empty string.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return withoutTrailingSlashes(found->pw_dir);
    return std::string();
}

// mkdir -p; new folders get `mode`. True when `path` is a folder afterwards.
bool makeFolders(const std::string& path, mode_t mode)
{
    struct stat info;
    // An existing path counts only if it is a folder; a file there gives false.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = path.rfind('/');
    // Parents are made first, recursively. `slash > 0` stops before the root, which is never made.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), mode))
        return false;
    // EEXIST covers a folder made by someone else between the stat and the mkdir. The second stat
    // confirms it really is a folder.
    if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return false;
}

// A folder only this user can reach: a real folder (not a link), ours, with
// no permissions for group or others.
bool isPrivateFolder(const std::string& path)
{
    struct stat info;
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// ruvo-<uid> in `base`, made private when it is new; empty when it cannot
// be made or exists in a form we must not use.
std::string namedTempFolder(const std::string& base)
{
    const std::string path = base + "/ruvo-" + std::to_string(::geteuid());
    // An existing entry of that name is used only if it passes isPrivateFolder.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(path) ? path : std::string();
}

// Guards the cache below, which is shared by all threads.
std::mutex gFallbackMutex;
// The base the cached fallback was made in, and that fallback folder.
std::string gFallbackBase, gFallbackTemp;

// A fresh private folder in `base`, made once per process and base when the
// named one is unusable (someone else's, a link, or open to others).
std::string fallbackTempFolder(const std::string& base)
{
    std::lock_guard<std::mutex> lock(gFallbackMutex);
    // The cache is reused only for the same base, and only if the folder is still private.
    // Otherwise a new one is made.
    if (gFallbackBase == base && !gFallbackTemp.empty() && isPrivateFolder(gFallbackTemp))
        return gFallbackTemp;
    std::string templ = base + "/ruvo-" + std::to_string(::geteuid()) + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and makes the folder with mode 0700. On failure the
    // cache stays as it was.
    if (!::mkdtemp(templ.data()))
        return std::string();
    gFallbackBase = base;
    gFallbackTemp = templ;
    return gFallbackTemp;
}

std::string tempFolder()
{
    std::vector<std::string> bases;
    const std::string tmpdir = envPath("TMPDIR");
    if (!tmpdir.empty())
        bases.push_back(tmpdir);
    // /tmp is tried after $TMPDIR, but only once when $TMPDIR is /tmp itself.
    if (tmpdir != "/tmp")
        bases.push_back("/tmp");
    for (const std::string& base : bases) {
        struct stat info;
        // A base that is missing or not a folder is skipped.
        if (::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        std::string path = namedTempFolder(base);
        if (path.empty())
            path = fallbackTempFolder(base);
        if (!path.empty())
            return path;
    }
    return std::string();
}

std::string configFolder()
{
    std::string path = envPath("XDG_CONFIG_HOME");
    if (path.empty()) {
        const std::string home = homeFolder();
        if (home.empty())
            return std::string();
        // A home of "/" gives "/.config", not "//.config".
        path = (home == "/" ? std::string() : home) + "/.config";
    }
    return makeFolders(path, 0700) ? path : std::string();
}

}  // namespace

bool isSafeFolder(const std::string& path)
{
    const std::string folder = withoutTrailingSlashes(path);
    struct stat info;
    // Unlike isPrivateFolder, only group and other write bits (022) are refused, so read access
    // for others is allowed.
    return !folder.empty() && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

std::string findFolder(const std::string& kind)
{
    // Unknown kinds fall through to an empty string.
    if (kind == "pref")
        return configFolder();
    if (kind == "temp")
        return tempFolder();
    if (kind == "macs")
        return "/usr/share";
    if (kind == "cusr")
        return homeFolder();
    return std::string();
}

std::string executablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink does not add a terminating zero. A result filling the whole buffer may be cut
        // short, so the buffer is doubled and the call retried.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string programDataFolder(const std::string& executable)
{
    if (executable.empty())
        return std::string();
    const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
    // For example, /usr/bin/ruvo gives /usr/bin, then /usr/bin/../share/ruvo, which normalises to
    // /usr/share/ruvo.
    return withoutTrailingSlashes((folder / ".." / "share" / "ruvo").lexically_normal().string());
}

}  // namespace pal
