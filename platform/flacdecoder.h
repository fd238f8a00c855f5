// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC decoder of the audio file reader: libFLAC decodes the frames, this
// class decides which frames there are and where each one goes, so that a
// damaged file reads on as the flac program does and costs what it holds.
//
// The frames are read by the block size, rate, sample size and channels they
// carry (STREAMINFO is only a hint, and libFLAC is given it as the first frame
// has it). The file is delivered in the first frame's rate and channels: a
// frame of other channels is spread from mono, mixed to mono or cut to the
// first channels, a part of another rate is resampled (libsoxr), and then seeks
// decode forward, or from the start of the part they land in when they go
// back. A whole frame right after a whole frame follows it in time, whatever
// number, rate, sample size or channels it carries (a stream renumbered, cut
// out of a longer one, or joined after another: that stream's marker and
// metadata blocks are stepped over, and the tags between the files, an
// ID3v1 tag the first one ends in, an ID3v2 tag the next one starts with);
// a frame of this part's format after
// damage is placed at the sample number its header carries (a frame number
// times the block size, or a sample number) less that renumbering, so the
// audio after a damaged stretch keeps its place; one numbered by frames only
// as a frame of the stream whose blocks its number counts can be: no longer
// than that block (but the first, at 0), and not after that stream's last
// frame, the one shorter than its block. A frame after damage whose number
// does not fit is taken, right after the audio before it, when the frame
// after it starts where it ends, carries the number that follows (the next
// frame number, of whatever block size, or the next sample number) and can
// go on its stream (its rate, channels and sample size, and no longer than
// it when numbered by frames: the header of a long frame made by chance or
// damage right after a frame is no frame of its stream), and the stream read
// before does not go on after its run: the run's headers (each carrying the
// number that follows within what a frame can take) and those among and
// after them are looked at once, and one of this part's format whose number
// fits where the audio before ends, and that the run has not carried, makes
// the run frames put in among the stream's, passed over with the bytes
// before that header (the audio after keeps its place). So is a frame of
// another format taken, which starts a part there as a stream joined after
// the audio before, and a stream's marker with its STREAMINFO block found in
// damage starts one too. Where the decoder meets bytes that are no frame,
// the next frame is found by its header (sync code, fields, CRC-8, a first
// subframe that can begin there) from where the last frame ended, and
// decoding goes on there on the same decoder, without reading the metadata
// again; every readable frame is read, however the damage is scattered.
// The samples a frame after damage skips are silence, delivered block by block,
// never more than the bytes lost could hold of audio (a block, and an eighth of
// the samples' width a frame of all channels: frames of digital silence, a few
// bytes each, are no measure of that); a frame that jumps further, or goes
// back, and is not followed by its next frame, is damage itself. A frame whose
// header is good but whose contents cannot be decoded (CRC-16 wrong, a subframe
// that makes no sense) is silence at its place when it follows the frame before
// it without a gap (as the flac program keeps it), and damage when it was found
// by the search (a header made by chance in junk).
//
// Every damaged stretch a reading meets is noted once (damage()): where it
// begins in the audio delivered, the silence delivered in its place, and
// whether the audio after it keeps its place (nothing lost), follows on (the
// time it held not known) or is not there (bytes after the last readable
// frame that are no tag, a frame cut short at the end: the audio ends
// there, and damagedEnd() says so once a read has reached it).
//
// The cost stays that of the file's bytes: libFLAC is given no more of a frame
// it tries than a frame of that block size can take, in feeds that start
// small and double (a header that follows no frame costs the few bytes
// libFLAC reads before it gives up), and is stopped when it loses the frame
// and would look for another by itself; a header whose first subframe cannot
// begin is not given to libFLAC at all, and once the headers tried in a
// damaged stretch have cost twice its bytes, the search no longer tries a
// header among the bytes looked at twice (one header's look alone, however
// far a header of a long frame made by chance in junk makes it reach, passes
// over no frame after it). In a file read whole at the
// open, bytes given to libFLAC before (for a frame it tried and lost, or read
// ahead for) go to it again only on credit: the first bytes of each frame it
// tries, a window, and twice the bytes the reading has moved on, so that
// however many headers after each other read the same bytes, the bytes are
// given at most about three times (a frame that would need more is damage, as
// the header that read them long is). The credit at each frame a reading can
// start from is kept with it, and libFLAC starts afresh there, so that every
// reading decides alike.
//
// The length is what the file holds: the stream's claim when its frames
// follow each other from the first to its last sample, numbered in order at
// the first frame's rate (a chain of headers from the first frame to the
// last, each carrying the number the one before ends at: headers made by
// chance in the compressed audio are no link of it and change nothing, but
// two off it, one carrying the number that follows the other's, are another
// stream's frames put in among its own), and a seek to that sample finds it
// last; otherwise
// the frames are read once at the open and counted (remembered while the file
// stays unchanged). A seek in a file whose claim held looks for a frame by
// halving the bytes (a frame that decodes whole and the next frame's header
// follows, so that no header made by chance in the audio or in junk is
// taken), then decodes forward to the sample; in a file read at the open it
// starts from a frame that reading took and reads on as that reading did, so
// that every reader of the file, however it gets there, reads every frame
// and every damaged stretch where the reading from the start has it.
#pragma once

#include "platform/audiofile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pal {

class FlacDecoder
{
public:
    FlacDecoder();
    ~FlacDecoder();
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    // Takes the descriptor; the stream (its "fLaC" marker, or an ID3v2 tag
    // before it) starts at `base`. False when it is no FLAC stream libFLAC
    // can read.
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
    // The reads have reached bytes at the end that are no frame and no tag.
    bool damagedEnd() const;
    // The damaged stretches the reads have met (see AudioFile::damage).
    const std::vector<AudioDamage>& damage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The frames libFLAC has been asked to decode in this process, by every FLAC
// reader: what opening and reading FLACs has cost (tests and benchmarks
// read it).
std::int64_t flacFramesDecoded();

}  // namespace pal
