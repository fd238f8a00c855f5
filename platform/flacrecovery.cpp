// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flacrecovery.h"

#include <algorithm>

namespace pal::audiofile_internal {

namespace {

// The fewest bits a sample of recorded sound takes in a frame, as a share of
// its width, for all its channels together: lossless coding rarely packs
// real audio below a third of its width, an eighth (2 bits a sample at 16
// bits, 3 at 24) leaves room for quiet passages, and the channels of a
// stereo frame are coded as their mean and difference, which costs little
// more than one channel when they are alike. Frames of digital silence take
// far less (about 14 bytes for 4096 samples), but silence that was lost is
// no measure of the time lost bytes held: bytes lost are at most this much
// of audio.
constexpr std::int64_t kWidthOverLeastBits = 8;

}  // namespace

std::int64_t flacGapCouldHold(std::int64_t bytes, unsigned frameBlock, unsigned maxBlock, unsigned bits)
{
    const unsigned block = std::clamp(std::max(maxBlock, frameBlock), 16u, 65535u);
    const std::int64_t width = std::max(bits, 4u);
    return std::min(bytes / kFlacSmallestFrame * static_cast<std::int64_t>(block),
                    bytes * 8 * kWidthOverLeastBits / width + block);
}

bool flacGoesOnAs(const FlacFrameKind& frame, const FlacFrameKind& next)
{
    return next.rate == frame.rate && next.channels == frame.channels && next.bits == frame.bits
           && next.frameNumbered == frame.frameNumbered && (!frame.frameNumbered || next.block <= frame.block);
}

bool flacPlaceableByNumber(const FlacFrameKind& kind, std::int64_t sample, std::int64_t step, bool afterLast)
{
    return !kind.frameNumbered || ((sample == 0 || static_cast<std::int64_t>(kind.block) <= step) && !afterLast);
}

void FlacDamageLog::open(std::int64_t at, std::int64_t from)
{
    if (mAt >= 0)
        return;
    mAt = at;
    mSilence = 0;
    mFrom = from;
}

void FlacDamageLog::close(std::int64_t lost, bool endsAudio)
{
    if (mAt >= 0 && mStretches.size() < kMostDamagedStretches)
        noteDamage(mStretches, AudioDamage{mAt, mSilence, lost, endsAudio});
    drop();
}

void FlacDamageLog::drop()
{
    mAt = -1;
    mSilence = 0;
}

void FlacRecovery::closeStretch(std::int64_t lost, bool endsAudio)
{
    mLog.close(lost, endsAudio);
    mWasted = 0;
    mLookedTo = mLookedTwiceTo = 0;
}

void FlacRecovery::noteTheEnd(bool damagedEnd, std::int64_t at, std::int64_t lastEnd)
{
    if (damagedEnd) {
        mLog.open(at, lastEnd);
        closeStretch(-1, true);
    } else {
        closeStretch(0, false);
    }
}

void FlacRecovery::restart()
{
    mLog.drop();
    mWasted = 0;
    mLookedTo = mLookedTwiceTo = 0;
}

void FlacRecovery::lookedAt(std::int64_t from, std::int64_t to)
{
    mWasted += std::max<std::int64_t>(0, to - from);
    mLookedTwiceTo = std::max(mLookedTwiceTo, std::min(mLookedTo, to));
    mLookedTo = std::max(mLookedTo, to);
}

bool FlacRecovery::successorWithin(std::int64_t offset, std::int64_t sample, std::int64_t limit,
                                   const FindHeader& findHeader, const GoesOn& goesOn)
{
    std::int64_t carried = 0;
    for (std::int64_t at = offset + 1; (at = findHeader(at, limit + 1, carried)) >= 0; ++at)
        if (carried == sample) {
            lookedAt(offset, at);
            return !goesOn || goesOn();
        }
    lookedAt(offset, limit);
    return false;
}

bool FlacRecovery::worthTrying(std::int64_t found, bool subframe, bool fits, std::int64_t next, std::int64_t limit,
                               const FindHeader& findHeader, const GoesOn& goesOn)
{
    return subframe && (fits || successorWithin(found, next, limit, findHeader, goesOn));
}

std::int64_t FlacRecovery::passOver(std::int64_t found, std::int64_t at, std::int64_t lastEnd,
                                    const FindMarker& findMarker)
{
    mLog.open(at, lastEnd);
    std::int64_t scanFrom = found + 1;
    if (mWasted > 2 * (found - mLog.bytesFrom()) + static_cast<std::int64_t>(kFlacWindow)
        && mLookedTwiceTo > scanFrom) {
        const std::int64_t marker = findMarker(scanFrom, mLookedTwiceTo);
        scanFrom = marker >= 0 ? marker : mLookedTwiceTo;
    }
    return scanFrom;
}

}  // namespace pal::audiofile_internal
