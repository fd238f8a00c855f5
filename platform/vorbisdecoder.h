// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis decoder of the audio file reader: libvorbisfile decodes,
// this class finds the links of a chained file (files joined: each begins
// with a page that begins a stream, whatever its serial number) and reads
// them one after the other, each on a decoder of its own that sees only its
// link's bytes (up to the next link, or to a page of a stream it did not
// begin: the rest of a link whose first pages were lost, passed over).
// The first link's rate and channel count are the file's; a later link of
// another rate or channel count is converted to them (see PartConverter),
// and lasts its own frames at the ratio of the rates, rounded.
//
// A link that cannot be read is passed over, and the links after it follow
// on: a link of another codec (Opus, FLAC in Ogg), one whose Vorbis headers
// libvorbisfile refuses, one whose rate is not taken (below 1000 Hz, above
// 768 kHz, or below a sixteenth of the file's rate: it would cost many times
// what it holds), and the pages of a stream whose first pages are lost.
// passedOver() names them; when those after the last link read are all
// damage, the file ends in damage there instead (endsInDamage()).
//
// A link's length is its last granule position when its pages bear it out
// (walking the pages of its stream, every page's checksum is right, no bytes
// between them are damage, no page number is skipped, no granule position
// runs ahead of the audio
// packets completed since the previous one by more than half the codec's
// long block each, and the length is no more than half of each audio
// packet's own block, the one its mode gives: a packet that is no audio,
// its type bit set, or of no mode holds nothing); otherwise the link is decoded once and its frames counted
// (remembered while the file stays unchanged). A link whose decoder ends
// before its length is silence to its end, but for the last link, where
// reading ends with the decoder (short of the length); that silence is no
// more than its audio packets could hold.
//
// Damage inside a link: where the page numbers of its stream skip (pages
// lost, or damaged and stepped over), the decoder meets a hole. The hole
// keeps its time in silence: the granule position of the first page after
// it that bears one says where the audio after it belongs (pages lost
// before the first audio page too, counted from the link's start), and the
// silence is no more than the hole's pages could hold (a packet at each
// side; in its bytes, pages of packets of a byte each, twice the link's
// most compact stretch of pages; pages cut out, their bytes gone, as many
// pages of 255 packets, twice the link's fullest page; a page the numbers
// skip that comes elsewhere in the link, out of order, is not missing);
// beyond that the granule positions say what the pages cannot bear out (and
// where they go back over pages missing, nothing of them): how much audio
// the hole held is not known, and the audio after it follows on.
// A link whose stream has no page that ends it (a download cut short) is
// damage at its end.
// damage() names each once, when a read or a seek reaches or passes it.
//
// Seeks land where reading from the start is: in a link of the file's rate
// whose length its pages bear out, or whose count found its granule
// positions where its audio is everywhere (past a hole, on by the time they
// claim beyond its silence), libvorbisfile's exact seek, which near a hole
// lands before it and decodes on through it;
// elsewhere the link is decoded from where the decoder is, or from the
// link's start when the seek goes back.
#pragma once

#include "platform/audiofile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pal::audiofile_internal {

class VorbisDecoder
{
public:
    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Takes the descriptor; the first link starts at `base`. False when no
    // link is Vorbis libvorbisfile can read.
    bool open(int fd, std::int64_t base);

    int rate() const;
    int channels() const;
    // The frames the file holds at the first link's rate.
    std::int64_t frames() const;

    // Up to `frames` frames, interleaved; 0 at the end.
    std::int64_t read(double* out, std::int64_t frames);
    // Moves to a frame (at most the length); false when the decoder cannot
    // get there.
    bool seek(std::int64_t frame);
    // A link could not be opened again (the file changed).
    bool failed() const;
    // The links passed over, each where the audio after it follows on.
    const std::vector<AudioPassedOver>& passedOver() const;
    // The links after the last one read are all damage: the file's audio
    // ends in damage.
    bool endsInDamage() const;
    // The damaged stretches the reads have met (see AudioFile::damage).
    const std::vector<AudioDamage>& damage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The links of an Ogg file from `base` that a decoder reading only the first
// one (libsndfile's) passes over, all at `at`: every later link, and the
// pages of a stream whose first pages are lost. `endsInDamage` is set when
// they are all damage (and then none is returned).
std::vector<AudioPassedOver> oggLinksAfterTheFirst(int fd, std::int64_t base, std::int64_t at, bool& endsInDamage);

}  // namespace pal::audiofile_internal
