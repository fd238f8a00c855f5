// SPDX-License-Identifier: GPL-3.0-or-later
// The search for where audio starts behind tags and junk (see audiostart.h).
#include "platform/audiostart.h"

#include "platform/audiofile_internal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace pal::audiofile_internal {

namespace {

constexpr sf_count_t kJunkLimit = sf_count_t(1) << 20;

// `header(at, h)` reads the 4 bytes at `at` into `h`.
template <typename Header>
bool mpegChainAt(Header header, sf_count_t fileSize, sf_count_t at)
{
    int first = -1;
    for (int frames = 0; frames < 4; ++frames) {
        unsigned char h[4];
        int kind = 0;
        if (at == fileSize && frames >= 2)
            return true;
        if (at + 4 > fileSize || !header(at, h))
            return false;
        const sf_count_t length = mpegFrame(h, kind);
        if (length == 0 || (first >= 0 && kind != first))
            return false;
        first = kind;
        at += length;
    }
    return true;
}

bool mpegStartsAt(int fd, sf_count_t fileSize, sf_count_t at)
{
    return mpegChainAt([fd](sf_count_t from, unsigned char* h) { return readAt(fd, h, 4, static_cast<off_t>(from)); },
                       fileSize, at);
}

}  // namespace

// The checksum of an Ogg page: CRC-32 of polynomial 0x04C11DB7, not
// reflected, starting at 0, over the page with its checksum field zeroed.
std::uint32_t oggCrc(const unsigned char* page, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// An Ogg page that begins a stream (the first of its stream, no granule
// position yet) whose first packet starts with a codec's identification and
// whose checksum is right; looked at in `window` (a page is smaller than it),
// where it lies.
bool oggStartsAt(Window& window, sf_count_t at)
{
    const unsigned char* h = window.look(at, at, 27);
    if (!h || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0 || h[5] != 0x02 || le32(h + 6) != 0 || le32(h + 10) != 0
        || le32(h + 18) != 0 || h[26] == 0)
        return false;
    const std::size_t segments = h[26];
    if (!(h = window.look(at, at, 27 + segments)))
        return false;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
        body += h[27 + i];
    const std::size_t size = 27 + segments + body;
    const unsigned char* page = window.look(at, at, size);
    if (body < 8 || !page || oggCrc(page, size) != le32(page + 22))
        return false;
    const unsigned char* packet = page + 27 + segments;
    return std::memcmp(packet, "\x01vorbis", 7) == 0 || std::memcmp(packet, "OpusHead", 8) == 0
           || std::memcmp(packet, "\x7F" "FLAC", 5) == 0 || std::memcmp(packet, "Speex   ", 8) == 0;
}

namespace {

// Whether `head` (26 bytes) is a FLAC marker followed by the STREAMINFO
// block's header; `claim` gets the total sample count it claims.
bool streamInfoAt(const unsigned char* head, std::uint64_t& claim)
{
    if (std::memcmp(head, "fLaC", 4) != 0 || (head[4] & 0x7F) != 0 || head[5] != 0 || head[6] != 0 || head[7] != 34)
        return false;
    claim = (std::uint64_t(head[21] & 0x0F) << 32) | (std::uint64_t(head[22]) << 24) | (std::uint64_t(head[23]) << 16)
            | (std::uint64_t(head[24]) << 8) | head[25];
    return true;
}

}  // namespace

sf_count_t pastTags(int fd, sf_count_t fileSize, sf_count_t at)
{
    for (int tags = 0; tags < 64; ++tags) {
        unsigned char h[32];
        if (at + 10 > fileSize || !readAt(fd, h, 10, static_cast<off_t>(at)))
            break;
        if (std::memcmp(h, "ID3", 3) == 0 && h[3] != 0xFF && h[4] != 0xFF && (h[6] | h[7] | h[8] | h[9]) < 0x80) {
            const sf_count_t size = (sf_count_t(h[6]) << 21) | (sf_count_t(h[7]) << 14) | (sf_count_t(h[8]) << 7) | h[9];
            at += 10 + size + ((h[5] & 0x10) ? 10 : 0);
            continue;
        }
        // An APEv2 header (flag bit 29): its size counts the items and the
        // footer.
        if (at + 32 <= fileSize && readAt(fd, h, 32, static_cast<off_t>(at)) && std::memcmp(h, "APETAGEX", 8) == 0
            && (le32(h + 20) & (1u << 29)) != 0) {
            at += 32 + static_cast<sf_count_t>(le32(h + 12));
            continue;
        }
        break;
    }
    return at;
}

sf_count_t tagsAtTheEnd(int fd, sf_count_t fileSize)
{
    sf_count_t end = fileSize;
    unsigned char tag[32];
    if (end >= 128 && readAt(fd, tag, 3, static_cast<off_t>(end - 128)) && std::memcmp(tag, "TAG", 3) == 0)
        end -= 128;
    if (end >= 32 && readAt(fd, tag, 32, static_cast<off_t>(end - 32)) && std::memcmp(tag, "APETAGEX", 8) == 0) {
        const sf_count_t size = static_cast<sf_count_t>(le32(tag + 12)) + ((tag[23] & 0x80) ? 32 : 0);
        if (size <= end)
            end -= size;
    }
    return end;
}

sf_count_t mpegFrame(const unsigned char* h, int& kind, int* format)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;  // version 3: MPEG-1; layer 3: I
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (h[3] & 3) == 2)
        return 0;
    static const short kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const sf_count_t bitrate = 1000 * sf_count_t(kbps[mpeg1 ? 0 : 1][3 - layer][bitrateIndex]);
    kind = (version << 4) | (layer << 2) | rateIndex;
    if (format)
        *format = rate * 2 + ((h[3] >> 6) == 3 ? 0 : 1);
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    return (layer == 1 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
}

