// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC decoder of the audio file reader: frames found by their headers
// (flacheader.h) and placed at their own sample numbers, libFLAC decoding
// each one (flacframedecoder.h); where the next frame does not follow the
// last one whole, the search and the damaged stretches are flacrecovery.h's.
// See flacdecoder.h for what it does with damage.
#include "platform/flacdecoder.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"
#include "platform/flacframe.h"
#include "platform/flacframedecoder.h"
#include "platform/flacheader.h"
#include "platform/flacrecovery.h"
#include "platform/flacstarts.h"
#include "platform/partconverter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace pal {

namespace {

constexpr std::size_t kWindow = audiofile_internal::kFlacWindow;
// The changes of rate read: each one starts a resampler afresh and drains
// the one before (a third of a millisecond), which frames of a few bytes
// in turns of rates must not make the cost of a file. Past this many the
// frames of another rate are damage.
constexpr int kMostRateChanges = 4096;

// No frame of `block` samples of `channels` takes more bytes than 32 bits a
// sample and its headers (an encoder stores a block that does not pack as
// it is).
std::int64_t mostFrameBytes(unsigned block, unsigned channels)
{
    return 64 + static_cast<std::int64_t>(channels) * (5 * static_cast<std::int64_t>(block) + 64);
}

// Where a reading can start as from the file's start (see flacstarts.h).
using PartStart = audiofile_internal::FlacPartStart;

// Lengths counted by decoding, by file identity, whether a part of another
// rate was found on the way, where such parts start, and where a reading
// can start (damage, frames numbered in other ways, streams joined): what a
// reader of the file learns of it reading from the start, so that every
// reader of the file seeks by the same knowledge and reads every frame
// where the reading from the start has it.
struct Counted
{
    std::int64_t length;
    bool mixed;
    std::vector<PartStart> parts;
    std::int64_t changesEnd;
    std::vector<PartStart> restarts;
    bool readWhole;
};

std::map<audiofile_internal::CountKey, Counted>& counted()
{
    static std::map<audiofile_internal::CountKey, Counted> lengths;
    return lengths;
}

}  // namespace

struct FlacDecoder::Impl
{
    int fd = -1;
    std::int64_t base = 0;
    std::int64_t size = 0;  // of the stream from `base`
    audiofile_internal::FlacBytes bytes;
    // libFLAC, decoding the frames tried.
    std::unique_ptr<audiofile_internal::FlacFrameDecoder> frames;
    // The bytes the frame search looks at.
    std::unique_ptr<audiofile_internal::FlacScan> scan;

    // The STREAMINFO block (its 34 bytes from `infoAt`, -1: not found), as
    // libFLAC is given it: with the block size, rate and sample size the
    // frames carry, so that libFLAC numbers and checks the frames by what
    // they carry (the block is only a hint).
    std::int64_t infoAt = -1;
    unsigned char info[34] = {};

    // What the frames of the part read now carry (streams joined, or frames
    // whose format changes): the search after damage looks for frames of
    // this format, a frame right after a whole frame (and the first frame
    // of a stream joined after this one) may be of any. `partRate` is also
    // the rate of a frame whose header says "the stream's".
    unsigned partRate = 0, partBits = 0, partChannels = 0;
    // A frame header at this offset may carry any format (-1: none).
    std::int64_t looseAt = -1;
    // The halving of a seek takes frames of the stream's rate and any sample
    // size and channels; the look at the frames' numbers, and the search
    // after damage, of any format.
    bool seekingAnyFormat = false;
    bool listingAnyFormat = false;
    // The format of the last header headerAt() took (its bits 0: the
    // STREAMINFO block's, as libFLAC takes it), and its length.
    unsigned headRate = 0, headBits = 0, headChannels = 0;
    std::int64_t headLength = 0;
    // What the next frame of its stream carries more than it: its block
    // (sample numbers), or the stream's (frame numbers; the last frame of
    // a stream is shorter, and a stream of another block size joined after
    // this one is numbered by this one's block).
    std::int64_t headStep = 0;
    // What it says of the stream it is of.
    audiofile_internal::FlacFrameKind headKind;
    // The block of kWindow bytes at whose first whole frame a reading of a
    // file read whole at the open starts libFLAC afresh (see nextFrame).
    std::int64_t freshFrom = 0;

    // The stream.
    // The rate and channels delivered are the first frame's; frames of
    // other channels are mixed or spread to them and parts of other rates
    // resampled to it.
    unsigned rate = 0, channels = 0, bits = 0, minBlock = 0, maxBlock = 0;
    std::uint64_t claim = 0;
    std::int64_t firstFrame = 0;  // offset of the first frame
    std::int64_t length = 0;

