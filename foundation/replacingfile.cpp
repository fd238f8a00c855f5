// SPDX-License-Identifier: GPL-3.0-or-later
// The replacing writer (hfile.h): a file the program saves is written into
// a new sibling beside it and renamed over it only once it is complete and
// on disk, so that a failed or cancelled save never leaves it damaged; a
// finished recording is moved into place the same way. With it: the
// refusal of a target the user may not write, the permissions the new file
// gets, the removal of siblings that ended processes left half-written, and
// the texts of a failed save.
#include "foundation/hfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/hfileinternal.h"
#include "foundation/translation.h"

namespace hfile {

using detail::isDigits;
using detail::withSlash;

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

// How long a save into a named pipe waits for a program that reads it.
constexpr auto kReaderWait = std::chrono::seconds(3);
constexpr auto kReaderPoll = std::chrono::milliseconds(20);

// What is under a target's name (links followed): nothing or a regular file
// (replaced), a folder (refused when the rename fails, as always), a named
// pipe or a character device (written into), or something that is neither
// replaced nor written (a socket, a disk's block device).
enum class TargetKind { File, Folder, InPlace, Refused };

TargetKind targetKind(const hfilename& target, mode_t* mode = nullptr, struct stat* found = nullptr)
{
    struct stat existing {};
    if (target.empty() || ::stat(target.c_str(), &existing) != 0)
        return TargetKind::File;
    if (mode)
        *mode = existing.st_mode;
    if (found)
        *found = existing;
    if (S_ISREG(existing.st_mode))
        return TargetKind::File;
    if (S_ISDIR(existing.st_mode))
        return TargetKind::Folder;
    if (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))
        return TargetKind::InPlace;
    return TargetKind::Refused;
}

// Where a save to `target` lands: a link to a regular file is followed, so
// that the file it names gets the new content and the link stays a link;
// anything else (no link, a dangling link, a link to something else) is the
// name itself, judged by targetKind.
hfilename followedTarget(const hfilename& target)
{
    struct stat link {};
    if (target.empty() || ::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return target;
    struct stat file {};
    if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return target;
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real)
        return target;
    const hfilename resolved(real);
    std::free(real);
    return resolved;
}

// Why a target of that kind is refused.
std::string refusedKindText(mode_t mode)
{
    if (S_ISSOCK(mode))
        return LLL("It is a socket, not a file.", 94210);
    if (S_ISBLK(mode))
        return LLL("It is a disk's block device, not a file.", 94211);
    return LLL("It is not a file.", 94212);
}

void brokenPipe(int) {}

// Writing into a pipe whose reader has gone fails with EPIPE instead of
// ending the process. A handler that does nothing rather than ignoring the
// signal: programs this process starts get the signal's default again when
// they are executed, as an ignored signal would stay ignored in them.
void ignoreBrokenPipes()
{
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
        && !(current.sa_flags & SA_SIGINFO)) {
        struct sigaction handled {};
        handled.sa_handler = &brokenPipe;
        sigemptyset(&handled.sa_mask);
        handled.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, &handled, nullptr);
    }
}

// Opens a named pipe or a character device for writing into it: a pipe
// that no program reads is waited for a little (kReaderWait), never for
// ever. The descriptor, blocking again, or -1 with the reason in `error`.
int openInPlace(const hfilename& target, std::string& error)
{
    ignoreBrokenPipes();
    const auto until = std::chrono::steady_clock::now() + kReaderWait;
    int fd = -1;
    for (;;) {
        fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(kReaderPoll);
    }
    if (fd < 0) {
        const int code = errno;
        struct stat info {};
        const bool pipe = ::stat(target.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        error = code == ENXIO && pipe ? std::string(LLL("No program reads from this named pipe.", 94213))
                                      : systemReason(code);
        return -1;
    }
    // What was opened must be what was looked at: a file put under the name
    // meanwhile would be written into without a replacement.
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode)) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = S_ISREG(opened.st_mode) ? systemReason(EAGAIN) : refusedKindText(opened.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Refuses a target the user may not write: an existing file (`mode` as
// targetKind found it) without write permission for us. 0 when it may be
// replaced, else the error number.
int replaceRefusal(const hfilename& target, mode_t mode)
{
    if (!S_ISREG(mode))
        return 0;
    if (::access(target.c_str(), W_OK) != 0)
        return errno;
    // Without any write permission the file is read-only even for a user
    // the system lets write everywhere.
    return (mode & 0222) == 0 ? EACCES : 0;
}

const char* readOnlyText()
{
    return LLL("The file is read-only.", 94200);
}

std::string refusalText(int code)
{
    return code == EACCES || code == EPERM || code == EROFS ? std::string(readOnlyText()) : systemReason(code);
}

// Why a save to `target` is refused before anything is written: a socket or
// a disk's block device, or a read-only file; empty when it may be written.
// `inPlace` tells whether it is written into (a pipe, a character device),
// `mode` what is there (0 for nothing), `found` (when given) all that the
// look found.
std::string targetRefusal(const hfilename& target, bool& inPlace, mode_t& mode, struct stat* found = nullptr)
{
    mode = 0;
    const TargetKind kind = targetKind(target, &mode, found);
    inPlace = kind == TargetKind::InPlace;
    if (kind == TargetKind::Refused)
        return refusedKindText(mode);
    const int refusal = inPlace ? 0 : replaceRefusal(target, mode);
    return refusal ? refusalText(refusal) : std::string();
}

// A replacement takes the owner and group of the file it replaces where the
// process may give them (the superuser any; a user a group of its own), as
// editors do, so that the file's owner can still write it; what may not be
// given is left as the file was made. Before the permissions are given: a
// change of owner clears the set-user and set-group bits. (A move that
// fails gives its file back its own owner and group the same way.)
void keepOwner(int fd, const struct stat& replaced)
{
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_uid == replaced.st_uid && now.st_gid == replaced.st_gid)
        return;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0)
        return;
    // The owner may not be given: the group, when it is one of ours.
    if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    }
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

