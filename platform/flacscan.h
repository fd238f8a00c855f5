// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a FLAC stream as the FLAC decoder searches them for where its
// frames are: through a window, for frame headers (a caller's test at each
// 0xFF byte), the marker of a stream joined after another, and the tags that
// files end and start with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pal::audiofile_internal {

// A file's bytes from `base` on, `size` of them.
struct FlacBytes
{
    int fd = -1;
    std::int64_t base = 0;
    std::int64_t size = 0;

    // Up to `bytes` bytes from `offset` into `into`; how many there were.
    std::size_t read(void* into, std::size_t bytes, std::int64_t offset) const;
};

// The bytes the search reads at a time.
constexpr std::size_t kFlacWindow = 65536;

class FlacScan
{
public:
    explicit FlacScan(const FlacBytes& bytes) : mBytes(bytes) {}

    // The byte at `offset`, or -1 beyond the end.
    int byteAt(std::int64_t offset);

    // The first offset at or after `offset` and before `limit` at which
    // `isHeader(offset)` (asked at each 0xFF byte) holds; -1: none there.
    // With `marker`, the bytes before it are also looked at for the marker
    // of a stream (see isMarker) in the same pass: one that comes first is
    // given there, and -1 returned.
    template <typename IsHeader>
    std::int64_t find(std::int64_t offset, std::int64_t limit, std::int64_t* marker, IsHeader&& isHeader);

    // Whether the marker at `offset` ("fLaC") is followed by the head of a
    // STREAMINFO block.
    bool isMarker(std::int64_t offset) const;
    // Whether the bytes from `offset` to the end are a tag (ID3v1, APE with
    // or without an ID3v1 after it) or nothing.
    bool onlyTagsFrom(std::int64_t offset) const;
    // Past the tags at `offset` (ID3v1, APEv2 with its header, ID3v2).
    std::int64_t pastTags(std::int64_t offset) const;
    // The marker and metadata blocks of a stream at `offset`, when they are
    // there whole (the first one a STREAMINFO block): where its first frame
    // is, with the rate its STREAMINFO block says in `rate`; -1 otherwise.
    std::int64_t streamFramesAt(std::int64_t offset, unsigned& rate) const;

    // Finds the STREAMINFO block and the first frame by their bytes, and
    // makes the block (its 34 bytes into `info`) say what that frame
    // carries: its block size (a stream of fixed blocks), rate and sample
    // size, so that libFLAC numbers and checks the frames by what they carry
    // (the block is only a hint). Where the block starts; -1 when either is
    // not found.
    std::int64_t streamInfoAsTheFirstFrameHasIt(unsigned char info[34]);

private:
    const FlacBytes& mBytes;
    std::vector<unsigned char> mWindow;
    std::int64_t mWindowAt = -1;
};

template <typename IsHeader>
std::int64_t FlacScan::find(std::int64_t offset, std::int64_t limit, std::int64_t* marker, IsHeader&& isHeader)
{
    static const unsigned char kMarker[] = {'f', 'L', 'a', 'C'};
    limit = std::min(limit, mBytes.size);
    if (marker)
        *marker = -1;
    for (; offset < limit; ++offset) {
        // A marker is looked for in a window that holds all of it.
        if (marker && mWindowAt >= 0 && offset >= mWindowAt
            && offset + 4 > mWindowAt + static_cast<std::int64_t>(mWindow.size()) && offset + 4 <= mBytes.size)
            mWindowAt = -1;
        const int b = byteAt(offset);
        if (b < 0)
            return -1;
        if (b != 0xFF) {
            // Skip to the next 0xFF within the window.
            const auto* start = mWindow.data() + (offset - mWindowAt);
            const auto* end = mWindow.data() + mWindow.size();
            const auto* ff = static_cast<const unsigned char*>(std::memchr(start, 0xFF, static_cast<std::size_t>(end - start)));
            if (marker) {
                // "fLaC" holds no 0xFF: one before the next 0xFF lies before
                // it whole.
                const auto* stop = ff ? ff : end;
                for (const auto* from = start; from < stop;) {
                    const auto* hit = static_cast<const unsigned char*>(
                        ::memmem(from, static_cast<std::size_t>(stop - from), kMarker, sizeof kMarker));
                    if (!hit)
                        break;
                    const std::int64_t at = mWindowAt + (hit - mWindow.data());
                    if (at >= limit)
                        break;
                    if (isMarker(at)) {
                        *marker = at;
                        return -1;
                    }
                    from = hit + 1;
                }
                if (!ff) {
                    // A marker may begin in the window's last bytes.
                    offset = std::max(offset + 1, mWindowAt + static_cast<std::int64_t>(mWindow.size()) - 3) - 1;
                    continue;
                }
            }
            offset = ff ? mWindowAt + (ff - mWindow.data()) - 1 : mWindowAt + static_cast<std::int64_t>(mWindow.size()) - 1;
            continue;
        }
        if (isHeader(offset))
            return offset;
    }
    return -1;
}

}  // namespace pal::audiofile_internal