    // Decoding: the sample the next frame should start at, where the last
    // frame taken ended, where the search for the next one starts.
    std::int64_t expected = 0;
    std::int64_t lastEnd = 0;
    // The frame before was decoded whole and ended at `lastEnd`: a whole
    // frame that starts there follows it in time, whatever its number says.
    bool lastWhole = true;
    // The frame before was the last of a stream numbered by frames (shorter
    // than the blocks its number counts): no frame after damage goes by
    // that numbering (see flacPlaceableByNumber).
    bool lastEndsItsStream = false;
    // What the frames' numbers say less where they are placed (a stream
    // renumbered, or cut out of a longer one).
    std::int64_t shift = 0;
    // The sample number libFLAC expects of the next frame (-1: unknown).
    std::int64_t libflacNext = -1;
    std::int64_t scanFrom = 0;
    std::int64_t takenAt = -1;  // the header of the last frame taken
    // How far the headers after a frame whose number does not fit have been
    // looked at for the stream before going on (see streamGoesOnAfter):
    // a frame among them is taken without looking again.
    std::int64_t walkedTo = 0;
    std::int64_t libflacAt = -1;  // where libFLAC's input stands; -1: unknown
    std::int64_t at = 0;          // the sample delivered next
    std::int64_t silence = 0;     // samples of a gap still to deliver
    std::vector<double> pending;  // the last frame's samples, interleaved
    std::size_t pendingPos = 0;   // samples of `pending` delivered
    // Delivered before the gap and the frame in `pending`: what the
    // resampler of a part of another rate held when that part ended.
    std::vector<double> tail;
    std::size_t tailPos = 0;
    // The resampler of the part of another rate read now (frames come
    // mapped to the stream's channels).
    audiofile_internal::BasicPartConverter<double> converter;
    // A part of another rate has been read: positions are found by decoding,
    // from the start of the part before them (by sample, ascending; the
    // file's start not among them).
    bool mixed = false;
    std::vector<PartStart> parts;
    // Where readings of a file read whole at the open start from, noted by
    // the open's reading (see noteRestart).
    audiofile_internal::FlacRestarts restarts;
    bool noting = false;
    bool readWhole = false;
    // The changes of rate read from the start, and the offset from which
    // frames of another rate are no longer taken (see kMostRateChanges):
    // found by the first reading from the start, so that every reading
    // takes the same frames.
    int rateChanges = 0;
    std::int64_t changesEnd = INT64_MAX;
    std::vector<double> converted;  // the converter's output
    bool ended = false;
    bool damagedEnd = false;
    // The damaged stretches met, and the search's cost in the one read now.
    audiofile_internal::FlacRecovery recovery;

    ~Impl()
    {
        frames.reset();
        if (fd >= 0)
            ::close(fd);
    }

    int byteAt(std::int64_t offset) { return scan->byteAt(offset); }

    // A frame header at `offset` whose fields agree with the stream and
    // whose CRC-8 is right: its first sample in `sample`.
    bool headerAt(std::int64_t offset, std::int64_t& sample, unsigned* blockSize = nullptr)
    {
        audiofile_internal::FlacFrameHeader h;
        if (!audiofile_internal::readFlacFrameHeader(
                [this, offset](std::size_t i) { return byteAt(offset + static_cast<std::int64_t>(i)); },
                minBlock != maxBlock, h))
            return false;
        const bool anyFormat = offset == looseAt || listingAnyFormat;
        const bool anyLayout = anyFormat || seekingAnyFormat;
        if ((h.channels != partChannels || (h.bits != 0 && h.bits != partBits)) && !anyLayout)
            return false;
        if (h.ownRate && !anyFormat && h.rate != (seekingAnyFormat ? rate : partRate))
            return false;
        if (h.ownRate && !partRateTaken(h.rate))
            return false;
        headRate = h.ownRate ? h.rate : partRate;
        headBits = h.bits;
        headChannels = h.channels;
        headLength = h.length;
        headStep = h.sampleNumbered ? h.block : minBlock;
        headKind = audiofile_internal::FlacFrameKind{headRate, h.bits, h.channels, h.block, !h.sampleNumbered};
        sample = static_cast<std::int64_t>(h.sampleNumbered ? h.number : h.number * minBlock);
        if (blockSize)
            *blockSize = h.block;
        return true;
    }

    // The first frame header that starts at or after `offset` and before
    // `limit` (-1: none there); with `marker`, a stream's marker before it
    // (see FlacScan::find).
    std::int64_t findHeader(std::int64_t offset, std::int64_t& sample, unsigned* blockSize = nullptr,
                            std::int64_t limit = INT64_MAX, std::int64_t* marker = nullptr)
    {
        return scan->find(offset, limit, marker, [&](std::int64_t at) { return headerAt(at, sample, blockSize); });
    }

    // Whether the byte after the frame header at `offset` (the one
    // headerAt() took last) can start a subframe: headers that follow no
    // frame (a run of them, or one made by chance in junk) are mostly passed
    // over here, without asking libFLAC.
    bool subframeFollows(std::int64_t offset) { return audiofile_internal::flacSubframeCanBegin(byteAt(offset + headLength)); }

    // Whether frames of `frameRate` are read (see audiofile_internal::kMostUpsampling).
    bool partRateTaken(unsigned frameRate) const { return audiofile_internal::partRateTaken(frameRate, rate); }

