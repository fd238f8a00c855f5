// SPDX-License-Identifier: GPL-3.0-or-later
// What the FLAC decoder does where the next frame does not follow the last
// one whole: the damaged stretches a reading meets and what is said of each
// (FlacDamageLog), how far a frame after lost bytes may jump (flacGapCouldHold),
// and the cost of the search for the next frame in a stretch (FlacRecovery:
// the bytes looked at, the headers passed over, a frame's successor looked
// for). A file whose frames follow one another and decode whole never comes
// here. The frame headers themselves are found by the decoder (by header and
// CRC, of the formats it takes), which the search is given as a function.
// Each reading has its own; it is used by the thread that reads the file.
#pragma once

#include "platform/audiofile.h"
#include "platform/flacscan.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pal::audiofile_internal {

// The fewest bytes a frame can take (header, one constant subframe, CRC-16):
// the most samples a stretch of damaged bytes could have held is its length
// over this, times the stream's largest block.
constexpr std::int64_t kFlacSmallestFrame = 10;

// The most samples `bytes` of damage before a frame of `frameBlock` samples
// could have held, in a stream whose largest block is `maxBlock` and whose
// samples (of the part read) are `bits` wide: one block (a frame lost,
// whatever it took) and no more than the bytes hold of audio of that sample
// size, nor more frames of the largest block the stream says it has or that
// frame has than its fewest bytes a frame fit in. It depends on nothing a
// reading learnt before, so that every reading that meets the stretch places
// the frame after it alike.
std::int64_t flacGapCouldHold(std::int64_t bytes, unsigned frameBlock, unsigned maxBlock, unsigned bits);

// What a frame's header says of the stream it is of.
struct FlacFrameKind
{
    unsigned rate = 0, bits = 0, channels = 0;  // bits 0: the stream's
    unsigned block = 0;
    // Numbered by frames (a stream of one block size), not by samples.
    bool frameNumbered = false;
};

// Whether a frame of `next` can be the frame after one of `frame` in one
// stream, as a stream's frames go on: the same rate, channels and sample
// size, numbered alike, and, numbered by frames (all of one block size but
// the last, which is shorter), no longer than it. A header that claims more
// (one of a long frame made by chance, or by damage, right after a frame)
// makes no frame before it one of a stream that goes on.
bool flacGoesOnAs(const FlacFrameKind& frame, const FlacFrameKind& next);

// Whether a frame of `kind` after damage, carrying `sample`, may be placed
// by its number, which counts blocks of `step` samples when it is numbered
// by frames: a frame of such a stream is no longer than its block (the first
// one starts it at 0 whatever it is), and none follows the stream's last
// frame, the one shorter than it (`afterLast`: the frame taken before was
// one). Frames numbered by samples say their place themselves.
bool flacPlaceableByNumber(const FlacFrameKind& kind, std::int64_t sample, std::int64_t step, bool afterLast);

// The damaged stretches a reading meets (see AudioFile::damage), and the one
// read now.
class FlacDamageLog
{
public:
    // A damaged stretch begins (when none has yet) at `at` in the audio
    // delivered; its bytes begin at `from`.
    void open(std::int64_t at, std::int64_t from);
    bool isOpen() const { return mAt >= 0; }
    // Where the bytes of the stretch open begin.
    std::int64_t bytesFrom() const { return mFrom; }
    // Silence delivered in the place of the stretch open.
    void addSilence(std::int64_t frames) { mSilence += frames; }
    // The stretch open ends: noted with what it took (`lost`, `endsAudio`:
    // see AudioDamage), in the order of where it begins, each stretch once
    // (a stretch read again after a seek back adds nothing), and no more than
    // kMostDamagedStretches of them.
    void close(std::int64_t lost, bool endsAudio);
    // A reading starts elsewhere: no stretch is open.
    void drop();
    // The stretches noted.
    const std::vector<AudioDamage>& stretches() const { return mStretches; }
    void clear() { mStretches.clear(); }

private:
    std::vector<AudioDamage> mStretches;
    // Where the stretch open begins in the audio delivered (-1: none), the
    // silence put in its place so far, and where its bytes begin.
    std::int64_t mAt = -1;
    std::int64_t mSilence = 0;
    std::int64_t mFrom = 0;
};

