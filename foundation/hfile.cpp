// SPDX-License-Identifier: GPL-3.0-or-later
// The file helpers of the file layer (hfile.h): existence, size and removal
// of files, folders, C and stream files (plain, regular-only, this user's
// own without links, exclusively created), folder listings and the current
// folder. The other jobs of the layer have files of their own: the process
// folders of the temporary folder (processfolders.cpp), the takes that ended
// processes left (lefttakes.cpp), temporary names (tempnames.cpp) and the
// replacing writer (replacingfile.cpp).
#include "foundation/hfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStringList>

#include "foundation/hfileinternal.h"

namespace hfile {
namespace detail {

bool isDigits(const std::string& s, size_t from)
{
    if (from >= s.size())
        return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

std::string withSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

}  // namespace detail

namespace {

// Exclusive creation of a new regular file owned by us, readable and
// writable by us only; -1 on failure (errno set).
int openExclusive(const hfilename& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

// The name's bytes go to the system as they are: a name in another encoding
// than UTF-8 (which no QString holds) is still found.
bool exists(const hfilename& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool remove(const hfilename& path)
{
    return std::remove(path.c_str()) == 0;
}

TFileIdentity identifyFile(const hfilename& path)
{
    TFileIdentity identity;
    struct stat status {};
    if (!path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        identity.regular = true;
        identity.device = static_cast<std::uint64_t>(status.st_dev);
        identity.inode = static_cast<std::uint64_t>(status.st_ino);
    }
    return identity;
}

bool removeWrittenFile(const hfilename& path, const TFileIdentity& written)
{
    if (!written.regular || path.empty())
        return false;
    // The name the file has in its own folder, every link on the way
    // followed: that name goes, the links stay.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    const std::string resolved(real);
    std::free(real);
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::uint64_t>(status.st_dev) != written.device
        || static_cast<std::uint64_t>(status.st_ino) != written.inode)
        return false;
    return ::unlink(resolved.c_str()) == 0;
}

std::int64_t getSize(const hfilename& path)
{
    if (path.empty())
        return -1;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
}

bool dirExists(const hfilename& path)
{
    // An empty path is the current folder.
    struct stat status {};
    return ::stat(path.empty() ? "." : path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool makePath(const hfilename& path)
{
    return QDir().mkpath(path.toQString());
}

FILE* fopen(const hfilename& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

int openOwnFile(const hfilename& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

FILE* fopenRegular(const hfilename& path)
{
    // Non-blocking, so that opening a named pipe does not wait for a writer;
    // blocking again once the descriptor is known to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st{};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

void fclose(FILE*& file)
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

void open(std::fstream& stream, const hfilename& path, unsigned int mode)
{
    // basic_filebuf::open maps the mode bits to a C mode string and refuses
    // combinations outside that table and an already open buffer;
    // basic_fstream::open sets failbit on refusal and clears on success.
    const auto openMode = static_cast<std::ios_base::openmode>(mode);
    stream.open(path.str(), openMode);
}

FILE* fopenExclusive(const hfilename& path, const char* mode)
{
    const int fd = openExclusive(path);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        ::close(fd);
        std::remove(path.c_str());
    }
    return file;
}

bool createExclusive(const hfilename& path)
{
    const int fd = openExclusive(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool getFileListInDir(const hfilename& dir, std::vector<hfilename>& out)
{
    out.clear();
    const QStringList names = QDir(dir.toQString()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    out.reserve(size_t(names.size()));
    for (const QString& name : names)
        out.push_back(hfilename::fromQString(name));
    return true;
}

hfilename getCurrentDirectory()
{
    return hfilename::fromDirAndName(hfilename::fromQString(QDir::currentPath()), hfilename());
}

}  // namespace hfile
