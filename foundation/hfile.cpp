// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/hfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include "foundation/numtext.h"
#include "foundation/takenote.h"
#include "foundation/translation.h"
#include "foundation/wavesizes.h"

namespace hfile {
namespace {

hfilename gTempDir;
std::int32_t gTempCounter = 0;

bool isDigits(const std::string& s, size_t from)
{
    if (from >= s.size())
        return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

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

std::string withSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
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

// The process folders in the temporary folder (ending in '/'), own ones
// included. Only folders that carry a lock file count.
std::vector<std::string> processFolders()
{
    std::vector<std::string> found;
    if (gTempDir.empty())
        return found;
    const std::string base = withSlash(gTempDir.str());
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

// Takes the lock of another process's folder when that process has ended:
// the descriptor holding it, or -1 while the folder is in use.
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

// Removes a folder of an ended process when nothing but its lock is left.
void removeIfOnlyLock(const std::string& folder)
{
    const QStringList left = QDir(QString::fromUtf8(folder.c_str()))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (left.size() == 1 && left.first() == QLatin1String(kLockName)) {
        ::unlink((folder + kLockName).c_str());
        ::rmdir(folder.c_str());
    }
}

std::vector<std::string> plainFiles(const std::string& folder)
{
    std::vector<std::string> names;
    const QStringList list = QDir(QString::fromUtf8(folder.c_str())).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& n : list)
        if (n != QLatin1String(kLockName))
            names.push_back(n.toStdString());
    return names;
}

}  // namespace

hfilename getProcessTempDir()
{
    if (gTempDir.empty())
        gTempDir = getCurrentDirectory();
    const std::string base = withSlash(gTempDir.str());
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

bool isRecordingName(const hfilename& fileName)
{
    const std::string name = fileName.getFullName().str();
    const std::string prefix = "Record";
    const std::string ext = ".wav";
    if (name.size() <= prefix.size() + ext.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    return isDigits(name.substr(0, name.size() - ext.size()), prefix.size());
}

namespace {

// What a process folder keeps for the next start: the takes, and the notes
// of takes written elsewhere (which that start mends, then deletes).
// Whether the take of a take's note (takenote) is in the folder.
bool hasItsTake(const std::string& folder, const std::string& note)
{
    const std::string suffix = takenote::pathOf(hfilename()).str();
    return ::access((folder + note.substr(0, note.size() - suffix.size())).c_str(), F_OK) == 0;
}

bool keptForNextStart(const std::string& name)
{
    return isRecordingName(hfilename(name)) || isTakeNoteName(hfilename(name)) || takenote::isNote(hfilename(name));
}

}  // namespace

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

std::vector<hfilename> findLeftRecordings()
{
    std::vector<hfilename> found;
    for (const std::string& folder : processFolders()) {
        const int lock = lockEndedFolder(folder);
        if (lock < 0)
            continue;
        for (const std::string& name : plainFiles(folder)) {
            struct stat info {};
            if (isRecordingName(hfilename(name)) && ::lstat((folder + name).c_str(), &info) == 0
                && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                found.push_back(hfilename(folder + name));
        }
        ::close(lock);
    }
    return found;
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
    if (gTempDir.empty())
        return std::string();
    const std::string base = withSlash(gTempDir.str());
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

hfilename adoptLeftRecording(const hfilename& path)
{
    const std::string folder = path.getDirectory().str();
    const int lock = lockEndedFolder(withSlash(folder));
    if (lock < 0)
        return hfilename();
    hfilename target;
    for (int attempt = 0; attempt < 100 && target.empty(); ++attempt) {
        const hfilename candidate = getTemporary("Record", "wav");
        // link + unlink: never replaces a file that appeared under the name.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            target = candidate;
            // The process ended before it completed the file: its header may
            // tell less than it holds, and other programs would read less.
            wavesizes::mendWaveSizes(target);
        } else if (errno != EEXIST) {
            break;
        }
    }
    removeIfOnlyLock(withSlash(folder));
    ::close(lock);
    return target;
}

bool discardLeftRecording(const hfilename& path)
{
    const std::string folder = withSlash(path.getDirectory().str());
    const int lock = lockEndedFolder(folder);
    if (lock < 0)
        return false;
    const bool removed = std::remove(path.c_str()) == 0;
    removeIfOnlyLock(folder);
    ::close(lock);
    return removed;
}

bool isTakeNoteName(const hfilename& fileName)
{
    const std::string name = fileName.getFullName().str();
    const std::string prefix = "Take";
    const std::string ext = ".note";
    if (name.size() <= prefix.size() + ext.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    return isDigits(name.substr(0, name.size() - ext.size()), prefix.size());
}

hfilename noteTakeFile(const hfilename& file, unsigned bytesPerSecond, std::uint32_t headerDataBytes, int* fd)
{
    if (fd)
        *fd = -1;
    // The file as it is now: a note names this very file, not whatever may
    // have its name later.
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return hfilename();
    const std::string absolute = file.str()[0] == '/' ? file.str() : getCurrentDirectory().str() + file.str();
    const hfilename note = createTemporary("Take", "note");
    if (note.empty())
        return hfilename();
    takenote::TFileNote noted;
    noted.headerBefore = noted.header = headerDataBytes;
    noted.recorded.bytesPerSecond = std::max(1u, bytesPerSecond);
    noted.device = static_cast<std::uint64_t>(info.st_dev);
    noted.inode = static_cast<std::uint64_t>(info.st_ino);
    noted.path = absolute;
    const std::string text = takenote::fileNoteText(noted);
    const int out = ::open(note.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool written = out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (written && fd) {
        *fd = out;
    } else if (out >= 0) {
        written = ::close(out) == 0 && written;
    }
    if (!written) {
        std::remove(note.c_str());
        return hfilename();
    }
    return note;
}

void removeTakeNote(const hfilename& note)
{
    if (!note.empty())
        std::remove(note.c_str());
}

namespace {

constexpr std::size_t kMaxNoteBytes = 8192;

// The note of a take into a file of the user's; false when it is not one.
bool readFileNote(const std::string& path, takenote::TFileNote& note)
{
    const int fd = openOwnFile(hfilename(path), O_RDONLY);
    if (fd < 0)
        return false;
    char buffer[kMaxNoteBytes];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 && takenote::parseFileNote(buffer, static_cast<std::size_t>(got), note);
}

// A folder of this user's that nobody else can change.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}

}  // namespace

std::vector<TMendedTake> tidyEndedProcessFolders()
{
    std::vector<TMendedTake> mended;
    for (const std::string& folder : processFolders()) {
        const int lock = lockEndedFolder(folder);
        if (lock < 0)
            continue;
        const bool trusted = isPrivateFolder(folder);
        for (const std::string& name : plainFiles(folder)) {
            if (isRecordingName(hfilename(name)))
                continue;
            // The note of a take that is kept tells, when the take is
            // offered, what the take lacks.
            if (takenote::isNote(hfilename(name)) && hasItsTake(folder, name))
                continue;
            takenote::TFileNote noted;
            if (trusted && isTakeNoteName(hfilename(name)) && readFileNote(folder + name, noted)) {
                const wavesizes::TMended take = wavesizes::mendNotedTake(noted);
                // Told when it changed, or when it lacks what the disk never took.
                if (take.dataBytes >= 0
                    && (take.changed || noted.recorded.bytes > static_cast<std::uint64_t>(take.dataBytes)))
                    mended.push_back({hfilename(noted.path), take.dataBytes, noted.recorded.bytes,
                                      noted.recorded.bytesPerSecond});
            }
            std::remove((folder + name).c_str());
        }
        removeIfOnlyLock(folder);
        ::close(lock);
    }
    return mended;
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

namespace {

constexpr std::size_t kMaxNameBytes = 255;

// The folder part of a path, "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Syncs a folder's entries (a rename in it) to disk; file systems that
// cannot sync a folder are taken as done.
bool syncFolder(const std::string& folder, int& code)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    code = errno;
    ::close(fd);
    return ok;
}

// Syncs a file's data to disk by its name.
bool syncFile(const std::string& path, int& code)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    code = errno;
    ::close(fd);
    return ok;
}

// "<anything>.tmp-<pid>-<n>": the pid, 0 for another name.
long replacementPid(const std::string& name)
{
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || !isDigits(name, dash + 1))
        return 0;
    const std::size_t tmp = name.rfind(".tmp-", dash);
    if (tmp == std::string::npos || tmp == 0 || tmp + 5 >= dash)
        return 0;
    const std::string pid = name.substr(tmp + 5, dash - tmp - 5);
    if (!isDigits(pid, 0) || pid.size() > 9)
        return 0;
    return std::stol(pid);
}

// Refuses a target the user may not write: an existing file without write
// permission for us. 0 when it may be replaced, else the error number.
int replaceRefusal(const hfilename& target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return 0;
    if (::access(target.c_str(), W_OK) != 0)
        return errno;
    // Without any write permission the file is read-only even for a user
    // the system lets write everywhere.
    return (existing.st_mode & 0222) == 0 ? EACCES : 0;
}

const char* readOnlyText()
{
    return LLL("The file is read-only.", 94200);
}

std::string refusalText(int code)
{
    return code == EACCES || code == EPERM || code == EROFS ? std::string(readOnlyText()) : systemReason(code);
}

// The permissions any new file of the user gets: 0666 less the umask (read
// from the process's status, which leaves the umask itself alone).
mode_t newFileMode()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

}  // namespace

std::string systemReason(int code)
{
    return std::strerror(code);
}

std::string saveFailureText(const hfilename& file, const std::string& reason)
{
    return QLL("Cannot save %1: %2", 94201)
        .arg(QString::fromUtf8(file.c_str()), QString::fromUtf8(reason.c_str()))
        .toStdString();
}

void removeStaleReplacements(const hfilename& folder)
{
    const std::string dir = folder.empty() ? std::string(".") : folder.str();
    DIR* listing = ::opendir(dir.c_str());
    if (!listing)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const long pid = replacementPid(name);
        if (pid <= 0 || pid == self)
            continue;
        // A running process (or one we may not signal) is still writing.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = withSlash(dir) + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
    ::closedir(listing);
}

TReplacingFile::TReplacingFile(const hfilename& target)
    : mTarget(target)
{
    static std::atomic<unsigned> counter{0};
    if (const int refusal = replaceRefusal(target)) {
        mError = refusalText(refusal);
        mFailed = true;
        mDone = true;
        return;
    }
    const std::string folder = folderOf(target.str());
    {
        // Once per folder and process: a batch saving many files into one
        // folder lists it once.
        static std::mutex cleanedMutex;
        static std::set<std::string> cleaned;
        std::lock_guard<std::mutex> lock(cleanedMutex);
        if (cleaned.insert(folder).second)
            removeStaleReplacements(hfilename(folder));
    }
    const std::size_t slash = target.str().rfind('/');
    const std::string head = slash == std::string::npos ? std::string() : target.str().substr(0, slash + 1);
    const std::string name = target.str().substr(head.size());
    int code = 0;
    // A few tries: another writer may have taken the name first.
    for (int attempt = 0; attempt < 8 && !mFile; ++attempt) {
        const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const std::string part = boundedNamePart(name, kMaxNameBytes - std::min(kMaxNameBytes, suffix.size()));
        mTemporary = hfilename(head + part + suffix);
        // Created like a plain new file (mode 0666 less the umask), but
        // exclusively and never through a link.
        const int fd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            code = errno;
            if (errno == EEXIST)
                continue;
            break;
        }
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
        mFile = ::fdopen(fd, "wb");
        if (!mFile) {
            code = errno;
            ::close(fd);
            std::remove(mTemporary.c_str());
        }
    }
    if (!mFile) {
        fail(code);
        mTemporary = hfilename();
        mDone = true;
    }
}

TReplacingFile::~TReplacingFile()
{
    discard();
}

void TReplacingFile::fail(int code)
{
    mFailed = true;
    if (mError.empty())
        mError = systemReason(code ? code : EIO);
}

void TReplacingFile::noteFailure()
{
    fail(errno);
}

bool TReplacingFile::write(const void* data, std::size_t bytes)
{
    if (!mFile) {
        fail(EBADF);
        return false;
    }
    if (bytes == 0 || std::fwrite(data, 1, bytes, mFile) == bytes)
        return true;
    fail(errno);
    return false;
}

bool TReplacingFile::close()
{
    if (!mFile)
        return !mFailed;
    errno = 0;
    bool ok = std::fflush(mFile) == 0 && !std::ferror(mFile);
    int code = errno;
    if (ok && ::fsync(::fileno(mFile)) != 0) {
        ok = false;
        code = errno;
    }
    if (std::fclose(mFile) != 0 && ok) {
        ok = false;
        code = errno;
    }
    mFile = nullptr;
    if (!ok)
        fail(code);
    return ok;
}

bool TReplacingFile::commit()
{
    if (mDone)
        return false;
    bool ok = close() && !mFailed;
    int code = 0;
    // A writer that reopened the sibling by name wrote through a descriptor
    // of its own: its data is synced here.
    if (ok && !syncFile(mTemporary.str(), code))
        ok = false;
    if (ok) {
        if (const int refusal = replaceRefusal(mTarget)) {
            mError = refusalText(refusal);
            ok = false;
        }
    }
    if (ok && std::rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        fail(code);
        discard();
        return false;
    }
    mDone = true;
    if (!syncFolder(folderOf(mTarget.str()), code)) {
        fail(code);
        return false;
    }
    return true;
}

void TReplacingFile::discard()
{
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (!mDone) {
        std::remove(mTemporary.c_str());
        mDone = true;
    }
}

std::string writeRefusal(const hfilename& target)
{
    if (const int refusal = replaceRefusal(target))
        return refusalText(refusal);
    // The file is written beside the target and renamed over it: the folder
    // must let us add and remove names.
    const std::string folder = folderOf(target.str());
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0 && errno != ENOENT)
        return systemReason(errno);
    return std::string();
}

void giveNewFileMode(const hfilename& path)
{
    ::chmod(path.c_str(), newFileMode());
}

std::string moveReplacing(const hfilename& from, const hfilename& target)
{
    if (const int refusal = replaceRefusal(target))
        return refusalText(refusal);
    int code = 0;
    // The file takes the permissions of the file it replaces, or those of any
    // new file of the user: a temporary file is readable by its owner alone.
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    ::chmod(from.c_str(), replaces ? existing.st_mode & 07777 : newFileMode());
    if (!syncFile(from.str(), code))
        return systemReason(code);
    if (std::rename(from.c_str(), target.c_str()) == 0) {
        if (!syncFolder(folderOf(target.str()), code) || !syncFolder(folderOf(from.str()), code))
            return systemReason(code);
        return std::string();
    }
    if (errno != EXDEV)
        return systemReason(errno);
    FILE* in = fopenRegular(from);
    if (!in)
        return systemReason(errno);
    TReplacingFile out(target);
    bool ok = out.file() != nullptr;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got == 0)
            break;
        ok = out.write(buffer.data(), got);
    }
    if (ok && std::ferror(in)) {
        out.noteFailure();
        ok = false;
    }
    hfile::fclose(in);
    if (!ok || !out.commit())
        return out.error().empty() ? systemReason(EIO) : out.error();
    remove(from);
    syncFolder(folderOf(from.str()), code);
    return std::string();
}

}  // namespace hfile