TReplacingFile::TReplacingFile(const hfilename& named)
    : mTarget(followedTarget(named))
{
    const hfilename& target = mTarget;
    static std::atomic<unsigned> counter{0};
    bool inPlace = false;
    mode_t existing = 0;
    struct stat replaced {};
    mError = targetRefusal(target, inPlace, existing, &replaced);
    if (!mError.empty()) {
        mFailed = true;
        mDone = true;
        return;
    }
    if (inPlace) {
        openInPlaceTarget();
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
        if (S_ISREG(existing)) {
            keepOwner(fd, replaced);
            ::fchmod(fd, existing & 07777);
        }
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

void TReplacingFile::openInPlaceTarget()
{
    mInPlace = true;
    mDone = true;
    const int fd = openInPlace(mTarget, mError);
    if (fd >= 0) {
        mFile = ::fdopen(fd, "wb");
        if (!mFile) {
            fail(errno);
            ::close(fd);
        }
    }
    if (!mFile)
        mFailed = true;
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
    // A pipe or a device keeps nothing to sync.
    if (ok && !mInPlace && ::fsync(::fileno(mFile)) != 0) {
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
    if (mInPlace) {
        // Written into the pipe or device: done once all of it went out.
        const bool ok = close() && !mFailed;
        mInPlace = false;
        return ok;
    }
    if (mDone)
        return false;
    bool ok = close() && !mFailed;
    int code = 0;
    // A writer that reopened the sibling by name wrote through a descriptor
    // of its own: its data is synced here.
    if (ok && !syncFile(mTemporary.str(), code))
        ok = false;
    if (ok) {
        mode_t mode = 0;
        // What became a pipe, a device or a socket meanwhile is not replaced.
        const TargetKind kind = targetKind(mTarget, &mode);
        if (kind == TargetKind::InPlace || kind == TargetKind::Refused) {
            mError = refusedKindText(mode);
            ok = false;
        } else if (const int refusal = replaceRefusal(mTarget, mode)) {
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
    mInPlace = false;
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (!mDone) {
        std::remove(mTemporary.c_str());
        mDone = true;
    }
}

bool writesInPlace(const hfilename& target)
{
    return targetKind(target) == TargetKind::InPlace;
}

std::string writeRefusal(const hfilename& name)
{
    const hfilename target = followedTarget(name);
    bool inPlace = false;
    mode_t mode = 0;
    const std::string refusal = targetRefusal(target, inPlace, mode);
    if (!refusal.empty())
        return refusal;
    // Written into as it is: no new name in its folder.
    if (inPlace)
        return ::access(target.c_str(), W_OK) == 0 ? std::string() : systemReason(errno);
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

namespace {

// Copies the file `from` through the replacing writer to `target`: the
// reason of a failure, empty on success.
std::string copyReplacing(const hfilename& from, const hfilename& target)
{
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
    return std::string();
}

}  // namespace

std::string moveReplacing(const hfilename& from, const hfilename& name)
{
    const hfilename target = followedTarget(name);
    // A pipe or a device gets the file's content and keeps none of it: the
    // file stays.
    bool inPlace = false;
    mode_t existing = 0;
    struct stat replaced {};
    const std::string refusal = targetRefusal(target, inPlace, existing, &replaced);
    if (!refusal.empty())
        return refusal;
    if (inPlace)
        return copyReplacing(from, target);
    // The file as it is now, synced first: a move that fails leaves it
    // exactly so (its owner, group and permissions too), and the time
    // between giving it the target's owner and renaming it stays short.
    // Only a regular file of the user's own is moved: a link, a named pipe
    // or a device under its name, or someone else's file, is refused.
    errno = 0;
    const int fd = hfile::openOwnFile(from, O_RDONLY);
    if (fd < 0)
        return systemReason(errno != 0 ? errno : EINVAL);
    struct stat before {};
    if (::fstat(fd, &before) != 0 || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return systemReason(code);
    }
    // On another disk the file is copied and keeps everything it had until
    // the copy has replaced the target (the copy gets the target's owner
    // and permissions as any replacement does).
    struct stat folder {};
    const bool sameDisk =
        ::stat(folderOf(target.str()).c_str(), &folder) == 0 && folder.st_dev == before.st_dev;
    if (sameDisk) {
        // The file takes the owner and permissions of the file it replaces,
        // or the permissions of any new file of the user (a temporary file
        // is readable by its owner alone): given before the rename, so that
        // the target's name never shows other ones.
        if (S_ISREG(existing))
            keepOwner(fd, replaced);
        ::fchmod(fd, S_ISREG(existing) ? existing & 07777 : newFileMode());
        if (std::rename(from.c_str(), target.c_str()) == 0) {
            ::close(fd);
            int code = 0;
            if (!syncFolder(folderOf(target.str()), code) || !syncFolder(folderOf(from.str()), code))
                return systemReason(code);
            return std::string();
        }
        const int code = errno;
        // Not moved: the file gets back what it had.
        keepOwner(fd, before);
        ::fchmod(fd, before.st_mode & 07777);
        if (code != EXDEV) {
            ::close(fd);
            return systemReason(code);
        }
    }
    ::close(fd);
    const std::string failure = copyReplacing(from, target);
    if (!failure.empty())
        return failure;
    remove(from);
    int code = 0;
    syncFolder(folderOf(from.str()), code);
    return std::string();
}

}  // namespace hfile
