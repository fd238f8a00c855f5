// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/wavewriter.h"

#include "foundation/hfile.h"
#include "foundation/translation.h"
#include "foundation/wavesizes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const TDeferredText szFileAlreadyOpened([] { return LLL("File is already opened.", 10219); });
const TDeferredText szInvalidSamplesPerSec([] { return LLL("Invalid samples per second.", 10686); });
const TDeferredText szInvalidChannelCount([] { return LLL("Invalid channel count.", 10710); });
const TDeferredText szInvalidBitsPerSample([] { return LLL("Invalid bits per sample.", 10688); });
const TDeferredText szCantOpenFile([] { return LLL("Cannot open file", 10185); });
const TDeferredText szCantWriteFile([] { return LLL("Cannot write file", 10221); });
const TDeferredText szNotAFile(
    [] { return LLL("Audio is written into files, not into named pipes, sockets or disk devices.", 94214); });

namespace {

constexpr std::uint32_t kHeaderSizeInRiff = 38;  // RIFF size of a file without samples

}  // namespace

TWaveFileWriter::TWaveFileWriter(const hfilename& path, unsigned long sampleRate,
                                 unsigned short channels, unsigned short bits)
{
    Open(path, sampleRate, channels, bits);
}

TWaveFileWriter::~TWaveFileWriter()
{
    Close();
}

void TWaveFileWriter::put16(std::uint16_t v)
{
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    stream.write(bytes, 2);
}

void TWaveFileWriter::put32(std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    stream.write(bytes, 4);
}

bool TWaveFileWriter::Open(const hfilename& path, unsigned long sampleRate, unsigned short channels,
                           unsigned short bits)
{
    if (isOpen) {
        lastError = szFileAlreadyOpened;
        return false;
    }
    if (sampleRate == 0) {
        lastError = szInvalidSamplesPerSec;
        return false;
    }
    if (channels == 0) {
        lastError = szInvalidChannelCount;
        return false;
    }
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        lastError = szInvalidBitsPerSample;
        return false;
    }
    // The header's sizes are completed in place at the end, which a named
    // pipe cannot take (and opening one would wait for its reader); a
    // socket takes nothing and a disk's device is not written over. A
    // character device is written into as it is.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0
        && (S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode) || S_ISBLK(existing.st_mode))) {
        errorNumber = 0;
        lastError = szNotAFile;
        return false;
    }
    errno = 0;
    hfile::open(stream, path, std::ios::out | std::ios::binary);
    if (!stream.is_open() || !stream.good()) {
        errorNumber = errno;
        lastError = szCantOpenFile;
        return false;
    }

    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    auto fail = [this]() {
        errorNumber = errno;
        stream.close();
        lastError = szCantWriteFile;
        return false;
    };
    stream.write("RIFF", 4);
    put32(kHeaderSizeInRiff);
    if (!stream.good())
        return fail();
    stream.write("WAVEfmt ", 8);
    put32(18);
    if (!stream.good())
        return fail();
    put16(1);  // PCM
    put16(channels);
    put32(static_cast<std::uint32_t>(sampleRate));
    put32(static_cast<std::uint32_t>(sampleRate * blockAlign));
    put16(blockAlign);
    put16(bits);
    put16(0);  // no format extension
    stream.write("data", 4);
    if (!stream.good())
        return fail();
    put32(0);
    if (!stream.good())
        return fail();

    lastError = nullptr;
    errorNumber = 0;
    bytesWritten = 0;
    bitsPerSample = static_cast<std::int16_t>(bits);
    path_ = path;
    writeFailed_ = false;
    isOpen = true;
    return true;
}

bool TWaveFileWriter::Write(const void* data, unsigned long bytes)
{
    // Whole samples only, so that the sizes in the header match the bytes in
    // the file.
    const unsigned long sampleBytes = static_cast<unsigned long>(bitsPerSample / 8);
    const std::uint64_t accepted = sampleBytes > 1 ? bytes - bytes % sampleBytes : bytes;
    if (bytesWritten + accepted > kMaxDataBytes) {
        lastError = szCantWriteFile;
        errorNumber = EFBIG;
        return false;
    }
    errno = 0;
    if (bitsPerSample == 16) {
        const std::size_t samples = bytes / 2;
        std::vector<char> le(samples * 2);
        const unsigned char* in = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            le[2 * i] = static_cast<char>(v & 0xFF);
            le[2 * i + 1] = static_cast<char>(v >> 8);
        }
        stream.write(le.data(), static_cast<std::streamsize>(le.size()));
    } else {
        stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(accepted));
    }
    if (!stream.good()) {
        errorNumber = errno;
        lastError = szCantWriteFile;
        writeFailed_ = true;
        return false;
    }
    bytesWritten += accepted;
    return true;
}

void TWaveFileWriter::Close()
{
    if (stream.is_open()) {
        const bool failedBefore = writeFailed_;
        lastError = nullptr;
        stream.clear();
        stream.seekp(4);
        put32(static_cast<std::uint32_t>(bytesWritten + kHeaderSizeInRiff));
        if (!stream.good())
            lastError = szCantWriteFile;
        stream.seekp(42);
        put32(static_cast<std::uint32_t>(bytesWritten));
        if (!stream.good())
            lastError = szCantWriteFile;
        stream.close();
        if (stream.fail() && !lastError)
            lastError = szCantWriteFile;
        if (failedBefore || lastError) {
            trimToFile();
            if (!lastError)
                lastError = szCantWriteFile;
        }
        // On disk before anyone is told that the file is complete.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // A device that keeps nothing has nothing to sync (EINVAL).
            if (::fsync(fd) != 0 && errno != EINVAL && !lastError) {
                errorNumber = errno;
                lastError = szCantWriteFile;
            }
            ::close(fd);
        }
    }
    isOpen = false;
}

void TWaveFileWriter::trimToFile()
{
    // The file's samples are a run of what was written, in order: the whole
    // frames it holds are the recording; a torn last frame goes. Patching
    // the sizes in place needs no new space on a full disk.
    const std::int64_t data = wavesizes::mendWrittenWave(path_);
    if (data >= 0)
        bytesWritten = static_cast<std::uint64_t>(data);
}

bool TWaveFileWriter::UpdateHeader()
{
    if (!isOpen || !stream.is_open() || !stream.good())
        return false;
    const std::streampos end = stream.tellp();
    stream.seekp(4);
    put32(static_cast<std::uint32_t>(bytesWritten + kHeaderSizeInRiff));
    stream.seekp(42);
    put32(static_cast<std::uint32_t>(bytesWritten));
    stream.seekp(end);
    stream.flush();
    return stream.good();
}

void TWaveFileWriter::Reset()
{
    Close();
    bytesWritten = 0;
}
