// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filecopy.h"

#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace pal {
namespace {

// Closes a descriptor on every path out of a function.
class Fd
{
public:
    explicit Fd(int fd) : mFd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return mFd; }
    bool valid() const { return mFd >= 0; }
    // Closes now and says whether close() reported success.
    bool reset()
    {
        if (mFd < 0)
            return true;
        const bool ok = ::close(mFd) == 0;
        mFd = -1;
        return ok;
    }

private:
    int mFd;
};

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyData(int to, int from)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

// An attribute the target cannot take for a reason that is no fault of the
// copy: the file system keeps no such attributes, or only a privileged
// process may set them (trusted.*, security.*).
bool skippableXattrError(int error)
{
    return error == ENOTSUP || error == EPERM || error == EACCES;
}

// Extended attributes from one open file to another.
bool copyXattrs(int to, int from)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return skippableXattrError(errno);
    if (size == 0)
        return true;
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    for (ssize_t i = 0; i < size;) {
        const char* name = names.data() + i;
        i += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
        ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0) {
            if (skippableXattrError(errno))
                continue;
            return false;
        }
        std::vector<char> value(static_cast<size_t>(valueSize) + 1);
        valueSize = ::fgetxattr(from, name, value.data(), value.size());
        if (valueSize < 0)
            return false;
        if (::fsetxattr(to, name, value.data(), static_cast<size_t>(valueSize), 0) != 0 &&
            !skippableXattrError(errno))
            return false;
    }
    return true;
}

// Owner, permission bits, attributes and times of `info`/`from` onto `to`.
// The owner comes first: changing it clears set-id bits, which chmod then
// restores. An owner the process may not give is kept as the process's own.
bool copyMetadata(int to, int from, const struct stat& info)
{
    if (::fchown(to, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return false;
    if (::fchmod(to, info.st_mode & 07777) != 0)
        return false;
    if (!copyXattrs(to, from))
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::futimens(to, times) == 0;
}

std::string joinPath(const std::string& dir, const char* name)
{
    return dir == "/" ? dir + name : dir + "/" + name;
}

bool copySymlink(const std::string& destination, const std::string& source)
{
    std::vector<char> target(4096);
    for (;;) {
        const ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    struct stat existing;
    if (::lstat(destination.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return false;
        if (::unlink(destination.c_str()) != 0)
            return false;
    }
    const std::string text(target.begin(), target.end());
    return ::symlink(text.c_str(), destination.c_str()) == 0;
}

bool copyFolder(const std::string& destination, const std::string& source)
{
    Fd from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.valid())
        return false;

    struct stat existing;
    if (::lstat(destination.c_str(), &existing) == 0) {
        if (!S_ISDIR(existing.st_mode))
            return false;
    } else if (::mkdir(destination.c_str(), 0700) != 0) {
        return false;
    }

    DIR* dir = ::fdopendir(::dup(from.get()));
    if (!dir)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string sourcePath = joinPath(source, entry->d_name);
        const std::string destinationPath = joinPath(destination, entry->d_name);
        struct stat child;
        if (::lstat(sourcePath.c_str(), &child) != 0) {
            ok = false;
        } else if (S_ISDIR(child.st_mode)) {
            ok = copyFolder(destinationPath, sourcePath);
        } else if (S_ISREG(child.st_mode)) {
            ok = copyFile(destinationPath, sourcePath);
        } else if (S_ISLNK(child.st_mode)) {
            ok = copySymlink(destinationPath, sourcePath);
        } else {
            // Devices, pipes and sockets are not files to copy.
            ok = false;
        }
    }
    ::closedir(dir);
    if (!ok)
        return false;

    // The folder's own metadata last: its times would change with every
    // entry written into it. They are read after its listing, which may have
    // moved the source's access time: the copy has the times the source has
    // once copied.
    struct stat info;
    if (::fstat(from.get(), &info) != 0)
        return false;
    Fd to(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return to.valid() && copyMetadata(to.get(), from.get(), info);
}

}  // namespace

bool copyFile(const std::string& destinationIn, const std::string& sourceIn)
{
    const std::string source = withoutTrailingSlashes(sourceIn);
    const std::string destination = withoutTrailingSlashes(destinationIn);
    if (source.empty() || destination.empty())
        return false;

    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid())
        return false;
    struct stat info;
    if (::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    std::string temporary = destination + ".copy-XXXXXX";
    Fd to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!to.valid())
        return false;
    const bool ok = copyData(to.get(), from.get()) && copyMetadata(to.get(), from.get(), info) && to.reset() &&
                    ::rename(temporary.c_str(), destination.c_str()) == 0;
    if (!ok) {
        to.reset();
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool copyTree(const std::string& destination, const std::string& source)
{
    const std::string from = withoutTrailingSlashes(source);
    const std::string to = withoutTrailingSlashes(destination);
    if (from.empty() || to.empty())
        return false;
    struct stat info;
    if (::stat(from.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Missing parents of the destination are made as the folder lookups'
    // users make them (mode 0777 less the umask).
    for (size_t slash = to.find('/', 1); slash != std::string::npos; slash = to.find('/', slash + 1)) {
        const std::string parent = to.substr(0, slash);
        if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return copyFolder(to, from);
}

}  // namespace pal