sf_count_t flacTotalAt(int fd, sf_count_t fileSize, std::uint64_t& claim, sf_count_t base)
{
    sf_count_t start = base;
    unsigned char tag[10];
    if (base == 0 && fileSize >= 10 && readAt(fd, tag, 10, 0) && std::memcmp(tag, "ID3", 3) == 0) {
        const sf_count_t size = (sf_count_t(tag[6] & 0x7F) << 21) | (sf_count_t(tag[7] & 0x7F) << 14)
                                | (sf_count_t(tag[8] & 0x7F) << 7) | sf_count_t(tag[9] & 0x7F);
        start = 10 + size + ((tag[5] & 0x10) ? 10 : 0);
    }
    unsigned char head[26];
    if (start + 26 > fileSize || !readAt(fd, head, 26, static_cast<off_t>(start)) || !streamInfoAt(head, claim))
        return -1;
    return start + 21;
}

AfterHeaders flacAfterHeaders(int fd, sf_count_t fileSize, sf_count_t base)
{
    // STREAMINFO: the largest block, the channels and the sample size.
    unsigned char info[14];
    if (!readAt(fd, info, 14, static_cast<off_t>(base + 8)))
        return AfterHeaders::Nothing;
    const sf_count_t block = (sf_count_t(info[2]) << 8) | info[3];
    const sf_count_t channels = ((info[12] >> 1) & 7) + 1;
    const sf_count_t bits = (sf_count_t(info[12] & 1) << 4 | info[13] >> 4) + 1;
    // Each block: a byte of its type and whether it is the last, and its
    // length in 24 bits.
    sf_count_t at = base + 4;
    for (;;) {
        unsigned char h[4];
        if (at + 4 > fileSize || !readAt(fd, h, 4, static_cast<off_t>(at)))
            return AfterHeaders::Nothing;
        at += 4 + ((sf_count_t(h[1]) << 16) | (sf_count_t(h[2]) << 8) | h[3]);
        if (h[0] & 0x80)
            break;
    }
    // Tags at the end hold no audio.
    const sf_count_t end = tagsAtTheEnd(fd, fileSize);
    unsigned char sync[2];
    if (at >= end)
        return AfterHeaders::Nothing;
    if (at + 2 > end || !readAt(fd, sync, 2, static_cast<off_t>(at)) || sync[0] != 0xFF || (sync[1] & 0xFE) != 0xF8)
        return AfterHeaders::Damage;
    // A header of at most 16 bytes, per channel a subframe's header byte
    // and the samples at one bit more than their size (a side channel),
    // the CRC-16.
    const sf_count_t largest = 18 + channels * (1 + ((block > 0 ? block : 65535) * (bits + 1) + 7) / 8);
    return end - at < largest ? AfterHeaders::CutShort : AfterHeaders::Damage;
}

