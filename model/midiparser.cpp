// SPDX-License-Identifier: GPL-3.0-or-later
// The Standard MIDI File parser: image, index, merged event stream, seeks.
#include "model/midireader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/hfile.h"
#include "foundation/translation.h"

namespace MIDIParser {

namespace {

// Big-endian, as in the header and chunk lengths of a Standard MIDI File.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

// Little-endian, as in RIFF chunk sizes.
std::uint32_t le32(const std::uint8_t* p)
{
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// Reads a variable-length quantity of at most `avail` bytes. False when no
// byte below 0x80 ends it within them. Overlong quantities are accumulated
// in 64 bits so that a damaged delta becomes large, never small.
bool readVlq(const std::uint8_t* p, std::uint64_t avail, std::uint64_t& value, std::uint64_t& used)
{
    // Seven bits per byte, high bit set on every byte but the last: 0x81 0x00 is 128 with used 2.
    // From the tenth byte on the value is pinned at 2^63 - 1.
    value = 0;
    for (std::uint64_t i = 0; i < avail; ++i) {
        if (i < 9)
            value = (value << 7) | (p[i] & 0x7F);
        else
            value = ~std::uint64_t(0) >> 1;
        if (!(p[i] & 0x80)) {
            used = i + 1;
            return true;
        }
    }
    return false;
}

// Note off and on, key pressure, controller and pitch bend carry two data bytes. Program change
// and channel pressure carry one.
bool hasTwoDataBytes(std::uint8_t status)
{
    switch (status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The text of RESULT_TOO_LONG names the limit.
static_assert(kMaxFileMillisecs == 24ull * 3600 * 1000, "the longest file is 24 hours");

const char* ResultToText(RESULT result)
{
    switch (result) {
    case RESULT_OK: return LLL("Success.", 10187);
    case RESULT_OUT_OF_MEMORY: return LLL("Out of memory.", 10188);
    case RESULT_INVALID_FILE: return LLL("Invalid MIDI file.", 10189);
    case RESULT_END_OF_STREAM: return LLL("End of file reached.", 10192);
    case RESULT_LIMIT_REACHED: return LLL("Maximum position reached.", 10191);
    case RESULT_OPEN_FAILED: return LLL("Attempt to open MIDI file failed.", 10190);
    case RESULT_TOO_LONG: return LLL("The MIDI file is longer than 24 hours, the longest the program reads.", 0);
    default: return LLL("MIDI parser error.", 10193);
    }
}

TMidiParser::TMidiParser()
{
    resetToDefaults();
}

TMidiParser::~TMidiParser()
{
    releaseAll();
}

// Until BuildIndex reads a header, times use SMPTE timing at 100 ticks per second. The tempo is
// 500000 microseconds per quarter, and mDivision1000 is 120 ticks per quarter × 1000.
void TMidiParser::resetToDefaults()
{
    mCurrentTick = 0;
    mCurrentTime = 0;
    mCurrentSample = 0;
    mLengthTicks = 0;
    mLengthMs = 0;
    mFormat = 0;
    mNumTracks = 0;
    mDivision = 0;
    mEnd = false;
    mMaxSysex = 0;
    mImageSize = 0;
    mImage = nullptr;
    mSmpte = true;
    mTicksPerSecond = 100;
    mTempoTickMicros = 0;
    mTempoTick = 0;
    mTempo = 500000;
    mDivision1000 = 120000;
    mOwnsImage = false;
}

// Swapping with empty vectors also releases their capacity, which clear() would keep.
void TMidiParser::releaseAll()
{
    std::vector<std::uint8_t>().swap(mOwnedImage);
    std::vector<TrackState>().swap(mTracks);
    std::vector<Pending>().swap(mQueue);
    std::vector<TempoEntry>().swap(mTempos);
    mBadTracks = 0;
}

void TMidiParser::Close()
{
    releaseAll();
    resetToDefaults();
}

// The target's contents are released and replaced by this parser's, and this parser is left with
// defaults. The explicit clear() calls make the moved-from vectors empty, since a moved-from
// vector only has to be valid.
void TMidiParser::MoveTo(TMidiParser* target)
{
    if (!target || target == this)
        return;
    target->releaseAll();
    target->mCurrentTick = mCurrentTick;
    target->mCurrentTime = mCurrentTime;
    target->mCurrentSample = mCurrentSample;
    target->mLengthTicks = mLengthTicks;
    target->mLengthMs = mLengthMs;
    target->mFormat = mFormat;
    target->mNumTracks = mNumTracks;
    target->mDivision = mDivision;
    target->mEnd = mEnd;
    target->mMaxSysex = mMaxSysex;
    target->mImageSize = mImageSize;
    target->mSmpte = mSmpte;
    target->mTicksPerSecond = mTicksPerSecond;
    target->mTempoTickMicros = mTempoTickMicros;
    target->mTempoTick = mTempoTick;
    target->mTempo = mTempo;
    target->mDivision1000 = mDivision1000;
    target->mOwnsImage = mOwnsImage;
    // Moving the vector keeps its buffer, so the image pointer stays valid.
    target->mOwnedImage = std::move(mOwnedImage);
    // For an owned image the pointer refers to the buffer that moved with mOwnedImage. For a
    // borrowed one it refers to the caller's bytes.
    target->mImage = mImage;
    target->mTracks = std::move(mTracks);
    target->mQueue = std::move(mQueue);
    target->mBadTracks = mBadTracks;
    target->mTempos = std::move(mTempos);
    mOwnedImage.clear();
    mTracks.clear();
    mQueue.clear();
    mBadTracks = 0;
    mTempos.clear();
    resetToDefaults();
}

// The image is indexed in a scratch parser, so a refused image leaves this parser as it was.
// Borrowed bytes must outlive the parser, because events point into them.
RESULT TMidiParser::adoptImage(std::vector<std::uint8_t>* owned, const std::uint8_t* bytes, std::uint64_t size)
{
    try {
        TMidiParser scratch;
        if (owned) {
            scratch.mOwnedImage = std::move(*owned);
            scratch.mImage = scratch.mOwnedImage.data();
            scratch.mOwnsImage = true;
        } else {
            scratch.mImage = bytes;
        }
        scratch.mImageSize = size;
        RESULT r = scratch.BuildIndex();
        if (r != RESULT_OK)
            return r;
        scratch.MoveTo(this);
        return RESULT_OK;
    } catch (const std::bad_alloc&) {
        return RESULT_OUT_OF_MEMORY;
    }
}

RESULT TMidiParser::Open(const hfilename& path)
{
    // A regular file only: a named pipe would block.
    FILE* f = hfile::fopenRegular(path);
    if (!f)
        return RESULT_OPEN_FAILED;

    // A failed seek or tell leaves size 0: nothing is read, and BuildIndex refuses the empty
    // image.
    std::uint64_t fileSize = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long end = std::ftell(f);
        if (end > 0)
            fileSize = std::uint64_t(end);
    }
    std::fseek(f, 0, SEEK_SET);

    // A RIFF "RMID" file carries the Standard MIDI File in its last "data"
    // chunk; the chunks are walked up to the RIFF size (or the file's end).
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = fileSize;
    std::uint8_t head[12];
    // The RIFF size must cover at least the "RMID" tag. Chunks are walked up to the RIFF size + 8
    // or the file's end, whichever is smaller. Sizes that overrun are cut at that limit, and a
    // later "data" chunk replaces an earlier one.
    if (fileSize >= 12 && std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "RMID", 4) == 0 && le32(head + 4) > 3) {
        const std::uint64_t limit = std::min<std::uint64_t>(fileSize, std::uint64_t(le32(head + 4)) + 8);
        std::uint64_t pos = 12;
        while (pos + 8 <= limit) {
            std::uint8_t chunk[8];
            if (std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8)
                break;
            std::uint64_t size = le32(chunk + 4);
            if (pos + 8 + size > limit)
                size = limit - (pos + 8);
            if (std::memcmp(chunk, "data", 4) == 0) {
                dataOffset = pos + 8;
                dataSize = size;
            }
            pos += 8 + size;
        }
    }

    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(dataSize);
    } catch (const std::bad_alloc&) {
        hfile::fclose(f);
        return RESULT_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        hfile::fclose(f);
        return RESULT_OUT_OF_MEMORY;
    }
    // A file without RIFF reads whole from offset 0.
    bool complete = std::fseek(f, long(dataOffset), SEEK_SET) == 0
                    && std::fread(bytes.data(), 1, dataSize, f) == dataSize;
    hfile::fclose(f);
    if (!complete)
        return RESULT_INVALID_FILE;
    return adoptImage(&bytes, nullptr, dataSize);
}

// With copy false the parser borrows the bytes. With copy true it owns a copy, so the caller's
// bytes may go.
RESULT TMidiParser::Open(const void* bytes, unsigned long size, bool copy)
{
    if (!copy)
        return adoptImage(nullptr, static_cast<const std::uint8_t*>(bytes), size);
    std::vector<std::uint8_t> owned;
    try {
        owned.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    } catch (const std::bad_alloc&) {
        return RESULT_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return RESULT_OUT_OF_MEMORY;
    }
    return adoptImage(&owned, nullptr, size);
}

RESULT TMidiParser::Open(const std::vector<char>& bytes)
{
    return Open(bytes.data(), bytes.size(), true);
}

// Rebuilds the image: bytes up to the end of the last indexed track (or the whole image when none
// is indexed), a new MTrk chunk with a big-endian length, then the given bytes. The whole image is
// indexed again, and the stream restarts at tick 0. On failure the old image stays.
RESULT TMidiParser::AddTrack(const std::vector<char>& trackBytes)
{
    std::vector<std::uint8_t> image;
    try {
        std::uint64_t keep = mImageSize;
        if (!mTracks.empty()) {
            const TrackState& last = mTracks.back();
            keep = std::uint64_t(last.offset) + last.length;
        }
        image.reserve(keep + 8 + trackBytes.size());
        image.assign(mImage, mImage + keep);
        const std::uint32_t n = std::uint32_t(trackBytes.size());
        const std::uint8_t chunk[8] = {'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16),
                                       std::uint8_t(n >> 8), std::uint8_t(n)};
        image.insert(image.end(), chunk, chunk + 8);
        image.insert(image.end(), trackBytes.begin(), trackBytes.end());
    } catch (const std::bad_alloc&) {
        return RESULT_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return RESULT_OUT_OF_MEMORY;
    }
    if (image.size() >= 14) {
        // Format 0 allows one track, so a second track makes it format 1. The header's track count
        // becomes one more than before.
        if (be16(&image[8]) == 0) {
            image[8] = 0;
            image[9] = 1;
        }
        const std::uint16_t count = std::uint16_t(mNumTracks + 1);
        image[10] = std::uint8_t(count >> 8);
        image[11] = std::uint8_t(count);
    }
    const std::uint64_t size = image.size();
    return adoptImage(&image, nullptr, size);
}

RESULT TMidiParser::BuildIndex()
{
    if (mImageSize < 8 || std::memcmp(mImage, "MThd", 4) != 0)
        return RESULT_INVALID_FILE;
    const std::uint64_t headerLength = be32(mImage + 4);
    // The header must hold format, track count and division (6 bytes) and fit in the image, so
    // bytes 8..13 exist.
    if (headerLength < 6 || 8 + headerLength > mImageSize)
        return RESULT_INVALID_FILE;

    mFormat = be16(mImage + 8);
    mNumTracks = be16(mImage + 10);
    mDivision = be16(mImage + 12);
    if (mDivision & 0x8000) {
        mSmpte = true;
        // The high byte is minus the frames per second, and -29 is counted as 30. For example
        // 0xE728 is -25 frames of 40 ticks, giving 1000 ticks per second. A positive high byte or
        // a zero product falls back to 100.
        const int fps = std::int8_t(mDivision >> 8) == -29 ? 30 : -std::int8_t(mDivision >> 8);
        mTicksPerSecond = std::uint64_t((mDivision & 0xFF) * std::uint64_t(fps > 0 ? fps : 0));
        if (mTicksPerSecond == 0)
            mTicksPerSecond = 100;
    } else {
        mSmpte = false;
        // A division of 0 is taken as 120 ticks per quarter.
        mDivision1000 = mDivision ? mDivision * 1000 : 120000;
        mTicksPerSecond = 100;
    }

    try {
        mTracks.assign(mNumTracks, TrackState());
    } catch (const std::bad_alloc&) {
        return RESULT_OUT_OF_MEMORY;
    }
    std::uint64_t pos = 8 + headerLength;
    for (TrackState& t : mTracks) {
        // The declared tracks must follow one another as MTrk chunks. A chunk of another kind
        // between them makes the file invalid.
        if (pos + 8 > mImageSize || std::memcmp(mImage + pos, "MTrk", 4) != 0)
            return RESULT_INVALID_FILE;
        const std::uint64_t length = be32(mImage + pos + 4);
        // The earlier check gives pos + 8 <= mImageSize, so this subtraction cannot underflow.
        if (length > mImageSize - pos - 8)
            return RESULT_INVALID_FILE;
        t.offset = std::uint32_t(pos + 8);
        t.length = std::uint32_t(length);
        pos += 8 + length;
    }
    rewind();

    EVENT event;
    RESULT r;
    // One pass over every event builds the tempo table and finds the largest system exclusive
    // message.
    while ((r = GetNextEventLow(event, 0xFFFFFFFFul)) == RESULT_OK) {
        if (event.status == 0xFF && event.data1 == 0x51) {
            if (event.length != 3)
                return RESULT_INVALID_FILE;
            const std::uint64_t tempo = (std::uint64_t(event.data[0]) << 16) | (event.data[1] << 8) | event.data[2];
            // A first tempo after tick 0 gets a default entry at tick 0 before it, so every tick
            // has a tempo.
            if (mTempos.empty() && mCurrentTick != 0)
                mTempos.push_back({0, 0, 500000});
            TempoEntry entry{mCurrentTick, 0, tempo};
            if (!mTempos.empty()) {
                const TempoEntry& prev = mTempos.back();
                // tickMicros accumulates ticks × microseconds per quarter. For example, with
                // division 480 and tempo 500000 up to tick 960, tickMicros is 480,000,000, micros
                // is 1,000,000 and millisecs is 1000.
                entry.tickMicros = prev.tickMicros + (mCurrentTick - prev.tick) * prev.tempo;
                entry.micros = entry.tickMicros / (mDivision1000 / 1000);
                entry.millisecs = entry.tickMicros / mDivision1000;
            }
            // Each tempo entry is checked against the longest file as it is added.
            if (samplesOf(entry.tickMicros) > kMaxFileSamples)
                return RESULT_TOO_LONG;
            // The table grows by doubling: a fixed step would copy it once
            // per step, which costs the square of the tempo events.
            mTempos.push_back(entry);
        } else if (event.status == 0xF0 || event.status == 0xF7) {
            // An F0 message counts its status byte too.
            const std::uint64_t length = event.length + (event.status == 0xF0 ? 1 : 0);
            mMaxSysex = std::max(mMaxSysex, length);
        }
    }
    // Only a damaged stream fails the index. The end of the stream, or the 2^32 - 1 tick limit,
    // keeps what was read.
    if (r == RESULT_INVALID_FILE)
        return r;
    if (mTempos.empty())
        mTempos.push_back({0, 0, 500000});
    // The file's length is the tick of the last event delivered.
    mLengthTicks = mCurrentTick;
    mLengthMs = TicksToMillisecs(mLengthTicks);
    if (TicksToSamples(mLengthTicks) > kMaxFileSamples)
        return RESULT_TOO_LONG;
    // The index pass consumed the stream, so the caller starts from tick 0 again.
    rewind();
    return RESULT_OK;
}

void TMidiParser::rewind()
{
    mCurrentTick = 0;
    mCurrentTime = 0;
    mCurrentSample = 0;
    mTempoTickMicros = 0;
    mTempoTick = 0;
    mTempo = 500000;
    mEnd = false;
    // Every track cursor goes back to the start of its chunk, with no running status.
    for (TrackState& t : mTracks) {
        t.tick = 0;
        t.bytesLeft = t.length;
        t.readPos = t.offset;
        t.runningStatus = 0;
        t.ended = false;
    }
    mQueue.clear();
    mBadTracks = 0;
    mQueue.reserve(mTracks.size());
    // Each track's first delta is queued, and mBadTracks is counted anew by queueTrack.
    for (std::uint64_t i = 0; i < mTracks.size(); ++i)
        queueTrack(i);
}

void TMidiParser::queueTrack(std::uint64_t index)
{
    TrackState& t = mTracks[index];
    // A track after its end-of-track event is not queued again, and the bytes after that event are
    // never read.
    if (t.ended)
        return;
    if (!readVlq(mImage + t.readPos, t.bytesLeft, t.nextDelta, t.nextUsed)) {
        ++mBadTracks;
        return;
    }
    // The event tick is 64-bit, so a huge delta cannot wrap to an early tick. The heap order, set
    // by Pending's comparison, decides which track is read next.
    mQueue.push_back({std::uint64_t(t.tick) + t.nextDelta, index});
    std::push_heap(mQueue.begin(), mQueue.end());
}

void TMidiParser::SeekToBegin()
{
    rewind();
}

RESULT TMidiParser::GetNextEventLow(EVENT& event, unsigned long limitTick)
{
    // Once ended, the stream stays ended until rewind.
    if (mEnd)
        return RESULT_END_OF_STREAM;

    // A track whose next delta cannot be read makes the stream damaged,
    // whichever track comes next.
    if (mBadTracks)
        return RESULT_INVALID_FILE;
    // The track ticks never pass the current tick (the earliest event is
    // always delivered first), so the distance cannot underflow; an event
    // 2^32 - 1 ticks or more ahead ends the stream.
    const std::uint64_t distance = mQueue.empty() ? 0xFFFFFFFFull
                                   : mQueue.front().tick >= mCurrentTick ? mQueue.front().tick - mCurrentTick
                                                                         : 0;
    if (distance >= 0xFFFFFFFFull) {
        mEnd = true;
        return RESULT_END_OF_STREAM;
    }
    // An event at or past limitTick stays queued unread, so a later call with a higher limit
    // delivers it. For example, with limit 960 and the next event at 960, the result is
    // RESULT_LIMIT_REACHED and the tick stays.
    if (mCurrentTick + distance >= limitTick)
        return RESULT_LIMIT_REACHED;

    const std::uint64_t best = mQueue.front().track;
    std::pop_heap(mQueue.begin(), mQueue.end());
    mQueue.pop_back();
    TrackState& t = mTracks[best];
    // Whatever is wrong with this event, the stream stays damaged.
    ++mBadTracks;
    // The limit keeps every delivered tick below 2^32 - 1, so the 32-bit
    // track tick cannot wrap here.
    t.readPos += t.nextUsed;
    t.bytesLeft -= std::uint32_t(t.nextUsed);
    // Every event needs at least 3 bytes left after its delta. This keeps p[0..2] inside the track
    // for channel messages and the meta head.
    if (t.bytesLeft < 3)
        return RESULT_INVALID_FILE;
    t.tick = std::uint32_t(t.tick + t.nextDelta);
    mCurrentTick = t.tick;

    const std::uint8_t* p = mImage + t.readPos;
    std::uint64_t size = 0;
    event = EVENT();
    event.track = best;
    const std::uint8_t first = p[0];
    // A data byte first reuses the track's last channel status: after 90 3C 40, the bytes 3E 40
    // are a note-on of key 0x3E.
    if (first < 0x80) {
        if (!t.runningStatus)
            return RESULT_INVALID_FILE;
        event.status = t.runningStatus;
        event.data1 = first;
        size = 1;
        if (hasTwoDataBytes(event.status)) {
            event.data2 = p[1];
            size = 2;
        }
    } else if (first < 0xF0) {
        t.runningStatus = first;
        event.status = first;
        event.data1 = p[1];
        size = 2;
        if (hasTwoDataBytes(first)) {
            event.data2 = p[2];
            size = 3;
        }
    } else if (first == 0xF0 || first == 0xF7 || first == 0xFF) {
        t.runningStatus = 0;
        event.status = first;
        std::uint64_t head = 1;
        if (first == 0xFF) {
            event.data1 = p[1];
            head = 2;
        }
        // The length must end before the last two bytes of the track.
        std::uint64_t length, used;
        const std::uint64_t room = t.bytesLeft >= 2 ? t.bytesLeft - 2 : 0;
        if (head > t.bytesLeft || !readVlq(p + head, std::min<std::uint64_t>(room, t.bytesLeft - head), length, used))
            return RESULT_INVALID_FILE;
        // The data must end inside the track.
        if (length > t.bytesLeft || head + used + length > t.bytesLeft)
            return RESULT_INVALID_FILE;
        event.length = length;
        // event.data points into the image and is valid only while the parser holds it.
        event.data = p + head + used;
        size = head + used + length;
        if (first == 0xFF && event.data1 == 0x2F)
            t.ended = true;
    } else {
        // Statuses F1..FE other than F7 make the stream damaged.
        return RESULT_INVALID_FILE;
    }
    t.readPos += size;
    t.bytesLeft -= std::uint32_t(size);
    // Only a complete event clears the damaged mark set above. The track's next delta is then
    // queued.
    --mBadTracks;
    queueTrack(best);
    return RESULT_OK;
}

void TMidiParser::advanceTime(const EVENT& event)
{
    // Microsecond-ticks since the last tempo change. For example, with tempo 500000, division 480
    // and tick 480, this is 240,000,000, which gives 500 ms.
    const std::uint64_t tickMicros = mTempoTickMicros + (mCurrentTick - mTempoTick) * mTempo;
    if (mSmpte) {
        mCurrentTime = mCurrentTick * 1000 / mTicksPerSecond;
        mCurrentSample = TicksToSamples(mCurrentTick);
    } else {
        mCurrentTime = tickMicros / mDivision1000;
        mCurrentSample = samplesOf(tickMicros);
    }
    // A tempo event changes the rate only for the ticks after it. Its own time is computed at the
    // old tempo.
    if (event.status == 0xFF && event.data1 == 0x51 && event.length == 3) {
        mTempoTickMicros = tickMicros;
        mTempoTick = mCurrentTick;
        mTempo = (std::uint64_t(event.data[0]) << 16) | (event.data[1] << 8) | event.data[2];
    }
}

RESULT TMidiParser::GetNextEvent(EVENT& event, unsigned long limitTick)
{
    RESULT r = GetNextEventLow(event, limitTick);
    // Time moves only for a delivered event, so a limit or an error leaves the current time as it
    // was.
    if (r == RESULT_OK)
        advanceTime(event);
    return r;
}

RESULT TMidiParser::seekImpl(unsigned long tick, KEYFRAME* keyframe)
{
    // A seek replays from the start. Afterwards the next event delivered is the first one at or
    // after tick.
    rewind();
    // 0xFF in every byte marks programs and controllers not set.
    if (keyframe)
        std::memset(keyframe, 0xFF, sizeof(KEYFRAME));
    EVENT event;
    RESULT r;
    while ((r = GetNextEventLow(event, tick)) == RESULT_OK) {
        advanceTime(event);
        if (!keyframe)
            continue;
        const unsigned channel = event.status & 0x0F;
        // Programs are kept per channel, and controllers 0..126 per channel at channel × 127 +
        // controller.
        if ((event.status & 0xF0) == 0xC0)
            keyframe->programs[channel] = event.data1;
        else if ((event.status & 0xF0) == 0xB0 && event.data1 < 127)
            keyframe->controllers[channel * 127 + event.data1] = event.data2;
    }
    // RESULT_LIMIT_REACHED is the usual result when events remain at or past tick.
    return r;
}

RESULT TMidiParser::Seek(unsigned long tick)
{
    return seekImpl(tick, nullptr);
}

RESULT TMidiParser::Seek(unsigned long tick, KEYFRAME& keyframe)
{
    return seekImpl(tick, &keyframe);
}

std::uint64_t TMidiParser::tickMicrosOf(std::uint64_t ticks) const
{
    // The entries are in file order, so their ticks never decrease.
    auto it = std::upper_bound(mTempos.begin(), mTempos.end(), ticks,
                               [](std::uint64_t t, const TempoEntry& e) { return t < e.tick; });
    // After BuildIndex the table starts at tick 0, so this applies only to an empty table.
    if (it == mTempos.begin())
        return ticks * 500000;
    --it;
    return it->tickMicros + (ticks - it->tick) * it->tempo;
}

unsigned long TMidiParser::TicksToMillisecs(unsigned long ticks) const
{
    if (mSmpte)
        return std::uint64_t(ticks) * 1000 / mTicksPerSecond;
    return tickMicrosOf(ticks) / mDivision1000;
}

std::uint64_t TMidiParser::TicksToSamples(std::uint64_t ticks) const
{
    // Rounded to the nearest sample: at 1000 ticks per second, 1 tick gives (22050 + 500) / 1000 =
    // 22.
    if (mSmpte)
        return (ticks * 22050 + mTicksPerSecond / 2) / mTicksPerSecond;
    return samplesOf(tickMicrosOf(ticks));
}

unsigned long TMidiParser::MillisecsToTicks(unsigned long millisecs) const
{
    if (mSmpte)
        return std::uint64_t(millisecs) * mTicksPerSecond / 1000;
    auto it = std::upper_bound(mTempos.begin(), mTempos.end(), std::uint64_t(millisecs),
                               [](std::uint64_t m, const TempoEntry& e) { return m < e.millisecs; });
    if (it == mTempos.begin())
        return std::uint64_t(millisecs) * mDivision1000 / 500000;
    --it;
    // A tempo of 0 stands still: every millisecond after it is its tick.
    if (it->tempo == 0)
        return it->tick;
    // The inverse of millisecs = tickMicros / mDivision1000. For example, with division 480 and
    // tempo 500000, 1000 ms gives 480,000,000, which divided by 500000 is 960 ticks.
    const std::uint64_t tickMicros = std::uint64_t(millisecs) * mDivision1000;
    // A time that rounds to before the entry's exact start maps to the entry's tick.
    if (tickMicros <= it->tickMicros)
        return it->tick;
    return it->tick + (tickMicros - it->tickMicros) / it->tempo;
}

std::uint64_t samplesOfTickMicros(std::uint64_t tickMicros, std::uint64_t ticksPerQuarter)
{
    // 22050 samples in 1000000 microseconds: 441 in 20000. The quotient and
    // the remainder are scaled apart so that nothing overflows.
    const std::uint64_t whole = ticksPerQuarter * 20000;
    // For example, with 480 ticks per quarter and 480,000,000 microsecond-ticks (1 s), whole is
    // 9,600,000 and the quotient 50 × 441 is 22050. The remainder of 0 adds nothing after
    // rounding.
    return tickMicros / whole * 441 + (tickMicros % whole * 441 + whole / 2) / whole;
}

}  // namespace MIDIParser
