// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/wavesizes.h"

#include "foundation/hfile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavesizes {
namespace {

std::uint32_t le32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

bool put32(FILE* file, long at, std::uint32_t v)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF),
                                    static_cast<unsigned char>((v >> 16) & 0xFF), static_cast<unsigned char>(v >> 24)};
    return std::fseek(file, at, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

struct Layout
{
    std::uint64_t dataStart = 0;  // the first sample byte
    std::uint32_t blockAlign = 0;
    std::uint32_t riffSize = 0;   // what the header tells
    std::uint32_t dataSize = 0;
};

// The data chunk's start, the frame size and the sizes the header tells,
// from the chunks before the data.
bool readLayout(FILE* file, std::uint64_t fileSize, Layout& layout)
{
    unsigned char head[12];
    if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    layout.riffSize = le32(head + 4);
    std::uint64_t at = 12;
    for (int i = 0; i < kMaxChunks && at + 8 <= fileSize; ++i) {
        unsigned char chunk[8];
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
            return false;
        const std::uint64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            layout.dataStart = at + 8;
            layout.dataSize = static_cast<std::uint32_t>(size);
            return layout.blockAlign != 0;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (size < 16 || std::fread(format, 1, 16, file) != 16)
                return false;
            layout.blockAlign = std::uint32_t(format[12]) | std::uint32_t(format[13]) << 8;
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return false;
}

// The layout of an open file, and its size: false when it is no regular
// file or holds no wave layout.
bool layoutOf(FILE* file, struct stat& info, Layout& layout)
{
    return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)
           && readLayout(file, static_cast<std::uint64_t>(info.st_size), layout)
           && layout.dataStart <= static_cast<std::uint64_t>(info.st_size);
}

// The sample bytes of whole frames a file of `size` bytes holds, as far as
// the RIFF size can count them.
std::uint64_t wholeDataBytes(const Layout& layout, std::uint64_t size)
{
    // The RIFF size counts everything after its own field: the data chunk's
    // start less 8, and the samples.
    const std::uint64_t most = 0xFFFFFFFFull - (layout.dataStart - 8);
    std::uint64_t data = size - layout.dataStart;
    data -= data % layout.blockAlign;
    if (data > most)
        data = most - most % layout.blockAlign;
    return data;
}

// A regular file of this user's, reached without a link, as a stream.
FILE* openOwn(const hfilename& path, int flags, const char* mode)
{
    const int fd = hfile::openOwnFile(path, flags);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

// Whether the bytes from `at` to the end of a file of `size` bytes are
// chunks (a tag list, a cue list), each named by four printable characters.
bool chunksFollow(FILE* file, std::uint64_t at, std::uint64_t size)
{
    for (int i = 0; i < kMaxChunks && at + 8 <= size; ++i) {
        unsigned char chunk[8];
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
            return false;
        for (int c = 0; c < 4; ++c)
            if (chunk[c] < 0x20 || chunk[c] > 0x7E)
                return false;
        const std::uint64_t length = le32(chunk + 4);
        at += 8 + length + (length & 1);
        if (at == size || (at == size + 1 && (length & 1)))
            return true;
    }
    return false;
}

}  // namespace

TMended mendNotedTake(const takenote::TFileNote& note)
{
    TMended result;
    FILE* file = openOwn(hfilename(note.path), O_RDWR, "r+b");
    if (!file)
        return result;
    struct stat info;
    Layout layout;
    if (!layoutOf(file, info, layout) || static_cast<std::uint64_t>(info.st_dev) != note.device
        || static_cast<std::uint64_t>(info.st_ino) != note.inode) {
        std::fclose(file);
        return result;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t told = layout.dataSize;
    const std::uint64_t riffBefore = layout.dataStart - 8 + note.headerBefore;
    const std::uint64_t riffNow = layout.dataStart - 8 + note.header;
    // What the recorder can have written after its last header update.
    const std::uint64_t mostBeyond =
        std::uint64_t(note.recorded.bytesPerSecond) * takenote::kMostSecondsBeyondHeader + (std::uint64_t(1) << 20);
    // The writer sets the RIFF size first, then the data size: killed in
    // between, the header tells the new RIFF size with the old data size.
    const bool isTheTake = (told == note.header || told == note.headerBefore)
                           && (layout.riffSize == riffNow || layout.riffSize == riffBefore)
                           && size >= layout.dataStart + told && size - (layout.dataStart + told) <= mostBeyond
                           && !chunksFollow(file, layout.dataStart + told + (told & 1), size);
    if (!isTheTake) {
        std::fclose(file);
        return result;
    }
    const std::uint64_t data = wholeDataBytes(layout, size);
    bool ok = true;
    if (data != told || layout.riffSize != layout.dataStart - 8 + data) {
        ok = put32(file, 4, static_cast<std::uint32_t>(layout.dataStart - 8 + data))
             && put32(file, static_cast<long>(layout.dataStart - 4), static_cast<std::uint32_t>(data))
             && std::fflush(file) == 0;
        result.changed = ok;
    }
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        result.dataBytes = static_cast<std::int64_t>(data);
    return result;
}

namespace {

// mendWaveSizes on an open file, which it closes.
std::int64_t mendOpenFile(FILE* file)
{
    if (!file)
        return -1;
    struct stat info;
    Layout layout;
    if (!layoutOf(file, info, layout)) {
        std::fclose(file);
        return -1;
    }
    const std::uint64_t data = wholeDataBytes(layout, static_cast<std::uint64_t>(info.st_size));
    bool ok = put32(file, 4, static_cast<std::uint32_t>(layout.dataStart - 8 + data))
              && put32(file, static_cast<long>(layout.dataStart - 4), static_cast<std::uint32_t>(data))
              && std::fflush(file) == 0;
    if (ok && layout.dataStart + data < static_cast<std::uint64_t>(info.st_size))
        ok = ::ftruncate(::fileno(file), static_cast<off_t>(layout.dataStart + data)) == 0;
    ok = std::fclose(file) == 0 && ok;
    return ok ? static_cast<std::int64_t>(data) : -1;
}

}  // namespace

std::int64_t mendWaveSizes(const hfilename& path)
{
    return mendOpenFile(openOwn(path, O_RDWR, "r+b"));
}

std::int64_t mendWrittenWave(const hfilename& path)
{
    return mendOpenFile(hfile::fopen(path, "r+b"));
}

std::int64_t heldDataBytes(const hfilename& path)
{
    FILE* file = openOwn(path, O_RDONLY, "rb");
    if (!file)
        return -1;
    struct stat info;
    Layout layout;
    const bool ok = layoutOf(file, info, layout);
    std::fclose(file);
    if (!ok)
        return -1;
    return static_cast<std::int64_t>(wholeDataBytes(layout, static_cast<std::uint64_t>(info.st_size)));
}

}  // namespace wavesizes