    // Whether the frames from the first frame up to `limit` follow each
    // other, read from their headers alone (sync, fields, CRC-8) through the
    // window: a chain of headers from the first frame, carrying sample 0, on,
    // each carrying the number the one before ends at, at the stream's rate,
    // up to `lastFrame`, the frame that ends at the claim. A header made by chance in a
    // frame's compressed audio carries no such number and is passed over;
    // damage, a stream joined after another and frames numbered otherwise
    // break the chain: no next frame is found within what a frame can take
    // (the file is then read whole at the open). So do another stream's
    // frames put in among the chain's (within what a frame can take of each
    // other): two headers off the chain, one within what the other's frame
    // can take carrying the number that follows it, of a frame that goes on
    // its stream (see flacGoesOnAs), which a seek by their numbers would
    // take for the stream's.
    bool framesFollowEachOther(std::int64_t limit, std::int64_t claimed, std::int64_t lastFrame)
    {
        std::int64_t chainNext = 0, chainEnd = 0, chainAt = -1, reach = firstFrame + 1, carried = 0;
        std::int64_t offNext = -1, offReach = -1;
        audiofile_internal::FlacFrameKind offKind;
        bool chained = false, follow = true;
        unsigned block = 0;
        listingAnyFormat = true;
        for (std::int64_t offset = firstFrame;
             follow && (offset = findHeader(offset, carried, &block, std::min(limit, reach))) >= 0; ++offset) {
            if (chained && carried != chainNext) {
                // A header off the chain: the next one of another stream's
                // frames after the one before?
                follow = !(offset <= offReach && carried == offNext
                           && audiofile_internal::flacGoesOnAs(offKind, headKind));
                offNext = carried + headStep;
                offReach = offset + mostFrameBytes(block, headChannels);
                offKind = headKind;
                continue;
            }
            if (carried != chainNext || (!chained && offset != firstFrame))
                continue;
            follow = headRate == rate;
            chained = true;
            chainAt = offset;
            chainNext = carried + headStep;
            chainEnd = carried + block;
            reach = offset + mostFrameBytes(block, headChannels) + 1;
        }
        listingAnyFormat = false;
        return follow && chained && chainAt == lastFrame && chainEnd == claimed;
    }

    // Steps over the marker and metadata blocks of streams joined after the
    // last frame (a file followed by others; one without frames, too),
    // which take no time: their frames follow the frames before. The last
    // STREAMINFO block's rate is that of its frames whose headers say "the
    // stream's".
    void skipJoinedMetadata()
    {
        for (std::int64_t from = -1; from != lastEnd;) {
            from = lastEnd;
            skipOneStreamsMetadata();
        }
    }

    // A stream's metadata at `lastEnd`, or after the tags there that files
    // end and start with (ID3v1, APEv2, ID3v2): files joined whole, tags and
    // all, are no damage.
    void skipOneStreamsMetadata()
    {
        if (stepOverStream(lastEnd))
            return;
        // (looked at through the window, which holds the next frame's
        // header: a frame costs no read of its own here)
        const int first = byteAt(lastEnd);
        if (first != 'T' && first != 'I' && first != 'A')
            return;
        const std::int64_t past = scan->pastTags(lastEnd);
        if (past != lastEnd && scan->isMarker(past))
            stepOverStream(past);
    }

    // Steps over the marker and metadata blocks of a stream that start at
    // `offset`, to its first frame, and takes its rate; false when they are
    // not there whole.
    bool stepOverStream(std::int64_t offset)
    {
        unsigned streamRate = 0;
        const std::int64_t at = scan->streamFramesAt(offset, streamRate);
        if (at < 0)
            return false;
        if (partRateTaken(streamRate))
            partRate = streamRate;
        lastEnd = scanFrom = at;
        return true;
    }

    // The first marker of a stream (see FlacScan::isMarker) at or after
    // `offset` and before `limit` (-1: none there).
    std::int64_t findMarker(std::int64_t offset, std::int64_t limit)
    {
        std::int64_t sample = 0, marker = -1;
        for (std::int64_t found = 0; (found = findHeader(offset, sample, nullptr, limit, &marker)) >= 0;)
            offset = found + 1;
        return marker;
    }

