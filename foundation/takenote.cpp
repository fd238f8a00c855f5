// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/takenote.h"

#include "foundation/hfile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace takenote {
namespace {

// A strict reader of the notes' text.
class TScanner
{
public:
    TScanner(const char* text, std::size_t size) : at_(text), end_(text + size) {}

    // Matches the exact bytes with no separator after them, and moves on only when they match.
    bool word(const char* w)
    {
        const std::size_t n = std::strlen(w);
        if (static_cast<std::size_t>(end_ - at_) < n || std::memcmp(at_, w, n) != 0)
            return false;
        at_ += n;
        return true;
    }
    // One or more spaces, then a number (digits).
    bool number(std::uint64_t most, std::uint64_t& value)
    {
        // At least one space is required, so "recorded12" fails. Fixed-width padding is skipped
        // here.
        if (at_ == end_ || *at_ != ' ')
            return false;
        while (at_ != end_ && *at_ == ' ')
            ++at_;
        return digits(most, value);
    }
    // Decimal digits of a value within `most`.
    bool digits(std::uint64_t most, std::uint64_t& value)
    {
        if (at_ == end_ || *at_ < '0' || *at_ > '9')
            return false;
        value = 0;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
            const std::uint64_t digit = static_cast<std::uint64_t>(*at_ - '0');
            // This test is value*10+digit <= most without overflow. With most 100000000 and value
            // 10000000, digit 1 gives (99999999)/10 = 9999999 < 10000000, so it is refused.
            // Leading zeros are accepted.
            if (value > (most - digit) / 10)
                return false;
            value = value * 10 + digit;
            ++at_;
        }
        return true;
    }
    bool character(char c)
    {
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }
    bool atEnd() const { return at_ == end_; }
    std::string rest() const { return std::string(at_, end_); }

private:
    const char* at_;
    const char* end_;
};

// "recorded <bytes> <per second>\n" at the scanner's place.
bool scanRecorded(TScanner& in, TRecorded& recorded)
{
    std::uint64_t bytes = 0, perSecond = 0;
    // A rate of 0 is refused even though the digits parse.
    if (!in.word("recorded") || !in.number(kMostBytes, bytes) || !in.number(kMostBytesPerSecond, perSecond)
        || !in.character('\n') || perSecond == 0)
        return false;
    recorded.bytes = bytes;
    // perSecond is at most kMostBytesPerSecond, so the narrowing keeps its value wherever unsigned
    // has 32 bits.
    recorded.bytesPerSecond = static_cast<unsigned>(perSecond);
    return true;
}

bool putAt(int fd, const char* text, int length, off_t at)
{
    // A negative or zero length from snprintf, or a short write, gives false. pwrite writes at
    // `at` without moving the file offset.
    return fd >= 0 && length > 0 && ::pwrite(fd, text, static_cast<std::size_t>(length), at) == length;
}

int recordedLine(char* line, std::size_t size, const TRecorded& recorded)
{
    // The line is 9 + 20 + 1 + 10 + 1 = 41 bytes (kRecordedLine), since every uint64 fits 20
    // digits. headerLine gives 7 + 10 + 1 + 10 + 1 = 29 (kHeaderLine).
    return std::snprintf(line, size, "recorded %20" PRIu64 " %10u\n", recorded.bytes, recorded.bytesPerSecond);
}

int headerLine(char* line, std::size_t size, std::uint32_t before, std::uint32_t now)
{
    return std::snprintf(line, size, "header %10" PRIu32 " %10" PRIu32 "\n", before, now);
}

}  // namespace

hfilename pathOf(const hfilename& take)
{
    return hfilename(take.str() + ".recorded");
}

int create(const hfilename& take)
{
    // Never through a link someone put in the note's place.
    return ::open(pathOf(take).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool put(int fd, const TRecorded& recorded)
{
    // Fixed widths: a later note replaces an earlier one byte for byte.
    char line[64];
    // Writes at offset 0 without truncating; equal widths cover the old line completely.
    return putAt(fd, line, recordedLine(line, sizeof line, recorded), 0);
}

void finish(int fd, const hfilename& take)
{
    if (fd >= 0)
        ::close(fd);
    // The note is unlinked even when fd is -1.
    remove(take);
}

bool parse(const char* text, std::size_t size, TRecorded& recorded)
{
    TScanner in(text, size);
    TRecorded read;
    // Nothing may follow the newline. An empty note, made by create before any put, fails here.
    if (!scanRecorded(in, read) || !in.atEnd())
        return false;
    recorded = read;
    return true;
}

bool read(const hfilename& take, TRecorded& recorded)
{
    const int fd = hfile::openOwnFile(pathOf(take), O_RDONLY);
    if (fd < 0)
        return false;
    // A note is one short line: more is not read.
    char line[64] = {};
    // A valid note is exactly 41 bytes. A longer file fills all 64 bytes and fails parse at atEnd,
    // and an empty one gives got 0 and false.
    const ssize_t got = ::read(fd, line, sizeof line);
    ::close(fd);
    return got > 0 && parse(line, static_cast<std::size_t>(got), recorded);
}

void remove(const hfilename& take)
{
    ::unlink(pathOf(take).c_str());
}

bool isNote(const hfilename& path)
{
    const std::string suffix = ".recorded";
    const std::string& name = path.str();
    // The name must be longer than the suffix, and what precedes it must pass
    // hfile::isRecordingName, so ".recorded" alone is no note.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
           && hfile::isRecordingName(hfilename(name.substr(0, name.size() - suffix.size())).getFullName());
}

std::string fileNoteText(const TFileNote& note)
{
    char header[64], recorded[64];
    const int h = headerLine(header, sizeof header, note.headerBefore, note.header);
    const int r = recordedLine(recorded, sizeof recorded, note.recorded);
    // The path follows the second line's newline with no newline of its own, so parseFileNote
    // takes it as the rest of the text.
    return std::string(header, static_cast<std::size_t>(h)) + std::string(recorded, static_cast<std::size_t>(r))
           + std::to_string(note.device) + " " + std::to_string(note.inode) + "\n" + note.path;
}

bool putHeader(int fd, std::uint32_t before, std::uint32_t now)
{
    char line[64];
    return putAt(fd, line, headerLine(line, sizeof line, before, now), 0);
}

bool putRecorded(int fd, const TRecorded& recorded)
{
    char line[64];
    // The recorded line starts at offset 29, right after the header line, which putHeader rewrites
    // at 0.
    return putAt(fd, line, recordedLine(line, sizeof line, recorded), static_cast<off_t>(kHeaderLine));
}

bool parseFileNote(const char* text, std::size_t size, TFileNote& note)
{
    TScanner in(text, size);
    TFileNote read;
    std::uint64_t before = 0, now = 0, device = 0, inode = 0;
    // The device follows the newline directly (digits, no spaces); the inode needs spaces before
    // it.
    if (!in.word("header") || !in.number(0xFFFFFFFFull, before) || !in.number(0xFFFFFFFFull, now)
        || !in.character('\n') || !scanRecorded(in, read.recorded) || !in.digits(~0ull, device)
        || !in.number(~0ull, inode) || !in.character('\n'))
        return false;
    read.headerBefore = static_cast<std::uint32_t>(before);
    read.header = static_cast<std::uint32_t>(now);
    read.device = device;
    read.inode = inode;
    read.path = in.rest();
    // Only an absolute path without NUL bytes is accepted; newlines inside it are kept.
    if (read.path.empty() || read.path[0] != '/' || read.path.find('\0') != std::string::npos)
        return false;
    note = read;
    return true;
}

}  // namespace takenote
