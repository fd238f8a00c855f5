// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flacframedecoder.h"

#include "platform/flacdecoder.h"
#include "platform/flacframe.h"

#include <algorithm>
#include <atomic>

namespace pal {

namespace {

std::atomic<std::int64_t> framesDecoded{0};

}  // namespace

std::int64_t flacFramesDecoded()
{
    return framesDecoded.load(std::memory_order_relaxed);
}

namespace audiofile_internal {

FlacFrameDecoder::~FlacFrameDecoder()
{
    if (mDecoder)
        FLAC__stream_decoder_delete(mDecoder);
}

bool FlacFrameDecoder::open(const unsigned char* info, std::int64_t infoAt, std::int64_t& firstFrame)
{
    if (infoAt >= 0) {
        std::copy(info, info + 34, mInfoBytes);
        mInfoAt = infoAt;
    }
    mDecoder = FLAC__stream_decoder_new();
    if (!mDecoder)
        return false;
    FLAC__stream_decoder_set_md5_checking(mDecoder, false);
    FLAC__uint64 position = 0;
    if (FLAC__stream_decoder_init_stream(mDecoder, &onRead, &onSeek, &onTell, &onLength, &onEof, &onWrite, &onMetadata,
                                         &onError, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || !FLAC__stream_decoder_process_until_end_of_metadata(mDecoder) || !mInfo.found
        || !FLAC__stream_decoder_get_decode_position(mDecoder, &position))
        return false;
    firstFrame = static_cast<std::int64_t>(position);
    return true;
}

void FlacFrameDecoder::restart(std::int64_t offset)
{
    FLAC__stream_decoder_flush(mDecoder);
    mReadPos = offset;
    mFeed = kFirstFeed;
}

bool FlacFrameDecoder::decode(std::int64_t offset, std::int64_t sample, unsigned bits, unsigned channels,
                              std::int64_t mostBytes, bool onCredit, std::vector<double>& samples)
{
    mReadLimit = offset + mostBytes;
    mWantSample = sample;
    mWantBits = bits;
    mWantChannels = channels;
    mGot = mLostSync = mCrcMismatch = false;
    mOnCredit = onCredit;
    mTriedAt = offset;
    mSamples = &samples;
    samples.clear();
    FLAC__stream_decoder_process_single(mDecoder);
    framesDecoded.fetch_add(1, std::memory_order_relaxed);
    mOnCredit = false;
    mSamples = nullptr;
    return mGot && mEnd > offset && !mCrcMismatch && !mLostSync;
}

// How many of the bytes libFLAC is given again from `mReadPos` on may go to
// the frame tried at `mTriedAt`: its first kFreeAgain bytes, and the credit
// a reading builds from a window of bytes and twice the bytes it has moved
// on (a frame lost after it read long, or libFLAC's reading ahead, and then
// frames a few bytes on that each read the same bytes again, cost the bytes
// at most three times: headers that follow no frame after each frame, and
// marker after marker of streams joined, cost what their bytes are worth).
std::int64_t FlacFrameDecoder::mayGiveAgain() const
{
    return std::max<std::int64_t>(0, mTriedAt + kFreeAgain - mReadPos)
           + std::max<std::int64_t>(0, credit + 2 * mTriedAt);
}

FLAC__StreamDecoderReadStatus FlacFrameDecoder::onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                       void* self)
{
    auto* d = static_cast<FlacFrameDecoder*>(self);
    // libFLAC lost the frame tried and looks for another by itself, or
    // reads further than the frame could take: that is the search's job.
    if (!d->mGot && (d->mLostSync || d->mReadPos >= d->mReadLimit)) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    std::size_t want = std::min(*bytes, d->mFeed);
    d->mFeed = std::min(d->mFeed * 2, std::size_t(1) << 20);
    if (!d->mGot)
        want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), d->mReadLimit - d->mReadPos));
    // Bytes given before go to the frame tried only on credit.
    if (d->mOnCredit && !d->mGot && d->mReadPos < d->givenTo) {
        const std::int64_t may = d->mayGiveAgain();
        if (may < d->givenTo - d->mReadPos)
            want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), may));
        if (want == 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
    }
    const std::size_t got = d->mBytes.read(buffer, want, d->mReadPos);
    if (d->mOnCredit) {
        const std::int64_t end = d->mReadPos + static_cast<std::int64_t>(got);
        if (!d->mGot)
            d->credit -= std::max<std::int64_t>(0, std::min(end, d->givenTo) - std::max(d->mReadPos, d->mTriedAt + kFreeAgain));
        d->givenTo = std::max(d->givenTo, end);
    }
    // The STREAMINFO block as the frames have it.
    if (d->mInfoAt >= 0)
        for (std::int64_t i = std::max(d->mReadPos, d->mInfoAt);
             i < std::min(d->mReadPos + static_cast<std::int64_t>(got), d->mInfoAt + 34); ++i)
            buffer[i - d->mReadPos] = d->mInfoBytes[i - d->mInfoAt];
    d->mReadPos += static_cast<std::int64_t>(got);
    *bytes = got;
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacFrameDecoder::onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
{
    static_cast<FlacFrameDecoder*>(self)->mReadPos = static_cast<std::int64_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus FlacFrameDecoder::onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
{
    *offset = static_cast<FLAC__uint64>(static_cast<FlacFrameDecoder*>(self)->mReadPos);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacFrameDecoder::onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
{
    *length = static_cast<FLAC__uint64>(static_cast<FlacFrameDecoder*>(self)->mBytes.size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacFrameDecoder::onEof(const FLAC__StreamDecoder*, void* self)
{
    const auto* d = static_cast<FlacFrameDecoder*>(self);
    return d->mReadPos >= d->mBytes.size;
}

FLAC__StreamDecoderWriteStatus FlacFrameDecoder::onWrite(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self)
{
    auto* d = static_cast<FlacFrameDecoder*>(self);
    // Only the frame asked for (libFLAC gives a frame it could not decode
    // as silence): anything else is libFLAC reading on by itself, or the
    // silence it makes up for frames it missed. A frame after libFLAC lost
    // the one asked for is one it found by itself in the bytes it had read
    // ahead (however much that was), even when it carries the same number.
    const unsigned bits = frame->header.bits_per_sample;
    if (!d->mSamples || d->mGot || d->mLostSync || frame->header.channels != d->mWantChannels
        || (d->mWantBits != 0 && bits != d->mWantBits) || bits < 4 || bits > 32
        || static_cast<std::int64_t>(frame->header.number.sample_number) != d->mWantSample)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned block = frame->header.blocksize;
    const std::size_t channels = d->mInfo.channels;
    d->mSamples->resize(static_cast<std::size_t>(block) * channels);
    flacFrameSamples(buffer, frame->header.channels, block, bits, channels, d->mSamples->data());
    d->mBlock = block;
    d->mGot = true;
    // Where it ends (where libFLAC stopped, for a frame it could not
    // decode): the search goes on from there.
    FLAC__uint64 position = 0;
    d->mEnd = FLAC__stream_decoder_get_decode_position(decoder, &position) ? static_cast<std::int64_t>(position) : -1;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacFrameDecoder::onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    FlacStreamInfo& to = static_cast<FlacFrameDecoder*>(self)->mInfo;
    to.found = true;
    to.rate = info.sample_rate;
    to.channels = info.channels;
    to.bits = info.bits_per_sample;
    to.minBlock = info.min_blocksize;
    to.maxBlock = info.max_blocksize;
    to.claim = info.total_samples;
}

void FlacFrameDecoder::onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
{
    auto* d = static_cast<FlacFrameDecoder*>(self);
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
        d->mCrcMismatch = true;
    else
        d->mLostSync = true;
}

}  // namespace audiofile_internal

}  // namespace pal