    // Ends the resampler of the part before: what it still holds goes to
    // `tail`.
    void endResampler()
    {
        if (!converter.active())
            return;
        tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tailPos));
        tailPos = 0;
        converter.finish(tail);
    }

    // `pending` and `silence`, at `frameRate`, made the stream's rate: the
    // frame through the resampler of its part, the gap before it scaled.
    // False when no resampler can be made.
    bool toTheStreamRate(unsigned frameRate)
    {
        const int from = static_cast<int>(frameRate), n = static_cast<int>(channels);
        if (converter.active() && converter.fromRate() != from)
            endResampler();
        if (frameRate == rate)
            return true;
        mixed = true;
        if (!converter.active() && !converter.start(from, n, static_cast<int>(rate), n))
            return false;
        silence = static_cast<std::int64_t>(static_cast<long double>(silence) * rate / frameRate + 0.5L);
        converted.clear();
        if (!converter.push(pending.data(), pending.size() / channels, converted))
            return false;
        pending.swap(converted);
        return true;
    }

    // Notes the start of a part of another rate than the frames before it
    // (see noteFlacPartStart).
    void noteStart(const PartStart& start) { audiofile_internal::noteFlacPartStart(parts, start); }

    // Notes a frame a reading can start from while the open reads the file
    // whole (see FlacRestarts::note).
    void noteRestart(const PartStart& start, bool afterDamage)
    {
        if (noting)
            restarts.note(start, afterDamage, firstFrame);
    }

    // Starts the credit of a reading from `offset`, or as another reading
    // had it at a frame it took (`start`).
    void startCredit(std::int64_t offset, const PartStart* start = nullptr)
    {
        frames->credit = start ? start->credit : static_cast<std::int64_t>(kWindow) - 2 * offset;
        frames->givenTo = start ? start->givenTo : offset;
        freshFrom = (offset / static_cast<std::int64_t>(kWindow) + 1) * static_cast<std::int64_t>(kWindow);
    }

    // The first frame at or after `offset` whose header starts before
    // `limit`, is followed within what a frame of its block size can take by
    // the header of the next frame, and decodes whole (-1: none): a header
    // made by chance in a frame's audio, or in junk, tells nothing of where
    // the frames are, and a seek that started there would place the frames
    // after it by its number. Headers are looked at no further than two
    // frames of the first one's block size on (and a window), where frames
    // follow each other: bytes made of headers that follow no frame cost
    // that much a look, not the rest of the file.
    std::int64_t findWholeFrame(std::int64_t offset, std::int64_t& sample, std::int64_t limit)
    {
        unsigned block = 0;
        std::int64_t found = findHeader(offset, sample, &block, limit);
        std::int64_t reach = -1;
        while (found >= 0) {
            const std::int64_t carried = sample, step = headStep;
            const unsigned foundBits = headBits, foundChannels = headChannels;
            const std::int64_t mostBytes = mostFrameBytes(block, foundChannels);
            if (reach < 0)
                reach = std::min(limit, found + 2 * mostBytes + static_cast<std::int64_t>(kWindow));
            if (!subframeFollows(found)) {
                found = findHeader(found + 1, sample, &block, reach);
                continue;
            }
            std::int64_t next = 0;
            unsigned nextBlock = 0;
            const std::int64_t after = findHeader(found + 1, next, &nextBlock, found + mostBytes + 1);
            if (after >= 0 && next == carried + step
                && decodesWhole(found, carried, foundBits, foundChannels, mostBytes)) {
                sample = carried;
                return found;
            }
            if (after < 0) {
                // No header within its reach: look on past it.
                found = findHeader(found + mostBytes + 1, sample, &block, reach);
                continue;
            }
            if (after >= reach)
                return -1;
            found = after;
            sample = next;
            block = nextBlock;
        }
        return -1;
    }

    // Whether libFLAC decodes the frame whose header is at `offset` (with
    // these fields) whole, reading no more than `mostBytes` of it.
    bool decodesWhole(std::int64_t offset, std::int64_t carried, unsigned frameBits, unsigned frameChannels,
                      std::int64_t mostBytes)
    {
        restartLibflac(offset);
        libflacNext = -1;
        const bool whole = decodeOneFrame(offset, carried, frameBits, frameChannels, mostBytes);
        pending.clear();
        pendingPos = 0;
        libflacAt = -1;
        return whole;
    }

    // Has libFLAC decode one frame from where it reads, the frame whose
    // header is at `offset` with these fields, reading no more than
    // `mostBytes` of it, into `pending` (`onCredit`: see
    // FlacFrameDecoder::decode); whether it came whole.
    bool decodeOneFrame(std::int64_t offset, std::int64_t carried, unsigned frameBits, unsigned frameChannels,
                        std::int64_t mostBytes, bool onCredit = false)
    {
        pendingPos = 0;
        return frames->decode(offset, carried, frameBits, frameChannels, mostBytes, onCredit, pending);
    }

    // Whether the frame after one of `kind` (carrying `sample`, ending at
    // `end`) starts where it ends, carries the number that follows (`step`
    // on, see headStep) and can be its stream's next frame (see
    // flacGoesOnAs).
    bool confirmedBySuccessor(std::int64_t end, std::int64_t sample, std::int64_t step,
                              const audiofile_internal::FlacFrameKind& kind)
    {
        std::int64_t next = 0;
        looseAt = end;
        const bool confirmed = end > 0 && headerAt(end, next) && next == sample + step
                               && audiofile_internal::flacGoesOnAs(kind, headKind);
        looseAt = -1;
        return confirmed;
    }

    void restartLibflac(std::int64_t offset)
    {
        frames->restart(offset);
        libflacAt = offset;
    }

    // The readable audio has ended (the reading ended or `damagedEnd` was
    // set): see FlacRecovery::noteTheEnd.
    void noteTheEnd()
    {
        recovery.noteTheEnd(damagedEnd, at + static_cast<std::int64_t>((tail.size() - tailPos) / channels), lastEnd);
    }

    // Whether a frame of `kind` is of this part's format (its sample size
    // when the header gives one).
    bool ofThisPart(const audiofile_internal::FlacFrameKind& kind) const
    {
        return kind.rate == partRate && kind.channels == partChannels && (kind.bits == 0 || kind.bits == partBits);
    }

    // Whether a frame after damage whose header at `found` says `kind` and
    // carries `carried` (counting `step` a frame) goes where its number
    // says, less the stream's shift: of this part's format, numbered as a
    // frame of this stream can be (see flacPlaceableByNumber), at or after
    // where the audio before ends, and no further than the bytes lost since
    // could have held.
    bool fitsByNumber(std::int64_t found, std::int64_t carried, const audiofile_internal::FlacFrameKind& kind,
                      std::int64_t step) const
    {
        const std::int64_t byNumber = carried - shift;
        return ofThisPart(kind) && audiofile_internal::flacPlaceableByNumber(kind, carried, step, lastEndsItsStream) && byNumber >= expected
               && byNumber - expected
                      <= audiofile_internal::flacGapCouldHold(found - lastEnd, kind.block, maxBlock,
                                                              partBits != 0 ? partBits : bits);
    }

    // A frame after damage whose number does not fit, of `kind`, carrying
    // `carried` (`step` on), has been decoded whole, and the header of the
    // frame after it is at its end (`end`): before it is taken, the headers
    // of its run are looked at (each carrying the number that follows the
    // one before, of a frame that goes on its stream, within what a frame of
    // the one before can take) and those among and after them: one of this
    // part's format whose number fits where the audio before ends (see
    // fitsByNumber, its subframe able to begin), and is none the run has
    // carried (a frame cut and its number again), is the stream read before
    // going on, and the run was put in among its frames. Where that header
    // is; -1 when the run ends, or the bytes do, without one. A run is looked
    // at once: a frame whose header lies among headers looked at (up to
    // `walkedTo`) is taken without looking, so that runs in runs cost their
    // bytes once.
    std::int64_t streamGoesOnAfter(std::int64_t end, std::int64_t carried, std::int64_t step,
                                   const audiofile_internal::FlacFrameKind& kind)
    {
        std::int64_t sample = 0, next = carried + step, goesOn = -1;
        audiofile_internal::FlacFrameKind last = kind;
        unsigned block = 0;
        std::int64_t reach = end + 1;
        listingAnyFormat = true;
        for (std::int64_t at = end; (at = findHeader(at, sample, &block, reach)) >= 0; ++at) {
            if (sample == next && audiofile_internal::flacGoesOnAs(last, headKind)) {
                last = headKind;
                next = sample + headStep;
                reach = at + mostFrameBytes(block, headChannels) + 1;
            } else if ((sample < carried || sample > next) && fitsByNumber(at, sample, headKind, headStep)
                       && subframeFollows(at)) {
                goesOn = at;
                break;
            }
        }
        listingAnyFormat = false;
        walkedTo = std::max(walkedTo, goesOn >= 0 ? goesOn : std::min(reach, size));
        return goesOn;
    }

    // The header at `found` is no frame, or no frame that is read: the
    // search goes on where FlacRecovery::passOver says.
    void passOver(std::int64_t found)
    {
        scanFrom = recovery.passOver(found, at, lastEnd,
                                     [this](std::int64_t from, std::int64_t limit) { return findMarker(from, limit); });
    }

    // Finds and decodes the next frame into `pending` (with the gap before
    // it in `silence`); false at the end of the readable audio.
    bool nextFrame()
    {
        for (;;) {
            if (lastWhole && scanFrom == lastEnd)
                skipJoinedMetadata();
            // Right after a whole frame the next one is there, of any format;
            // past that the search looks at frames of every format, and at
            // the markers of streams.
            std::int64_t carried = 0;
            unsigned block = 0;
            std::int64_t found = -1;
            if (lastWhole && scanFrom == lastEnd) {
                looseAt = lastEnd;
                if (headerAt(lastEnd, carried, &block))
                    found = lastEnd;
                looseAt = -1;
            }
            const bool searchingOn = found < 0;
            std::int64_t marker = -1;
            if (searchingOn) {
                listingAnyFormat = true;
                found = findHeader(scanFrom, carried, &block, INT64_MAX, &marker);
                listingAnyFormat = false;
            }
            const unsigned foundRate = headRate, foundBits = headBits, foundChannels = headChannels;
            const std::int64_t foundStep = headStep;
            const audiofile_internal::FlacFrameKind foundKind = headKind;
            const bool subframe = found >= 0 && subframeFollows(found);
            if (searchingOn) {
                // A stream joined after damage: its frames follow the audio
                // before, as after a whole frame.
                if (marker >= 0) {
                    recovery.openStretch(at, lastEnd);
                    if (stepOverStream(marker)) {
                        lastWhole = true;
                        continue;
                    }
                    scanFrom = marker + 1;
                    continue;
                }
            }
            if (found < 0) {
                damagedEnd = !scan->onlyTagsFrom(lastEnd);
                return false;
            }
            if (foundRate != partRate && found >= changesEnd) {
                passOver(found);
                continue;
            }
            // A whole frame right after a whole frame follows it in time;
            // after lost bytes a frame of this part's format goes where its
            // number says (less the stream's shift), if those bytes could
            // have held the gap; a frame of another format starts a part
            // right after the audio before, as a stream joined there.
            const bool adjacent = found == lastEnd && lastWhole;
            if (!adjacent)
                recovery.openStretch(at, lastEnd);
            const bool startsPart = !adjacent && !ofThisPart(foundKind);
            const std::int64_t byNumber = carried - shift;
            const bool fits = adjacent || (!startsPart && fitsByNumber(found, carried, foundKind, foundStep));
            const bool follows = adjacent || (found == lastEnd && byNumber == expected && !startsPart);
            const std::int64_t mostBytes = mostFrameBytes(block, foundChannels);
            // A header after damage: the frame after it, looked for when
            // its number does not fit, may be of any format when it starts a
            // part, and is one that can go on its stream.
            if (!adjacent
                && !recovery.worthTrying(
                    found, subframe, fits, carried + foundStep, found + mostBytes,
                    [this, startsPart](std::int64_t from, std::int64_t limit, std::int64_t& sample) {
                        listingAnyFormat = startsPart;
                        const std::int64_t next = findHeader(from, sample, nullptr, limit);
                        listingAnyFormat = false;
                        return next;
                    },
                    [this, &foundKind]() { return audiofile_internal::flacGoesOnAs(foundKind, headKind); })) {
                passOver(found);
                continue;
            }
            // The rate of the frames before, which the resampler goes on
            // with (a stream whose STREAMINFO says another rate stepped over
            // since changes nothing there).
            const unsigned rateBefore = converter.active() ? static_cast<unsigned>(converter.fromRate()) : rate;
            // libFLAC goes on where it stands unless it has read beyond
            // what this frame can take (see readLimit). A reading of a file
            // read whole at the open starts it afresh (as a reading that
            // starts at this frame does) wherever a frame to start from may
            // be noted (see noteRestart, noteStart), and gives it bytes again
            // on credit.
            const bool onTheCount = noting || readWhole;
            const bool fresh = onTheCount
                               && (found >= freshFrom || recovery.log().isOpen() || foundRate != partRate || foundRate != rateBefore);
            if (fresh || found != libflacAt || carried != libflacNext || frames->readPos() > found + mostBytes)
                restartLibflac(found);
            const std::int64_t creditBefore = frames->credit, givenBefore = frames->givenTo;
            const bool whole = decodeOneFrame(found, carried, foundBits, foundChannels, mostBytes, onTheCount);
            // A frame whose number does not fit is taken when the frame
            // after it carries the number that follows (a stream cut and
            // joined where bytes were lost, or another stream): right after
            // the audio before it, as its number tells nothing of the time
            // between.
            bool joined = !fits && whole && confirmedBySuccessor(frames->end(), carried, foundStep, foundKind);
            // Unless the stream read before goes on after its run.
            std::int64_t goesOnAt = -1;
            if (joined && found >= walkedTo) {
                goesOnAt = streamGoesOnAfter(frames->end(), carried, foundStep, foundKind);
                joined = goesOnAt < 0;
            }
            const bool broken = frames->crcMismatch() || frames->lostSync();
            if (!frames->got() || frames->end() <= found || (broken && !follows) || (!fits && !joined)) {
                // No frame after all.
                pending.clear();
                recovery.lookedAt(found, std::max(frames->readPos(), goesOnAt));
                restartLibflac(found + 1);
                libflacAt = -1;
                passOver(found);
                scanFrom = std::max(scanFrom, goesOnAt);
                continue;
            }
            const std::int64_t sample = fits && !adjacent ? byNumber : expected;
            const bool afterDamage = recovery.log().isOpen();
            shift = carried - sample;
            silence = sample - expected;
            // A reading can start here as from the start of the file when
            // the resampler starts afresh: the frames before were of another
            // rate.
            const bool partStarts = foundRate != rateBefore && silence == 0 && (adjacent || startsPart);
            if (foundRate != partRate && ++rateChanges >= kMostRateChanges)
                changesEnd = std::min(changesEnd, found + 1);
            if (!toTheStreamRate(foundRate)) {
                pending.clear();
                silence = 0;
                damagedEnd = true;
                return false;
            }
            const std::int64_t frameAt = at + static_cast<std::int64_t>((tail.size() - tailPos) / channels) + silence;
            if (partStarts)
                noteStart(PartStart{found, frameAt, sample, shift, creditBefore, givenBefore, walkedTo});
            partRate = foundRate;
            partChannels = foundChannels;
            if (foundBits != 0)
                partBits = foundBits;
            expected = sample + frames->block();
            libflacNext = carried + frames->block();
            lastWhole = whole;
            lastEndsItsStream = foundKind.frameNumbered && static_cast<std::int64_t>(frames->block()) < foundStep;
            if (whole) {
                // The damage before it (if any) ends here: its silence, or
                // the audio it held is not known when this frame follows
                // on.
                if (recovery.log().isOpen()) {
                    recovery.log().addSilence(silence);
                    recovery.closeStretch(fits && !adjacent ? 0 : -1, false);
                }
                if (fresh && found >= freshFrom)
                    freshFrom = (found / static_cast<std::int64_t>(kWindow) + 1) * static_cast<std::int64_t>(kWindow);
                if (fresh)
                    noteRestart(PartStart{found, frameAt, sample, shift, creditBefore, givenBefore, walkedTo}, afterDamage);
            } else {
                // Its samples are silence, at its place.
                recovery.openStretch(frameAt - silence, lastEnd);
                recovery.log().addSilence(silence + static_cast<std::int64_t>(pending.size() / channels));
            }
            if (broken) {
                // libFLAC may have read on past a frame it could not
                // decode: the search goes on from the byte after its sync.
                lastEnd = found + 1;
                libflacAt = -1;
            } else {
                lastEnd = libflacAt = frames->end();
            }
            scanFrom = lastEnd;
            takenAt = found;
            return true;
        }
    }

    // After the last sample of the length: whether anything but tags
    // follows.
    void checkTheEnd()
    {
        ended = true;
        if (pendingPos < pending.size() || silence != 0 || tailPos < tail.size())
            return;
        if (nextFrame()) {
            pending.clear();
            silence = 0;
            tail.clear();
            tailPos = 0;
        } else {
            noteTheEnd();
        }
    }

    std::int64_t read(double* out, std::int64_t frames)
    {
        std::int64_t done = 0;
        const std::size_t n = channels;
        // Up to `room` frames of `from` on from `pos`.
        const auto deliver = [&](const std::vector<double>& from, std::size_t& pos, std::int64_t room) {
            const std::int64_t take = std::min<std::int64_t>(room, static_cast<std::int64_t>((from.size() - pos) / n));
            std::copy(from.begin() + static_cast<std::ptrdiff_t>(pos),
                      from.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<std::size_t>(take) * n),
                      out + done * static_cast<std::int64_t>(n));
            pos += static_cast<std::size_t>(take) * n;
            done += take;
            at += take;
        };
        while (done < frames && at < length) {
            const std::int64_t room = std::min(frames - done, length - at);
            if (tailPos < tail.size()) {
                deliver(tail, tailPos, room);
                continue;
            }
            if (silence > 0) {
                const std::int64_t take = std::min(room, silence);
                std::fill(out + done * static_cast<std::int64_t>(n), out + (done + take) * static_cast<std::int64_t>(n), 0.0);
                silence -= take;
                done += take;
                at += take;
                continue;
            }
            if (pendingPos < pending.size()) {
                deliver(pending, pendingPos, room);
                continue;
            }
            if (ended)
                break;
            tail.clear();
            tailPos = 0;
            if (!nextFrame()) {
                // What the last part's resampler holds is delivered still.
                endResampler();
                ended = true;
                noteTheEnd();
            }
        }
        if (at >= length && !ended && done < frames)
            checkTheEnd();
        return done;
    }

    // Starts decoding at the frame whose header is at `offset`, placed at
    // `sample` with the numbering's shift there.
    void startAt(std::int64_t offset, std::int64_t sample, std::int64_t shiftThere)
    {
        startAt(offset, sample, shiftThere, sample);
    }

    // `from`: the sample delivered first (where parts of other rates make
    // it differ from `sample`).
    void startAt(std::int64_t offset, std::int64_t sample, std::int64_t shiftThere, std::int64_t from)
    {
        startCredit(offset);
        startAt(PartStart{offset, from, sample, shiftThere, frames->credit, frames->givenTo, offset});
    }

    // At a frame where another reading took it.
    void startAt(const PartStart& start)
    {
        const std::int64_t offset = start.offset, sample = start.expected, shiftThere = start.shift,
                           from = start.at;
        startCredit(offset, &start);
        restartLibflac(offset);
        libflacNext = -1;
        shift = shiftThere;
        lastWhole = true;
        lastEndsItsStream = false;
        walkedTo = start.walkedTo;
        expected = sample;
        at = from;
        rateChanges = 0;
        lastEnd = scanFrom = offset;
        silence = 0;
        pending.clear();
        pendingPos = 0;
        tail.clear();
        tailPos = 0;
        converter.stop();
        partRate = rate;
        partBits = bits;
        partChannels = channels;
        ended = false;
        damagedEnd = false;
        recovery.restart();
    }

    // `orFromTheStart`: where decoding from the frame found does not get to
    // the target, decode from the start (the open's look at the length
    // claim counts instead).
    bool seek(std::int64_t target, bool orFromTheStart = true)
    {
        if (target < 0 || target > length)
            return false;
        if (mixed || readWhole) {
            // A part of another rate is resampled: its frames' numbers do
            // not tell where it is delivered. Decoded, on from where the
            // reading is, or from the start of the part it is in (or of the
            // file). A file read whole at the open is read so from where
            // that reading took a frame, as it read on from there.
            const std::vector<PartStart>& points = mixed ? parts : restarts.starts();
            auto part = std::upper_bound(points.begin(), points.end(), target,
                                         [](std::int64_t to, const PartStart& p) { return to < p.at; });
            const std::int64_t partAt = part == points.begin() ? 0 : std::prev(part)->at;
            if (target < at || at < partAt) {
                if (part == points.begin())
                    startAt(firstFrame, 0, 0);
                else
                    startAt(*std::prev(part));
            }
            std::vector<double> scratch(4096 * static_cast<std::size_t>(channels));
            while (at < target)
                if (read(scratch.data(), std::min<std::int64_t>(4096, target - at)) <= 0)
                    return false;
            return true;
        }
        // The frames follow each other from the first on: a frame at or
        // before the target, found by halving the bytes, is placed by its
        // number. A step looks no further than the upper half it halves, so
        // that junk running to the end is not read again at every step.
        std::int64_t lo = firstFrame, loSample = 0, hi = size;
        while (hi - lo > static_cast<std::int64_t>(kWindow)) {
            const std::int64_t middle = lo + (hi - lo) / 2;
            std::int64_t carried = 0;
            seekingAnyFormat = true;
            const std::int64_t found = findWholeFrame(middle, carried, hi);
            seekingAnyFormat = false;
            if (found < 0 || carried > target || carried < loSample) {
                hi = middle;
            } else {
                lo = found;
                loSample = carried;
            }
        }
        startAt(lo, lo == firstFrame ? 0 : loSample, 0);
        std::vector<double> scratch(4096 * static_cast<std::size_t>(channels));
        while (at < target) {
            if (read(scratch.data(), std::min<std::int64_t>(4096, target - at)) <= 0)
                break;
        }
        if (at == target)
            return true;
        if (lo == firstFrame || !orFromTheStart)
            return false;
        // Frames placed by a numbering not known yet: decode from the start.
        startAt(firstFrame, 0, 0);
        while (at < target)
            if (read(scratch.data(), std::min<std::int64_t>(4096, target - at)) <= 0)
                return false;
        return true;
    }
};

