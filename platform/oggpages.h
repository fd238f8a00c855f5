// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of one Ogg stream, walked before its audio is decoded: whether
// they are all there (a file the decoder can read without counting its
// frames first), and where pages of it are missing (holes the decoder
// meets), with what the missing pages could have held.
#pragma once

#include "platform/audiostart.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pal::audiofile_internal {

// Pages of a stream missing where its page numbers skip: the bytes from the
// end of the page before to the page after (damaged pages, bytes that are
// no page; none where pages were cut out), how many page numbers are
// skipped, and the FLAC frames (packets that begin with a frame's first
// byte, 0xFF) the stream's pages completed before it: a decoder meets the
// hole after as many frames (the packet the pages missing cut is lost).
struct OggPageGap
{
    std::int64_t from = 0, to = 0;
    std::int64_t pages = 0;
    std::int64_t frames = 0;
    std::uint32_t firstSkipped = 0;  // the number of the first page skipped
};

// A page a gap skips that its stream has elsewhere (pages out of order) is
// not missing: takes such pages out of the gaps' counts, given the numbers
// of all the stream's pages.
void takeOutPagesFound(std::vector<OggPageGap>& gaps, std::vector<std::uint32_t> numbers);

// What walking the pages of the stream a file's first page begins finds.
struct OggStreamPages
{
    // Every page of the stream follows the one before, its number next, its
    // checksum right, no bytes between them, no page of another stream
    // among them, and the last one ends the stream.
    bool whole = false;
    std::int64_t lastGranule = -1;  // of the last page that bears one (-1: none)
    // The most frames a page held where pages follow each other (0: none
    // seen), from granule positions that rise by no more than the FLAC
    // frames completed since could hold (a largest block each).
    double fullest = 0;
    // Where page numbers skip (bytes that are no page between pages that
    // follow each other lose no packet: no gap), in order.
    std::vector<OggPageGap> gaps;
    std::int64_t pages = 0;        // of the stream, whole
    std::int64_t end = 0;          // where the stream's last page ends
};

// Walks the pages from `base` (the first page of the stream) to the first
// page of a stream begun after it, or the end of the file: after the page
// that ends the stream only pages of the stream (out of order) count, and
// pages its numbers skip that come elsewhere in it are not missing. Reads
// every byte once.
OggStreamPages walkOggStream(int fd, std::int64_t base, std::int64_t fileSize);

// What a walk over Ogg pages finds at a place.
enum class OggStep
{
    Page,    // a whole page, its checksum right
    Damage,  // bytes that are no page, or a page damaged: the walk goes on
    Cut,     // a page whose bytes the end of the file cuts short
    End,     // no page up to the end of the file
};

// Looks at `at` in `window`: a Page (`page` and `size` set, valid until the
// window's next look, `at` unchanged), Damage (`at` moved on to where the
// next page may begin), a page Cut short, or the End.
OggStep oggPageAt(Window& window, std::int64_t& at, const unsigned char*& page, std::int64_t& size);

// The checksum of an Ogg page of `size` bytes (CRC-32 of polynomial
// 0x04C11DB7 over the page with its checksum field zeroed), eight bytes a
// step.
std::uint32_t oggPageCrc(const unsigned char* page, std::size_t size);

}  // namespace pal::audiofile_internal
