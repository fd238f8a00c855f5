// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder of FLAC in Ogg (what `flac --ogg` makes) for the audio file
// reader: libFLAC's Ogg decoder reads the stream the file's first page
// begins (the pages of any other stream are not its; the reader notes the
// links after the first as passed over, see oggLinksAfterTheFirst).
//
// The file is delivered in STREAMINFO's rate and channels: a frame of other
// channels is spread from mono, mixed to mono or cut to the first channels.
// Every frame is placed at the sample number its header carries, counted
// from the first frame's: the frames of pages lost or damaged (their
// checksum wrong) are silence (libFLAC's own silence for the frames it finds
// missing, and gaps in the numbers), as long as each hole, a block aside,
// is no more than its own pages could hold: those missing where the frames
// before it end (see oggpages.h: in their bytes, a sample at least an
// eighth of its width; pages cut out, twice the stream's fullest page each,
// a page holding no more than its frames could); each hole is a damaged
// stretch, said where the count found it however a read gets there. A frame
// numbered further on than that, or back, follows on (a stream renumbered),
// a damaged stretch, how much audio it held not known. The rate of every
// frame is taken to be STREAMINFO's.
//
// The length is what the file holds. A stream whose pages are whole (every
// page there, its checksum right, the last one ending the stream where
// STREAMINFO's total does) is read as it comes; should a frame of it still
// not be where its number says, the stream is counted then and read on from
// where the reading was. Any other stream is decoded once when opened and
// its frames counted (remembered while the file stays unchanged). A
// stream that ends short of the total its STREAMINFO gives (its frames, and
// its last frame's number) was cut short: its audio ends in damage there,
// which the read that reaches it says.
// Seeks go through libFLAC's seek in a file whose every frame is at its
// number, to a largest block before a hole near the frame sought (libFLAC
// decodes the frames at a hole one way when it reads through and another
// when its seek lands there) and then decode forward; otherwise, or where
// that seek meets damage, they decode forward, or from the start when they
// go back.
#pragma once

#include "platform/audiofile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pal::audiofile_internal {

// Whether the Ogg page at `at` begins a stream of FLAC (its first packet
// "\x7F" "FLAC"), its checksum right.
bool oggFlacAt(int fd, std::int64_t fileSize, std::int64_t at);

class OggFlacDecoder
{
public:
    OggFlacDecoder();
    ~OggFlacDecoder();
    OggFlacDecoder(const OggFlacDecoder&) = delete;
    OggFlacDecoder& operator=(const OggFlacDecoder&) = delete;

    // Takes the descriptor; the first page is at `base`. False when libFLAC
    // finds no FLAC stream it can read there.
    bool open(int fd, std::int64_t base);

    int rate() const;
    int channels() const;
    // The frames the file holds.
    std::int64_t frames() const;

    // Up to `frames` frames, interleaved, each sample in [-1, 1); 0 at the
    // end.
    std::int64_t read(double* out, std::int64_t frames);
    // Moves to a frame (at most the length); false when it cannot be found.
    bool seek(std::int64_t frame);
    // The decoder stopped before the length (the file changed), or the reads
    // have reached the end of a stream cut short.
    bool failed() const;
    // The damaged stretches the reads have met (see AudioFile::damage).
    const std::vector<AudioDamage>& damage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace pal::audiofile_internal
