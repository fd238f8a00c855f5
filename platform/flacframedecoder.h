// SPDX-License-Identifier: GPL-3.0-or-later
// One FLAC frame decoded by libFLAC, for the FLAC decoder, which decides
// where the frames are: libFLAC is given the bytes of the frame tried and no
// more than a frame of its block size can take, in feeds that start small
// and double (a header that follows no frame costs the few bytes libFLAC
// reads before it gives up), and is stopped when it loses the frame and
// would look for another by itself. A frame counts only as the one asked
// for (its number, sample size and channels). Bytes given to libFLAC before
// go to a frame tried on credit only as the credit allows (see
// mayGiveAgain).
#pragma once

#include "platform/flacscan.h"

#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pal::audiofile_internal {

// What the STREAMINFO block libFLAC read says.
struct FlacStreamInfo
{
    bool found = false;
    unsigned rate = 0, channels = 0, bits = 0, minBlock = 0, maxBlock = 0;
    std::uint64_t claim = 0;
};

// What libFLAC is given first once it starts afresh; each read after it is
// given twice as much (up to what it asks).
constexpr std::size_t kFirstFeed = 64;
// A reading gives libFLAC bytes it was given before only on credit: the
// first bytes of each frame tried, and twice the bytes the reading has moved
// on, and a window to start with.
constexpr std::int64_t kFreeAgain = 2 * static_cast<std::int64_t>(kFirstFeed);

class FlacFrameDecoder
{
public:
    explicit FlacFrameDecoder(const FlacBytes& bytes) : mBytes(bytes) {}
    ~FlacFrameDecoder();
    FlacFrameDecoder(const FlacFrameDecoder&) = delete;
    FlacFrameDecoder& operator=(const FlacFrameDecoder&) = delete;

    // libFLAC reads the stream's metadata from its start, the 34 bytes of
    // `info` in place of the STREAMINFO block at `infoAt` (-1: as they
    // are); false when it cannot. Then where the first frame starts.
    bool open(const unsigned char* info, std::int64_t infoAt, std::int64_t& firstFrame);
    const FlacStreamInfo& streamInfo() const { return mInfo; }

    // libFLAC starts afresh at `offset`.
    void restart(std::int64_t offset);
    // Where libFLAC reads next.
    std::int64_t readPos() const { return mReadPos; }

    // Has libFLAC decode one frame from where it reads, the frame whose
    // header is at `offset` carrying `sample` (`bits` 0: the STREAMINFO
    // block's), reading no more than `mostBytes` of it; its samples go to
    // `samples` in the stream's channels. `onCredit`: bytes given before
    // go to it only on credit. Whether it came whole.
    bool decode(std::int64_t offset, std::int64_t sample, unsigned bits, unsigned channels, std::int64_t mostBytes,
                bool onCredit, std::vector<double>& samples);
    // What the last decode() got: a frame (whole or not), a CRC-16 that did
    // not match, libFLAC losing the frame; the frame's block, and where
    // libFLAC stopped (-1: unknown).
    bool got() const { return mGot; }
    bool crcMismatch() const { return mCrcMismatch; }
    bool lostSync() const { return mLostSync; }
    unsigned block() const { return mBlock; }
    std::int64_t end() const { return mEnd; }

    // The bytes a reading may give libFLAC again, less twice the offset of
    // the frame tried, and the furthest byte it has given libFLAC: with
    // these, a reading that starts where another took a frame decides as
    // that one did there.
    std::int64_t credit = 0;
    std::int64_t givenTo = 0;

private:
    std::int64_t mayGiveAgain() const;

    static FLAC__StreamDecoderReadStatus onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                void* self);
    static FLAC__StreamDecoderSeekStatus onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamDecoderTellStatus onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self);
    static FLAC__StreamDecoderLengthStatus onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self);
    static FLAC__bool onEof(const FLAC__StreamDecoder*, void* self);
    static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self);

    const FlacBytes& mBytes;
    FLAC__StreamDecoder* mDecoder = nullptr;
    FlacStreamInfo mInfo;
    // The STREAMINFO block as libFLAC is given it.
    std::int64_t mInfoAt = -1;
    unsigned char mInfoBytes[34] = {};
    std::int64_t mReadPos = 0;
    // Past this offset libFLAC is reading on beyond the frame tried: it is
    // given no byte there, so that what it makes of a frame depends on the
    // frame's bytes alone, not on how much it had read ahead before.
    std::int64_t mReadLimit = INT64_MAX;
    std::size_t mFeed = kFirstFeed;
    bool mOnCredit = false;
    std::int64_t mTriedAt = 0;
    // The frame asked for, and what came.
    std::int64_t mWantSample = -1;
    unsigned mWantBits = 0, mWantChannels = 0;
    std::vector<double>* mSamples = nullptr;
    bool mGot = false, mLostSync = false, mCrcMismatch = false;
    unsigned mBlock = 0;
    std::int64_t mEnd = -1;
};

}  // namespace pal::audiofile_internal
