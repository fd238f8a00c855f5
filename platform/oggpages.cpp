// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of one Ogg stream (see oggpages.h).
#include "platform/oggpages.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pal::audiofile_internal {

namespace {

// The largest block a FLAC frame holds.
constexpr std::int64_t kMostFlacBlock = 65535;

// Tables of the checksum eight bytes a step: table k gives a byte's share
// followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

const CrcTables& crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[0][i] = r;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
        return t;
    }();
    return tables;
}

std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t crcOn(std::uint32_t crc, const unsigned char* p, std::size_t n)
{
    const CrcTables& t = crcTables();
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t a = crc ^ be32(p), b = be32(p + 4);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][b >> 24]
              ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    for (; n > 0; --n, ++p)
        crc = (crc << 8) ^ t[0][((crc >> 24) ^ *p) & 0xFF];
    return crc;
}

}  // namespace

std::uint32_t oggPageCrc(const unsigned char* page, std::size_t size)
{
    if (size < 26)
        return crcOn(0, page, size);
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    std::uint32_t crc = crcOn(0, page, 22);
    crc = crcOn(crc, zeros, 4);
    return crcOn(crc, page + 26, size - 26);
}

OggStep oggPageAt(Window& window, std::int64_t& at, const unsigned char*& page, std::int64_t& size)
{
    const unsigned char* h = window.look(at, at, 27);
    if (!h || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) {
        // Bytes that are no page: the next page.
        const unsigned char* p = nullptr;
        std::int64_t next = at;
        do {
            ++next;
            p = window.look(next, next, 4);
        } while (p && std::memcmp(p, "OggS", 4) != 0);
        if (!p)
            return OggStep::End;
        at = next;
        return OggStep::Damage;
    }
    const std::size_t segments = h[26];
    if (!(h = window.look(at, at, 27 + segments)))
        return OggStep::End;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
        body += h[27 + i];
    size = static_cast<std::int64_t>(27 + segments + body);
    page = window.look(at, at, static_cast<std::size_t>(size));
    if (!page)
        return OggStep::Cut;
    if (oggPageCrc(page, static_cast<std::size_t>(size)) != le32(page + 22)) {
        // A damaged page: the decoder skips it.
        at += 4;
        return OggStep::Damage;
    }
    return OggStep::Page;
}

void takeOutPagesFound(std::vector<OggPageGap>& gaps, std::vector<std::uint32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // The numbers found from `from` up to, not including, `to`.
    const auto found = [&](std::uint64_t from, std::uint64_t to) {
        const auto at = [&](std::uint64_t n) {
            return std::lower_bound(numbers.begin(), numbers.end(), n,
                                    [](std::uint32_t seen, std::uint64_t x) { return seen < x; });
        };
        return static_cast<std::int64_t>(at(to) - at(from));
    };
    for (OggPageGap& gap : gaps) {
        if (gap.pages <= 0)
            continue;
        // Page numbers run on from 2^32 - 1 to 0.
        const std::uint64_t from = gap.firstSkipped, to = from + static_cast<std::uint64_t>(gap.pages);
        const std::uint64_t wrap = std::uint64_t(1) << 32;
        const std::int64_t there = to <= wrap ? found(from, to) : found(from, wrap) + found(0, to - wrap);
        gap.pages = std::max<std::int64_t>(gap.pages - there, 0);
    }
}