class FlacRecovery
{
public:
    // The first frame header (of the formats the decoder takes there) at or
    // after `from` and before `limit`, its first sample in `sample`; -1: none.
    using FindHeader = std::function<std::int64_t(std::int64_t from, std::int64_t limit, std::int64_t& sample)>;
    // The first marker of a stream at or after `from` and before `limit`; -1:
    // none.
    using FindMarker = std::function<std::int64_t(std::int64_t from, std::int64_t limit)>;
    // Whether the header findHeader found last can be the next frame of the
    // stream of the frame whose successor is looked for (see flacGoesOnAs).
    using GoesOn = std::function<bool()>;

    FlacDamageLog& log() { return mLog; }
    const std::vector<AudioDamage>& damage() const { return mLog.stretches(); }

    // A damaged stretch begins (when none has yet) at `at` in the audio
    // delivered, where the last frame taken ended (`lastEnd`).
    void openStretch(std::int64_t at, std::int64_t lastEnd) { mLog.open(at, lastEnd); }
    // The damaged stretch read now ends: noted with what it took, and the
    // search's cost starts afresh.
    void closeStretch(std::int64_t lost, bool endsAudio);
    // The readable audio has ended at `at` in the audio delivered, the last
    // frame taken ending at `lastEnd`: bytes after it that are no frame and
    // no tag (`damagedEnd`) are a stretch that no audio follows.
    void noteTheEnd(bool damagedEnd, std::int64_t at, std::int64_t lastEnd);
    // A reading starts elsewhere: no stretch open, nothing looked at.
    void restart();

    // Bytes from `from` to `to` looked at in the stretch searched now.
    void lookedAt(std::int64_t from, std::int64_t to);
    // Whether a frame header carrying `sample` starts after `offset` and up
    // to `limit` (looked for before a frame that does not fit is decoded),
    // the first one there of a frame that goes on its stream (`goesOn`;
    // none: any).
    bool successorWithin(std::int64_t offset, std::int64_t sample, std::int64_t limit, const FindHeader& findHeader,
                         const GoesOn& goesOn = nullptr);
    // Whether the header found at `found` in a damaged stretch is given to
    // libFLAC: a subframe can begin after it (`subframe`: a header that
    // follows no frame, a run of them or one made by chance in junk, is
    // mostly passed over here), and its number places it where the bytes
    // lost could have held (`fits`, see flacGapCouldHold), or the header of
    // the next frame, carrying `next`, starts after it and up to `limit`
    // (see successorWithin). Otherwise it is passed over (see passOver).
    bool worthTrying(std::int64_t found, bool subframe, bool fits, std::int64_t next, std::int64_t limit,
                     const FindHeader& findHeader, const GoesOn& goesOn = nullptr);
    // The header at `found` is no frame, or no frame that is read (the
    // stretch opens at `at`, where the last frame taken ended at `lastEnd`
    // when none is open): where the search goes on, after its sync, or,
    // once the stretch has cost twice its bytes, after the bytes looked at
    // twice (or at a stream's marker among them).
    std::int64_t passOver(std::int64_t found, std::int64_t at, std::int64_t lastEnd, const FindMarker& findMarker);

private:
    FlacDamageLog mLog;
    // The bytes looked at for headers in the damaged stretch searched now
    // that turned out to be no frame (given to libFLAC, or searched for the
    // next frame's header), and how far they were looked at twice (by two
    // headers' looks, the furthest one's and the next): once they reach twice
    // the stretch's bytes (headers whose frames read long and fail, one
    // inside the other), the search no longer tries a header among bytes
    // looked at twice, so that no stretch costs more than a few times its
    // own bytes. One header's look alone, however far it reached (a header
    // of a long frame made by chance in junk), passes over no frame after
    // it.
    std::int64_t mWasted = 0;
    std::int64_t mLookedTo = 0, mLookedTwiceTo = 0;
};

}  // namespace pal::audiofile_internal