FlacDecoder::FlacDecoder() : d(std::make_unique<Impl>()) {}

FlacDecoder::~FlacDecoder() = default;

bool FlacDecoder::open(int fd, std::int64_t base)
{
    d->fd = fd;
    d->base = base;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_size <= base)
        return false;
    d->size = st.st_size - base;
    d->bytes = audiofile_internal::FlacBytes{fd, base, d->size};
    d->frames = std::make_unique<audiofile_internal::FlacFrameDecoder>(d->bytes);
    d->scan = std::make_unique<audiofile_internal::FlacScan>(d->bytes);
    d->infoAt = d->scan->streamInfoAsTheFirstFrameHasIt(d->info);
    if (!d->frames->open(d->info, d->infoAt, d->firstFrame))
        return false;
    const audiofile_internal::FlacStreamInfo& info = d->frames->streamInfo();
    d->rate = d->partRate = info.rate;
    d->channels = d->partChannels = info.channels;
    d->bits = d->partBits = info.bits;
    d->minBlock = info.minBlock;
    d->maxBlock = info.maxBlock;
    d->claim = info.claim;
    if (d->channels < 1 || d->bits < 4 || d->bits > 32 || d->rate < 1)
        return false;
    d->libflacAt = d->firstFrame;
    d->lastEnd = d->scanFrom = d->firstFrame;
    d->length = INT64_MAX;

    const audiofile_internal::CountKey key = audiofile_internal::keyOf(st);
    if (const std::optional<Counted> known = audiofile_internal::recall(counted(), key)) {
        d->length = known->length;
        d->mixed = known->mixed;
        d->parts = known->parts;
        d->changesEnd = known->changesEnd;
        d->restarts.recall(known->restarts);
        d->readWhole = known->readWhole;
        // A reading from the start, as the open that counted the file began
        // it (with the credit of bytes given again it started with).
        d->startAt(d->firstFrame, 0, 0);
        return true;
    }
    // The claim holds when the frames follow each other from the first one
    // to the end (no damage, no stream joined after another, no frames
    // numbered otherwise: a reading places every frame by its number), its
    // last sample is the last one there is (a claim of more than the bytes
    // could hold in frames of the largest block, however compact, is not
    // even looked at) and no part of another rate was met on the way.
    const auto claim = static_cast<std::int64_t>(std::min<std::uint64_t>(d->claim, INT64_MAX / 2));
    std::int64_t length = -1;
    std::vector<double> block(4096 * static_cast<std::size_t>(d->channels));
    if (claim > 0 && claim <= (d->size - d->firstFrame) / audiofile_internal::kFlacSmallestFrame * 65535 && d->seek(claim - 1, false)
        && d->read(block.data(), 2) == 1 && !d->mixed && d->framesFollowEachOther(d->lastEnd, claim, d->takenAt))
        length = claim;
    if (length < 0) {
        // Read whole from the start, noting where readings can start.
        d->mixed = false;
        d->parts.clear();
        d->rateChanges = 0;
        d->changesEnd = INT64_MAX;
        d->restarts.clear();
        d->noting = true;
        d->startAt(d->firstFrame, 0, 0);
        length = 0;
        for (std::int64_t got = 0; (got = d->read(block.data(), 4096)) > 0;)
            length += got;
        d->noting = false;
        d->readWhole = true;
    }
    d->length = length;
    audiofile_internal::remember(counted(), key,
                                 Counted{length, d->mixed, d->parts, d->changesEnd, d->restarts.starts(), d->readWhole});
    // What the open read is not read yet.
    d->startAt(d->firstFrame, 0, 0);
    d->recovery.log().clear();
    return true;
}

int FlacDecoder::rate() const
{
    return static_cast<int>(d->rate);
}

int FlacDecoder::channels() const
{
    return static_cast<int>(d->channels);
}

std::int64_t FlacDecoder::frames() const
{
    return d->length;
}

std::int64_t FlacDecoder::read(double* out, std::int64_t frames)
{
    return d->read(out, frames);
}

bool FlacDecoder::seek(std::int64_t frame)
{
    return d->seek(frame);
}

bool FlacDecoder::damagedEnd() const
{
    return d->damagedEnd;
}

const std::vector<AudioDamage>& FlacDecoder::damage() const
{
    return d->recovery.damage();
}

}  // namespace pal