bool mpegHeaderFrame(int fd, sf_count_t fileSize, AfterHeaders& after)
{
    const sf_count_t at = pastTags(fd, fileSize, 0);
    unsigned char frame[48];
    int kind = 0;
    if (at + 48 > fileSize || !readAt(fd, frame, 48, static_cast<off_t>(at)))
        return false;
    const sf_count_t length = mpegFrame(frame, kind);
    if (length < 48)
        return false;
    bool header = false;
    for (std::size_t i = 4; i + 4 <= sizeof frame && !header; ++i)
        header = std::memcmp(frame + i, "Xing", 4) == 0 || std::memcmp(frame + i, "Info", 4) == 0
                 || std::memcmp(frame + i, "VBRI", 4) == 0;
    if (!header)
        return false;
    const sf_count_t next = at + length, end = tagsAtTheEnd(fd, fileSize);
    unsigned char h[4];
    if (next >= end)
        after = AfterHeaders::Nothing;
    else if (next + 4 <= end && readAt(fd, h, 4, static_cast<off_t>(next)) && mpegFrame(h, kind) > end - next)
        after = AfterHeaders::CutShort;
    else
        after = AfterHeaders::Damage;
    return true;
}

AfterHeaders oggAfterHeaders(int fd, sf_count_t fileSize, sf_count_t base)
{
    // Tags at the end hold no audio.
    const sf_count_t end = tagsAtTheEnd(fd, fileSize);
    for (sf_count_t at = base;;) {
        if (at >= end)
            return AfterHeaders::Nothing;
        unsigned char h[27 + 255];
        const sf_count_t left = end - at;
        const auto head = static_cast<std::size_t>(std::min<sf_count_t>(27, left));
        if (!readAt(fd, h, head, static_cast<off_t>(at)) || std::memcmp(h, "OggS", std::min<std::size_t>(4, head)) != 0)
            return AfterHeaders::Damage;
        if (head < 27 || left < 27 + h[26])
            return AfterHeaders::CutShort;
        if (!readAt(fd, h + 27, h[26], static_cast<off_t>(at + 27)))
            return AfterHeaders::Damage;
        sf_count_t size = 27 + h[26];
        for (int i = 0; i < h[26]; ++i)
            size += h[27 + i];
        if (at + size > end)
            return AfterHeaders::CutShort;
        // A page with a granule position holds audio: its decoder found
        // none in it.
        bool granule = false;
        for (int i = 6; i < 14; ++i)
            granule = granule || h[i] != 0;
        if (granule)
            return AfterHeaders::Damage;
        at += size;
    }
}

bool mpegFile(int fd, sf_count_t fileSize, int& subtype)
{
    const sf_count_t at = pastTags(fd, fileSize, 0);
    unsigned char h[4];
    if (!readAt(fd, h, 4, static_cast<off_t>(at)) || !mpegStartsAt(fd, fileSize, at))
        return false;
    const int layer = (h[1] >> 1) & 3;
    subtype = layer == 3 ? SF_FORMAT_MPEG_LAYER_I : layer == 2 ? SF_FORMAT_MPEG_LAYER_II : SF_FORMAT_MPEG_LAYER_III;
    return true;
}

sf_count_t audioStart(int fd, sf_count_t fileSize)
{
    const sf_count_t from = pastTags(fd, fileSize, 0);
    const sf_count_t to = std::min(fileSize - 3, from + kJunkLimit);
    Window window{fd};
    // Every look goes through the window: a step costs no system call of
    // its own, whatever the junk looks like.
    for (sf_count_t here = from; here < to; ++here) {
        unsigned char b[26];
        int kind = 0;
        std::uint64_t claim = 0;
        if (!window.get(here, here, b))
            break;
        const auto header = [&window, here](sf_count_t at, unsigned char* h) { return window.get(at, here, h); };
        if ((b[0] == 0xFF && mpegFrame(b, kind) > 0 && mpegChainAt(header, fileSize, here))
            || (std::memcmp(b, "fLaC", 4) == 0 && window.get(here, here, b, 26) && streamInfoAt(b, claim))
            || (std::memcmp(b, "OggS", 4) == 0 && oggStartsAt(window, here)))
            return here;
    }
    return 0;
}

}  // namespace pal::audiofile_internal
