#include "foundation/hfile.h"

#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "foundation/numtext.h"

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

bool isProgramTempName(const std::string& namePart, const std::string& prefix, TempNameForm form)
{
    if (namePart.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (form == TempNameForm::PrefixAndCounter)
        return isDigits(namePart, prefix.size());
    // Any text may stand between prefix and counter, but the counter must
    // follow the prefix by at least one digit.
    size_t firstDigit = namePart.size();
    while (firstDigit > prefix.size() && namePart[firstDigit - 1] >= '0' && namePart[firstDigit - 1] <= '9')
        --firstDigit;
    return firstDigit < namePart.size();
}

// Exclusive creation of a new regular file owned by us, readable and
// writable by us only; -1 on failure (errno set).
int openExclusive(const hfilename& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

bool exists(const hfilename& path)
{
    if (path.empty())
        return false;
    return QFile::exists(path.toQString());
}

bool remove(const hfilename& path)
{
    return std::remove(path.c_str()) == 0;
}

std::int64_t getSize(const hfilename& path)
{
    if (path.empty())
        return -1;
    return QFile(path.toQString()).size();
}

bool dirExists(const hfilename& path)
{
    return QDir(path.toQString()).exists();
}

bool makePath(const hfilename& path)
{
    return QDir().mkpath(path.toQString());
}

FILE* fopen(const hfilename& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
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

hfilename getTemporary(const std::string& prefix, const hfilename& ext)
{
    if (gTempDir.empty())
        gTempDir = getCurrentDirectory();
    for (;;) {
        ++gTempCounter;
        const hfilename name = hfilename::fromNameAndExtension(prefix + inttostr(gTempCounter), ext);
        const hfilename path = hfilename::fromDirAndName(gTempDir, name);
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

void removeTempFiles(const std::string& prefix, const hfilename& ext, TempNameForm form,
                     const std::function<bool(const hfilename&)>& keep)
{
    if (gTempDir.empty())
        return;
    std::vector<hfilename> names;
    getFileListInDir(gTempDir, names);
    for (const hfilename& name : names) {
        if (!name.getExtension().isEqualTo(ext))
            continue;
        if (!isProgramTempName(name.getNamePart().str(), prefix, form))
            continue;
        const hfilename path = hfilename::fromDirAndName(gTempDir, name);
        if (keep && keep(path))
            continue;
        std::remove(path.c_str());
    }
}

TReplacingFile::TReplacingFile(const hfilename& target)
    : mTarget(target)
{
    static std::atomic<unsigned> counter{0};
    // A few tries: another writer may have taken the name first.
    for (int attempt = 0; attempt < 8 && !mFile; ++attempt) {
        mTemporary = hfilename(target.str() + ".tmp-" + std::to_string(::getpid()) + "-"
                               + std::to_string(++counter));
        // Created like a plain new file (mode 0666 less the umask), but
        // exclusively and never through a link.
        const int fd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
        mFile = ::fdopen(fd, "wb");
        if (!mFile) {
            ::close(fd);
            std::remove(mTemporary.c_str());
        }
    }
    if (!mFile) {
        mTemporary = hfilename();
        mDone = true;
    }
}

TReplacingFile::~TReplacingFile()
{
    discard();
}

bool TReplacingFile::close()
{
    if (!mFile)
        return !mFailed;
    bool ok = std::fflush(mFile) == 0 && !std::ferror(mFile);
    ok = ::fsync(::fileno(mFile)) == 0 && ok;
    ok = std::fclose(mFile) == 0 && ok;
    mFile = nullptr;
    if (!ok)
        mFailed = true;
    return ok;
}

bool TReplacingFile::commit()
{
    if (mDone)
        return false;
    const bool ok = close() && std::rename(mTemporary.c_str(), mTarget.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    mDone = true;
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

}  // namespace hfile
