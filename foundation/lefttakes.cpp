// SPDX-License-Identifier: GPL-3.0-or-later
// What processes that ended left for the next start (hfile.h): the
// recordings in their process folders (found, adopted into this process's
// folder with their WAV sizes mended, or discarded), the notes of takes
// written into files of the user's ("Take<N>.note": made and removed while
// this process records, read and acted on for ended processes), and the
// tidying of ended processes' folders at start, which mends the noted files
// and removes everything but the recordings.
#include "foundation/hfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/hfileinternal.h"
#include "foundation/takenote.h"
#include "foundation/wavesizes.h"

namespace hfile {

using detail::isDigits;
using detail::lockEndedFolder;
using detail::plainFiles;
using detail::processFolders;
using detail::removeIfOnlyLock;
using detail::withSlash;

namespace {

// "<prefix><digits><ext>"
bool isNumberedName(const hfilename& fileName, const std::string& prefix, const std::string& ext)
{
    const std::string name = fileName.getFullName().str();
    if (name.size() <= prefix.size() + ext.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    return isDigits(name.substr(0, name.size() - ext.size()), prefix.size());
}

}  // namespace

bool isRecordingName(const hfilename& fileName)
{
    return isNumberedName(fileName, "Record", ".wav");
}

namespace {

// Whether the take of a take's note (takenote) is in the folder.
bool hasItsTake(const std::string& folder, const std::string& note)
{
    const std::string suffix = takenote::pathOf(hfilename()).str();
    return ::access((folder + note.substr(0, note.size() - suffix.size())).c_str(), F_OK) == 0;
}

}  // namespace

namespace detail {

bool keptForNextStart(const std::string& name)
{
    return isRecordingName(hfilename(name)) || isTakeNoteName(hfilename(name)) || takenote::isNote(hfilename(name));
}

}  // namespace detail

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
    return isNumberedName(fileName, "Take", ".note");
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

}  // namespace hfile