OggStreamPages walkOggStream(int fd, std::int64_t base, std::int64_t fileSize)
{
    OggStreamPages walk;
    Window window{fd};
    bool first = true, ended = false, damaged = false;
    std::uint32_t serial = 0, sequence = 0;
    std::int64_t pageEnd = base;  // of the stream's page before
    // Since the last page that bore a granule position: its position, the
    // pages since (none of them after a gap: -1) and the frames completed.
    std::int64_t granule = 0, pagesSince = -1, framesSince = 0;
    // The packet under way at the end of the page before, and whether it
    // begins as a frame does.
    bool underWay = false, frameUnderWay = false;
    std::int64_t frames = 0;  // completed
    std::vector<std::uint32_t> numbers;  // of the stream's pages
    for (std::int64_t at = base; at + 27 <= fileSize;) {
        const unsigned char* page = nullptr;
        std::int64_t size = 0;
        const OggStep step = oggPageAt(window, at, page, size);
        if (step != OggStep::Page) {
            // Bytes that are no page, a damaged page, or a page cut short
            // (after the stream's end, none of its own).
            damaged = damaged || !ended;
            if (step != OggStep::Damage)
                break;
            continue;
        }
        const std::uint32_t pageSerial = le32(page + 14);
        const bool begins = (page[5] & 0x02) != 0;
        const std::uint32_t number = le32(page + 18);
        if (ended && pageSerial != serial) {
            // After the stream's end only pages of it out of order are its;
            // a stream begun there ends the walk.
            if (begins)
                break;
            at += size;
            continue;
        }
        damaged = damaged || ended;
        if (first) {
            first = false;
            serial = pageSerial;
        } else if (pageSerial != serial) {
            // A stream begun after the walked one ends it; a page of
            // another stream among its pages is not its.
            if (begins && !damaged)
                break;
            damaged = true;
            at += size;
            continue;
        } else if (number != sequence + 1) {
            // Pages missing: the packet under way is lost with them.
            // Numbers that go back skip no page the decoder could have read.
            const std::uint32_t skipped = number - sequence - 1;
            walk.gaps.push_back(
                OggPageGap{pageEnd, at, skipped < (1u << 31) ? std::int64_t(skipped) : 0, frames, sequence + 1});
            damaged = true;
            pagesSince = -1;
            underWay = false;
        } else if (at != pageEnd) {
            // Bytes that are no page between pages that follow each other.
            damaged = true;
        }
        sequence = number;
        numbers.push_back(number);
        ++walk.pages;
        pageEnd = at + size;
        ended = ended || (page[5] & 0x04) != 0;

        // The frames the page completes. A page that goes on with a packet
        // whose start is not under way (lost) begins with the rest of it.
        const std::size_t segments = page[26];
        const unsigned char* lacing = page + 27;
        const unsigned char* content = lacing + segments;
        std::size_t i = 0, offset = 0;
        if ((page[5] & 0x01) != 0 && !underWay) {
            for (; i < segments && lacing[i] == 255; ++i)
                offset += 255;
            offset += i < segments ? lacing[i] : 0;
            i = i < segments ? i + 1 : i;
        }
        bool fresh = !underWay || i > 0;
        for (; i < segments; ++i) {
            if (fresh)
                frameUnderWay = lacing[i] > 0 && content[offset] == 0xFF;
            offset += lacing[i];
            fresh = lacing[i] < 255;
            if (fresh && frameUnderWay) {
                ++frames;
                ++framesSince;
            }
        }
        underWay = !fresh;

        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | page[6 + b];
        const auto position = static_cast<std::int64_t>(std::min<std::uint64_t>(bits, INT64_MAX / 2));
        if (bits != ~std::uint64_t(0)) {
            // A rise the frames completed since could not hold is not the
            // pages' to claim.
            if (pagesSince >= 0 && position > granule && position - granule <= framesSince * kMostFlacBlock)
                walk.fullest = std::max(walk.fullest, static_cast<double>(position - granule)
                                                          / static_cast<double>(pagesSince + 1));
            granule = position;
            pagesSince = 0;
            framesSince = 0;
            walk.lastGranule = position;
        } else if (pagesSince >= 0) {
            ++pagesSince;
        }
        at = pageEnd;
    }
    takeOutPagesFound(walk.gaps, std::move(numbers));
    walk.whole = !first && ended && !damaged;
    walk.end = pageEnd;
    return walk;
}

}  // namespace pal::audiofile_internal
