// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flacscan.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"
#include "platform/flacheader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pal::audiofile_internal {

namespace {

// Reads a 24-bit big-endian number, the width of a metadata block's length. For example, the bytes
// 0x00 0x01 0x22 give 256 + 34 = 290.
std::int64_t be24(const unsigned char* p)
{
    return std::int64_t(p[0]) << 16 | p[1] << 8 | p[2];
}

// Reads eight bytes big-endian, the first byte most significant. STREAMINFO's packed rate,
// channels, sample size and sample count are read this way from byte 10.
std::uint64_t be64(const unsigned char* p)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | p[i];
    return value;
}

}  // namespace

std::size_t FlacBytes::read(void* into, std::size_t bytes, std::int64_t offset) const
{
    std::size_t done = 0;
    // Loops because pread may return fewer bytes than asked for. Stops when all are read or when
    // the position reaches `size`, so the count returned can be short.
    while (done < bytes && offset + static_cast<std::int64_t>(done) < size) {
        const ssize_t got = ::pread(fd, static_cast<char*>(into) + done, bytes - done,
                                    static_cast<off_t>(base + offset + static_cast<std::int64_t>(done)));
        // A read interrupted by a signal before any byte arrived is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file and a negative value means any other error. Either ends the read
        // with what was gathered so far.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

int FlacScan::byteAt(std::int64_t offset)
{
    if (offset < 0 || offset >= mBytes.size)
        return -1;
    // On a miss, the window is reloaded to begin exactly at `offset`. A forward scan then gets up
    // to kFlacWindow bytes from one read.
    if (mWindowAt < 0 || offset < mWindowAt || offset >= mWindowAt + static_cast<std::int64_t>(mWindow.size())) {
        // Grows the vector to a full window first so the read has room. The next line then shrinks
        // it to what was actually read, which is short near the end.
        mWindow.resize(kFlacWindow);
        mWindowAt = offset;
        mWindow.resize(mBytes.read(mWindow.data(), kFlacWindow, offset));
        // Nothing could be read, so the window is marked empty. Without this, a later call could
        // index into an empty vector.
        if (mWindow.empty()) {
            mWindowAt = -1;
            return -1;
        }
    }
    return mWindow[static_cast<std::size_t>(offset - mWindowAt)];
}

bool FlacScan::isMarker(std::int64_t offset) const
{
    unsigned char head[4];
    // Bytes 4 to 7 after "fLaC" are the first block's header. The low seven bits of its type must
    // be 0 (STREAMINFO) and its 24-bit length must be 34. The last-block bit is masked out, so a
    // stream with only STREAMINFO also passes.
    return mBytes.read(head, 4, offset + 4) == 4 && (head[0] & 0x7F) == 0
           && (head[1] << 16 | head[2] << 8 | head[3]) == 34;
}

bool FlacScan::onlyTagsFrom(std::int64_t offset) const
{
    std::int64_t end = mBytes.size;
    unsigned char tag[32];
    // A trailing ID3v1 tag is 128 bytes starting "TAG". It is taken off first, so an APE footer is
    // looked for just before it.
    if (end - offset >= 128 && mBytes.read(tag, 3, end - 128) == 3 && std::memcmp(tag, "TAG", 3) == 0)
        end -= 128;
    // Tag size plus 32 for the header when its flag is set. For example: size 1000, offset 700 and
    // ID3v1 at 872 give end 872; an APE size of 140 with a header then gives 872 - 172 = 700, so
    // the result is true.
    if (end - offset >= 32 && mBytes.read(tag, 32, end - 32) == 32 && std::memcmp(tag, "APETAGEX", 8) == 0) {
        const std::int64_t tagSize = le32(tag + 12);
        const bool header = tag[23] & 0x80;
        end -= tagSize + (header ? 32 : 0);
    }
    return end <= offset;
}

std::int64_t FlacScan::pastTags(std::int64_t offset) const
{
    // Each round steps over one tag, at most 64 times. It stops when a round does not move, so a
    // loop of tags cannot run forever.
    for (int tags = 0; tags < 64; ++tags) {
        unsigned char tag[3];
        std::int64_t next = offset + 128;
        // A 128-byte ID3v1 block is stepped over here. Otherwise the file-wide pastTags is asked,
        // with offsets made absolute by adding `base` and made relative again after.
        if (next > mBytes.size || mBytes.read(tag, 3, offset) != 3 || std::memcmp(tag, "TAG", 3) != 0)
            next = audiofile_internal::pastTags(mBytes.fd, mBytes.base + mBytes.size, mBytes.base + offset) - mBytes.base;
        if (next == offset)
            break;
        offset = next;
    }
    return offset;
}

std::int64_t FlacScan::streamFramesAt(std::int64_t offset, unsigned& rate) const
{
    unsigned char head[4];
    if (mBytes.read(head, 4, offset) != 4 || std::memcmp(head, "fLaC", 4) != 0)
        return -1;
    std::int64_t at = offset + 4;
    // Each metadata block is a 4-byte header (0x80 marks the last block) and a 24-bit length. The
    // walk ends after the last one, where the first frame begins.
    for (bool last = false, first = true; !last; first = false) {
        if (mBytes.read(head, 4, at) != 4)
            return -1;
        last = head[0] & 0x80;
        const std::int64_t length = be24(head + 1);
        if (first) {
            unsigned char info[34];
            if ((head[0] & 0x7F) != 0 || length != 34 || mBytes.read(info, 34, at + 4) != 34)
                return -1;
            // The top 20 bits of the 64 bits at byte 10 are the sample rate, so a block saying
            // 44100 Hz gives 44100 here.
            rate = static_cast<unsigned>(be64(info + 10) >> 44);
        }
        at += 4 + length;
        // A block that runs past the stream's bytes rejects the whole stream.
        if (at > mBytes.size)
            return -1;
    }
    return at;
}

std::int64_t FlacScan::streamInfoAsTheFirstFrameHasIt(unsigned char info[34])
{
    // The block's total sample count is 13 bytes into its 34.
    std::uint64_t claimed = 0;
    // The returned position is absolute, so `base` is taken off to get an offset into these bytes.
    const sf_count_t totalAt = flacTotalAt(mBytes.fd, mBytes.base + mBytes.size, claimed, mBytes.base);
    const std::int64_t blockAt = totalAt - 13 - mBytes.base;
    if (totalAt < 0 || mBytes.read(info, 34, blockAt) != 34)
        return -1;
    unsigned char head[4];
    // Starts at the STREAMINFO header and walks to the end of the metadata, where the frame search
    // starts.
    std::int64_t at = blockAt - 4;
    for (bool last = false; !last;) {
        if (mBytes.read(head, 4, at) != 4)
            return -1;
        last = head[0] & 0x80;
        at += 4 + be24(head + 1);
    }
    // What the first frame carries (of any format).
    FlacFrameHeader first;
    const auto isHeader = [this, &first](std::int64_t offset) {
        return readFlacFrameHeader([this, offset](std::size_t i) { return byteAt(offset + static_cast<std::int64_t>(i)); },
                                   false, first);
    };
    // The limit is clamped to the stream's size inside find. With no marker pointer, it only tests
    // for frame headers.
    if (find(at, INT64_MAX, nullptr, isHeader) < 0)
        return -1;
    const std::uint64_t fields = be64(info + 10);
    if (!first.variableBit) {
        // Fixed blocking only: the minimum and the maximum block size both become the frame's. For
        // example, 4096 = 0x1000 is written as 0x10 0x00 twice.
        info[0] = info[2] = static_cast<unsigned char>(first.block >> 8);
        info[1] = info[3] = static_cast<unsigned char>(first.block & 0xFF);
    }
    const unsigned rate = first.ownRate ? first.rate : 0;
    // A frame that defers its rate to STREAMINFO (0), or a rate too wide for 20 bits, keeps the
    // block's rate.
    const std::uint64_t rateField = rate >= 1 && rate < (1u << 20) ? rate : (fields >> 44);
    // The sample size is stored minus one in 5 bits, so 16 bits becomes 15. A frame giving 0 keeps
    // the block's value.
    const std::uint64_t bitsField = first.bits != 0 ? first.bits - 1 : (fields >> 36) & 31;
    const std::uint64_t channelsField = first.channels - 1;
    // Rate, channels and sample size are replaced, while the low 36 bits (the total sample count)
    // are kept. The result is written back big-endian over bytes 10 to 17.
    const std::uint64_t patched =
        rateField << 44 | channelsField << 41 | bitsField << 36 | (fields & ((std::uint64_t(1) << 36) - 1));
    for (int i = 0; i < 8; ++i)
        info[10 + i] = static_cast<unsigned char>(patched >> (56 - 8 * i));
    return blockAt;
}

}  // namespace pal::audiofile_internal
