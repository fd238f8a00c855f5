// SPDX-License-Identifier: GPL-3.0-or-later
// The process folders of the temporary folder (hfile.h): each running
// process keeps its temporary files in a folder of its own
// ("ruvo-<pid>-<n>", mode 0700) marked as in use by a lock held on its
// ".lock" file, and removed at a normal end when nothing else is left in it.
// Here are that folder, the look at the folders of other processes (whether
// they have ended: their lock is free), the mark of a process that is
// ending while the disk still holds back a take (".ending"), Remove All of
// the temporary files nothing uses, and what fills the temporary folder's
// disk. What ended processes left for the next start is in lefttakes.cpp.
#include "foundation/hfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QLocale>
#include <QStringList>

#include "foundation/hfileinternal.h"
#include "foundation/translation.h"

namespace hfile {

using detail::isDigits;
using detail::withSlash;

namespace {

const char kFolderPrefix[] = "ruvo-";
const char kLockName[] = ".lock";
const char kEndingName[] = ".ending";

// A process folder of this process: the temporary folder it was made in,
// itself (ending in '/'), and the descriptor that holds its lock.
struct OwnFolder
{
    std::string base;
    std::string dir;
    int lockFd = -1;
};

// Removes this process's folders that hold nothing but their lock when the
// process ends normally; what is still in one (a recording kept for the
// next start) keeps it, and the lock then goes with the process.
struct OwnFolders
{
    std::vector<OwnFolder> list;
    ~OwnFolders()
    {
        for (OwnFolder& f : list) {
            ::unlink((f.dir + kEndingName).c_str());
            QDir dir(QString::fromUtf8(f.dir.c_str()));
            const bool empty =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size() <= 1;
            if (empty) {
                ::unlink((f.dir + kLockName).c_str());
                ::rmdir(f.dir.c_str());
            }
            if (f.lockFd >= 0)
                ::close(f.lockFd);
        }
    }
};

OwnFolders& ownFolders()
{
    static OwnFolders folders;
    return folders;
}

// "ruvo-<digits>-<digits>"
bool isProcessFolderName(const std::string& name)
{
    const std::size_t prefix = sizeof(kFolderPrefix) - 1;
    if (name.compare(0, prefix, kFolderPrefix) != 0)
        return false;
    const std::size_t dash = name.find('-', prefix);
    if (dash == std::string::npos || dash == prefix)
        return false;
    return isDigits(name.substr(prefix, dash - prefix), 0) && isDigits(name, dash + 1);
}

bool isOwnFolder(const std::string& dir)
{
    for (const OwnFolder& f : ownFolders().list)
        if (f.dir == dir)
            return true;
    return false;
}

}  // namespace

namespace detail {

std::vector<std::string> processFolders()
{
    std::vector<std::string> found;
    if (getTempDir().empty())
        return found;
    const std::string base = withSlash(getTempDir().str());
    const QStringList names = QDir(QString::fromUtf8(base.c_str())).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const std::string folder = base + name.toStdString() + "/";
        struct stat info;
        if (!isProcessFolderName(name.toStdString()) || ::lstat((folder + kLockName).c_str(), &info) != 0
            || !S_ISREG(info.st_mode))
            continue;
        struct stat self;
        if (::lstat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
            continue;  // a link to a folder elsewhere is not ours to empty
        found.push_back(folder);
    }
    return found;
}

int lockEndedFolder(const std::string& folder)
{
    if (isOwnFolder(folder))
        return -1;
    const int fd = ::open((folder + kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeIfOnlyLock(const std::string& folder)
{
    const QStringList left = QDir(QString::fromUtf8(folder.c_str()))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (left.size() == 1 && left.first() == QLatin1String(kLockName)) {
        ::unlink((folder + kLockName).c_str());
        ::rmdir(folder.c_str());
    }
}

namespace {

// Name order with runs of digits compared by their value: "Take9.note"
// before "Take10.note", so that a process's numbered files come in the
// order it made them.
bool numberedNameBefore(const std::string& a, const std::string& b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            // Leading zeros aside, the longer run is the larger number.
            std::size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            const int order = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

}  // namespace

std::vector<std::string> plainFiles(const std::string& folder)
{
    std::vector<std::string> names;
    const QStringList list =
        QDir(QString::fromUtf8(folder.c_str())).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& n : list)
        if (n != QLatin1String(kLockName))
            names.push_back(n.toStdString());
    std::sort(names.begin(), names.end(), numberedNameBefore);
    return names;
}

}  // namespace detail

using detail::keptForNextStart;
using detail::lockEndedFolder;
using detail::plainFiles;
using detail::processFolders;
using detail::removeIfOnlyLock;

hfilename getProcessTempDir()
{
    if (getTempDir().empty())
        setTempDir(getCurrentDirectory());
    const std::string base = withSlash(getTempDir().str());
    auto& list = ownFolders().list;
    for (auto f = list.begin(); f != list.end(); ++f) {
        if (f->base != base)
            continue;
        // Still the folder this process made: a real folder of ours, closed
        // to others, holding the very lock file we hold. One that was
        // removed and made again by someone else is left alone.
        struct stat info, lock, held;
        const bool ours = ::lstat(f->dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                          && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 && f->lockFd >= 0
                          && ::lstat((f->dir + kLockName).c_str(), &lock) == 0 && ::fstat(f->lockFd, &held) == 0
                          && lock.st_ino == held.st_ino && lock.st_dev == held.st_dev;
        if (ours)
            return hfilename(f->dir);
        if (f->lockFd >= 0)
            ::close(f->lockFd);
        list.erase(f);
        break;
    }
    for (int n = 1; n < 1000; ++n) {
        const std::string dir = base + kFolderPrefix + std::to_string(::getpid()) + "-" + std::to_string(n) + "/";
        if (::mkdir(dir.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const int fd = ::open((dir + kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (fd >= 0) {
                ::close(fd);
                ::unlink((dir + kLockName).c_str());
            }
            ::rmdir(dir.c_str());
            break;
        }
        ownFolders().list.push_back({base, dir, fd});
        return hfilename(dir);
    }
    // No folder of our own can be made: the temporary folder itself.
    return hfilename(base);
}

void removeUnusedTempFiles(const std::function<bool(const hfilename&)>& inUse)
{
    for (const std::string& folder : processFolders()) {
        if (isOwnFolder(folder)) {
            for (const std::string& name : plainFiles(folder)) {
                const hfilename path(folder + name);
                // The mark of an end still waiting for the disk stays until
                // the process has ended.
                if (keptForNextStart(name) || name == kEndingName || (inUse && inUse(path)))
                    continue;
                std::remove(path.c_str());
            }
            continue;
        }
        const int lock = lockEndedFolder(folder);
        if (lock < 0)
            continue;
        for (const std::string& name : plainFiles(folder))
            if (!keptForNextStart(name))
                std::remove((folder + name).c_str());
        removeIfOnlyLock(folder);
        ::close(lock);
    }
}

void markEnding()
{
    for (const OwnFolder& f : ownFolders().list) {
        const int fd = ::open((f.dir + kEndingName).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
}

void unmarkEnding()
{
    for (const OwnFolder& f : ownFolders().list)
        ::unlink((f.dir + kEndingName).c_str());
}

std::vector<std::string> endingProcessFolders()
{
    std::vector<std::string> ending;
    for (const std::string& folder : processFolders()) {
        struct stat info {};
        if (isOwnFolder(folder) || ::lstat((folder + kEndingName).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (!hasEnded(folder))
            ending.push_back(folder);
    }
    return ending;
}

bool hasEnded(const std::string& folder)
{
    struct stat info {};
    if (::lstat((folder + kLockName).c_str(), &info) != 0)
        return true;  // gone: nothing is left of it to wait for
    const int lock = lockEndedFolder(folder);
    if (lock < 0)
        return false;
    ::close(lock);
    return true;
}

std::int64_t freeSpace(const hfilename& folder)
{
    struct statvfs disk {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) != 0)
        return -1;
    return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

namespace {

// A slowed-down copy: the source's name part, "sp", the counter, ".wav".
bool isSlowedCopyName(const std::string& name)
{
    const std::string ext = ".wav";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    const std::string part = name.substr(0, name.size() - ext.size());
    std::size_t digits = part.size();
    while (digits > 0 && part[digits - 1] >= '0' && part[digits - 1] <= '9')
        --digits;
    return digits < part.size() && digits >= 2 && part.compare(digits - 2, 2, "sp") == 0;
}

QString sizeText(std::int64_t bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

std::string temporaryFolderUse()
{
    if (getTempDir().empty())
        return std::string();
    const std::string base = withSlash(getTempDir().str());
    std::int64_t recordings = 0, slowed = 0, decoded = 0, other = 0;
    std::vector<std::string> folders = processFolders();
    folders.push_back(base);
    for (const std::string& folder : folders)
        for (const std::string& name : plainFiles(folder)) {
            struct stat info {};
            if (::lstat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            const std::int64_t used = static_cast<std::int64_t>(info.st_blocks) * 512;
            if (isSlowedCopyName(name))
                slowed += used;
            else if (isRecordingName(hfilename(name)))
                recordings += used;
            else if (name.compare(0, 2, "w_") == 0)
                decoded += used;
            else
                other += used;
        }
    std::int64_t elsewhere = 0;
    struct statvfs disk {};
    if (::statvfs(base.c_str(), &disk) == 0) {
        const std::int64_t used = static_cast<std::int64_t>(disk.f_blocks - disk.f_bfree) * disk.f_frsize;
        elsewhere = std::max<std::int64_t>(0, used - recordings - slowed - decoded - other);
    }
    QStringList parts;
    const auto add = [&parts](std::int64_t bytes, const QString& text) {
        if (bytes > 0)
            parts << text.arg(sizeText(bytes));
    };
    add(recordings, QLL("recordings %1", 95201));
    add(slowed, QLL("slowed-down copies %1", 95202));
    add(decoded, QLL("decoded audio %1", 95203));
    add(other, QLL("other files there %1", 95204));
    add(elsewhere, QLL("files elsewhere on that disk %1", 95205));
    if (parts.isEmpty())
        return std::string();
    return QLL("What fills the disk of the temporary folder %1: %2.", 95200)
        .arg(QString::fromUtf8(base.c_str()), parts.join(QStringLiteral(", ")))
        .toStdString();
}

}  // namespace hfile
