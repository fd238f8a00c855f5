// SPDX-License-Identifier: GPL-3.0-or-later
// Where the audio of a file starts when libsndfile does not find it at the
// file's first byte: past tags that libsndfile does not step over (ID3v2 with
// a footer, APEv2) and past junk before the first frame of MPEG audio, FLAC
// or Ogg (up to a megabyte of it), as other players find it. Also the pieces
// of that search the MPEG decoder uses: an MPEG frame header read, whether a
// file is MPEG audio from its start or from the end of its tags, and a
// window through which a file is read forward a few bytes at a time.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace pal::audiofile_internal {

// Past the ID3v2 and APEv2 tags at `at`.
sf_count_t pastTags(int fd, sf_count_t fileSize, sf_count_t at);

// Where the tags at the end of a file start (an ID3v1 tag, an APEv2 tag
// before it or at the end); the file's size when it ends in none.
sf_count_t tagsAtTheEnd(int fd, sf_count_t fileSize);

// An MPEG audio frame header: what must stay the same from frame to frame
// (`kind`), and the frame's length in bytes; 0 when `h` is none (free format
// is not taken: its length is not in the header). `format`, when asked: the
// rate and channel count of what the frame decodes to, as one number.
sf_count_t mpegFrame(const unsigned char* h, int& kind, int* format = nullptr);

// Where a FLAC file's STREAMINFO keeps its total sample count (36 bits, from
// the low half of the byte at the offset returned), after an ID3v2 tag when
// the file starts with one, or at `base` when the stream was found there;
// -1 for any other file.
sf_count_t flacTotalAt(int fd, sf_count_t fileSize, std::uint64_t& claim, sf_count_t base = 0);

// What a stream holds after its headers, for a stream in which its decoder
// finds no audio: nothing (the file ends with its headers, or inside them),
// the start of audio that the file ends before it could be whole (a
// download cut short after the headers), or bytes that are no audio
// (damage).
enum class AfterHeaders { Nothing, CutShort, Damage };

// After the metadata blocks of the FLAC stream whose marker is at `base`:
// the start of audio is a frame's sync code, and the file ends before the
// largest frame STREAMINFO allows (every sample stored as it is) could end.
AfterHeaders flacAfterHeaders(int fd, sf_count_t fileSize, sf_count_t base);

// Whether the file, past its tags, starts with an MPEG audio frame that
// holds a Xing, Info or VBRI header (what an encoder writes before the audio
// to say its length: no audio of its own); `after` gets what follows that
// frame before the tags at the end: the start of a frame the file ends
// inside is the audio cut short.
bool mpegHeaderFrame(int fd, sf_count_t fileSize, AfterHeaders& after);

// After the header pages (those without a granule position) of the Ogg
// stream whose first page is at `base`: the start of audio is a page that
// the file ends inside.
AfterHeaders oggAfterHeaders(int fd, sf_count_t fileSize, sf_count_t base);

// Whether a file is MPEG audio from its start or from the end of its tags
// on (the libsndfile subtype of its layer in `subtype`).
bool mpegFile(int fd, sf_count_t fileSize, int& subtype);

// Where the audio of a file libsndfile does not recognise starts when it is
// MPEG audio, FLAC or Ogg, as other players find it: past tags at its start
// that libsndfile does not step over (ID3v2 with a footer, APEv2) and past
// junk before the first frame (up to kJunkLimit bytes of it). A stream is
// taken to start where junk does not look like one by chance: a FLAC
// marker with its STREAMINFO header, an Ogg page that begins a stream and
// whose checksum is right, or four MPEG frames in a row of one version,
// layer and rate (fewer when they end with the file). 0 when none is found.
sf_count_t audioStart(int fd, sf_count_t fileSize);

// A file read forward through a window: the `count` bytes (at most the
// window's size) at a position come from the window when it holds them;
// otherwise the window moves to `from`, the position the caller walks, so
// that looking a few frames ahead of it never moves the window back and
// forth.
struct Window
{
    int fd;
    std::vector<unsigned char> bytes = std::vector<unsigned char>(65536);
    sf_count_t at = 0, end = 0;

    // The bytes in the window, valid until the next look; null when the
    // file ends before them.
    const unsigned char* look(sf_count_t position, sf_count_t from, std::size_t count)
    {
        const auto n = static_cast<sf_count_t>(count);
        if (position < at || position + n > end) {
            ssize_t got = -1;
            do {
                got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(from));
            } while (got < 0 && errno == EINTR);
            at = from;
            end = from + std::max<ssize_t>(got, 0);
            if (position < at || position + n > end)
                return nullptr;
        }
        return bytes.data() + (position - at);
    }

    // The bytes copied into `h`.
    bool get(sf_count_t position, sf_count_t from, unsigned char* h, std::size_t count = 4)
    {
        const unsigned char* p = look(position, from, count);
        if (p)
            std::memcpy(h, p, count);
        return p != nullptr;
    }
};

// The checksum of an Ogg page of `size` bytes (CRC-32 of polynomial
// 0x04C11DB7 over the page with its checksum field zeroed).
std::uint32_t oggCrc(const unsigned char* page, std::size_t size);

// An Ogg page that begins a stream (the first of its stream, no granule
// position yet) whose first packet starts with a codec's identification and
// whose checksum is right, looked at in `window`.
bool oggStartsAt(Window& window, sf_count_t at);

}  // namespace pal::audiofile_internal
