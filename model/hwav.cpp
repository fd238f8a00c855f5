// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/hwav.h"

#include "foundation/translation.h"
#include "model/wavereader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

// The window starts as [0, kRingFrames) with slot 0 as its first frame, the same state readWave
// leaves after a load.
hwav::hwav(int rate) : reader(new TWaveReader), sampleRate(rate), windowEnd(kRingFrames) {}

// A reader of its own is made first, because the assignment closes and deletes the current reader
// before making another.
hwav::hwav(const hwav& other) : reader(new TWaveReader), windowEnd(kRingFrames)
{
    *this = other;
}

hwav& hwav::operator=(const hwav& other)
{
    // Without this guard a self-assignment would clear the buffer and mark the object unloaded,
    // and then find nothing loaded to read again.
    if (this == &other)
        return *this;
    if (reader)
        reader->CloseAll();
    delete reader;
    // A fresh reader, so a copy starts with none of the read state (readable end, damage) that the
    // other object's reads have met.
    reader = new TWaveReader;
    buffer.clear();
    sampleRate = other.sampleRate;
    onBufferUpdate = other.onBufferUpdate;
    stereoMode = other.stereoMode;
    selectionBegin = other.selectionBegin;
    selectionEnd = other.selectionEnd;
    sourceName = other.sourceName;
    // Marked unloaded before readWave, so that readWave does not close the new reader again. A
    // throw after this point leaves the object unloaded with its fresh reader.
    loaded = false;
    length = 0;
    // The file is read anew from the other object's path. A copied selectionEnd of -1 becomes this
    // load's length.
    if (other.loaded && readWave(other.fileName) != 0)
        throw std::runtime_error(LLL("Audio file is no longer accessible", 10139));
    return *this;
}

hwav::~hwav()
{
    if (reader)
        reader->CloseAll();
    delete reader;
}

int hwav::readWave(const hfilename& path)
{
    // Loading over a loaded file first drops the old samples, so a failed reload leaves the object
    // unloaded rather than holding the previous file.
    if (loaded) {
        reader->CloseAll();
        buffer.clear();
        loaded = false;
        length = 0;
    }
    reader->Identify(path);
    // A file with more than one channel is opened as two channels, otherwise as one, at the target
    // rate with 16-bit samples.
    unsigned short channels = reader->fileChannels > 1 ? 2 : 1;
    bool ok = reader->Open(static_cast<unsigned long>(sampleRate), channels, 16);
    // The ring holds the channels of the file as opened: when that open
    // saw other channels than the look before it, the samples come in
    // those.
    if (ok && channels_count() != channels) {
        // channels_count reads reader->fileChannels, which the first Open may have changed, so the
        // second Open uses the channel count the ring is laid out for.
        channels = static_cast<unsigned short>(channels_count());
        ok = reader->Open(static_cast<unsigned long>(sampleRate), channels, 16);
    }
    const std::string error = reader->errorText;
    mLoadErrorCause.clear();
    if (!ok) {
        mLoadErrorCause = error;
        reader->CloseAll();
        // The reader's error text decides the result code. A text not listed here also gives 1,
        // the code for a file that cannot be opened.
        if (error == wvr_szOpenFileFailed)
            return 1;
        if (error == wvr_szNoMemory)
            return 2;
        if (error == wvr_szUnknownExt)
            return 3;
        if (error == wvr_szBadFile)
            return 4;
        if (error == wvr_szUnsupportedFormat)
            return 5;
        return 1;
    }

    // Frame indexes are 32-bit: a longer file is cut at 2^31 - 1 frames.
    length = static_cast<std::int32_t>(
        std::min<std::uint64_t>(reader->clientFrames, std::numeric_limits<std::int32_t>::max()));
    // fileName changes only on a successful load, and it is the path that copies reopen.
    fileName = path;
    // Only the first path is kept. Because copies take sourceName before they load, a copy keeps
    // the path of the first load.
    if (sourceName.empty())
        sourceName = path.str();

    // The first read fills at most one ring: a file of 100000 frames reads 100000, a file of
    // 200000 reads 131072.
    const int first = std::min(length, kRingFrames);
    buffer.assign(static_cast<std::size_t>(channels) * first + 2, 0);
    const int n = static_cast<int>(reader->ReadSamples(buffer.data(), static_cast<unsigned>(first)));
    // Fewer frames than a ring, or exactly a ring, means the whole file is in memory. For example,
    // 100000 frames read gives wholeFile with length 100000, while 131072 of 200000 gives a window
    // over [0, 131072). A reader that delivers less than it announced also ends up with wholeFile
    // and the shorter length.
    if (n < kRingFrames || length == kRingFrames) {
        // The length becomes what was actually read.
        wholeFile = true;
        length = n;
    } else {
        wholeFile = false;
    }
    // Slot 0 holds frame 0, so ringOffset is 0 and a frame's slot is its index.
    windowBegin = 0;
    windowEnd = kRingFrames;
    ringStart = 0;
    ringOffset = 0;
    // An open-ended selection becomes the whole file.
    if (selectionEnd == -1)
        selectionEnd = length;
    loaded = true;
    return 0;
}

// The selection, fileName and sourceName stay. Reads return zeros until the next load.
void hwav::closeWave()
{
    reader->CloseAll();
    buffer.clear();
    loaded = false;
    length = 0;
}

void hwav::setSelection(int begin, int end)
{
    selectionBegin = begin;
    selectionEnd = end;
    if (end == -1 && loaded)
        selectionEnd = length;
}

void hwav::setStereoMode(TChannelMode mode)
{
    if (reader->fileChannels > 1)
        stereoMode = mode;
}

int hwav::channels_count() const
{
    return reader->fileChannels < 2 ? 1 : 2;
}

void hwav::discardBuffer()
{
    buffer.clear();
}

// The caller keeps slot + count within kRingFrames, and the moves split reads at the wrap for
// this. Each read seeks first, so the reader's position left by other reads does not matter.
void hwav::readIntoRing(int slot, int frame, int count)
{
    if (count <= 0)
        return;
    const int channels = ringChannels();
    std::int16_t* dst = buffer.data() + static_cast<std::size_t>(slot) * channels;
    if (onBufferUpdate)
        onBufferUpdate();
    int got = 0;
    if (reader->SetCurSample(static_cast<unsigned long>(frame)))
        got = static_cast<int>(reader->ReadSamples(dst, static_cast<unsigned>(count)));
    // A failed seek or a short read leaves zeros, which also covers frames beyond the end of the
    // file.
    std::fill(dst + static_cast<std::size_t>(got) * channels, dst + static_cast<std::size_t>(count) * channels, 0);
}

// Moves the window back so that it begins at pos (never below 0). Frames still inside the window
// stay where they are, and only the new frames before them are read.
void hwav::SetBufferPos(int pos)
{
    const int newBegin = std::max(pos, 0);
    const int shift = windowBegin - newBegin;
    // A pos at or after windowBegin does nothing here; SetBufferEnd handles forward moves.
    if (shift <= 0)
        return;  // only ever a move back
    windowBegin = newBegin;
    windowEnd = newBegin + kRingFrames;
    if (shift < kRingFrames) {
        if (ringStart - shift >= 0) {
            readIntoRing(ringStart - shift, newBegin, shift);
        } else {
            // The new frames wrap. For example, with window [200000, 331072), ringStart 10000 and
            // pos 150000, the shift is 50000 and firstSlot is 91072. Frames 150000..189999 go to
            // slots 91072..131071 and frames 190000..199999 go to slots 0..9999. ringStart becomes
            // 91072 and ringOffset becomes -58928, so frame 150000 maps to slot 91072.
            const int firstSlot = ringStart - shift + kRingFrames;
            readIntoRing(firstSlot, newBegin, kRingFrames - firstSlot);
            readIntoRing(0, newBegin + kRingFrames - firstSlot, ringStart);
        }
        ringStart -= shift;
        if (ringStart < 0)
            ringStart += kRingFrames;
    } else {
        // A shift of a whole ring or more leaves nothing to reuse, so the ring is read afresh from
        // slot 0.
        readIntoRing(0, newBegin, kRingFrames);
        ringStart = 0;
    }
    // (frame + ringOffset) equals ringStart plus the frame's distance from windowBegin, so it is
    // never negative for a frame in the window.
    ringOffset = ringStart - windowBegin;
}

// Moves the window forward so that it ends at end, clamped to length. The new frames overwrite the
// oldest slots from ringStart on.
void hwav::SetBufferEnd(int end)
{
    const int newEnd = std::min(end, length);
    const int shift = newEnd - windowEnd;
    if (shift <= 0)
        return;  // only ever a move forward
    const int oldEnd = windowEnd;
    windowBegin = newEnd - kRingFrames;
    // For example, with window [0, 131072), ringStart 0 and end 196608, frames 131072..196607 go
    // to slots 0..65535. ringStart becomes 65536, windowBegin becomes 65536 and ringOffset stays
    // 0. ringStart may reach exactly kRingFrames, which the modulo in the lookups treats as slot
    // 0.
    if (ringStart + shift <= kRingFrames) {
        readIntoRing(ringStart, oldEnd, shift);
        ringStart += shift;
    } else if (shift < kRingFrames) {
        const int firstCount = kRingFrames - ringStart;
        readIntoRing(ringStart, oldEnd, firstCount);
        readIntoRing(0, oldEnd + firstCount, shift - firstCount);
        ringStart = ringStart + shift - kRingFrames;
    } else {
        readIntoRing(0, newEnd - kRingFrames, kRingFrames);
        ringStart = 0;
    }
    windowEnd = newEnd;
    ringOffset = ringStart - windowBegin;
}

// Makes the window begin at pos. Near the file's end the forward move is clamped to length, so the
// window can begin before pos.
void hwav::SetBuffer(int pos)
{
    if (pos < windowBegin)
        SetBufferPos(pos);
    else if (pos > windowBegin)
        SetBufferEnd(pos + kRingFrames);
}

int hwav::sampleAtSlot(int slot) const
{
    const std::int16_t* frame = buffer.data() + static_cast<std::size_t>(slot) * ringChannels();
    if (ringChannels() == 1)
        return frame[0];
    const int left = frame[0], right = frame[1];
    switch (stereoMode) {
    case chLeft: return left;
    case chRight: return right;
    // Integer division truncates toward zero: left 3 and right -4 give (3 - 4) / 2 = 0.
    case chSum: return (left + right) / 2;
    case chDifference: return (left - right) / 2;
    }
    // Reached only for a mode outside the four, which gives 0.
    return 0;
}

// The ring must already hold [begin, begin + count). out advances by one per frame written. On one
// channel the stereo mode is set to chLeft, which changes the member.
void hwav::FillBlock(TBlockIterator& out, int begin, int count)
{
    const int channels = ringChannels();
    if (channels == 1)
        stereoMode = chLeft;
    else if (stereoMode < chLeft || stereoMode > chDifference)
        return;  // other modes write nothing
    for (int f = begin; f < begin + count; ++f) {
        const int slot = (f + ringOffset) % kRingFrames;
        *out++ = sampleAtSlot(slot);
    }
}

// Clipping example: begin -10, count 30 and length 15 give lead 10, from 0 and to 15. Values
// 10..24 are filled, and 0..9 and 25..29 stay 0. end is 64-bit so that begin + count cannot
// overflow.
void hwav::makeBlock(std::vector<int>& out, int begin, int count)
{
    if (count < 0)
        count = 0;
    out.assign(static_cast<std::size_t>(count), 0);
    if (!loaded || buffer.empty())
        return;
    const std::int64_t end = static_cast<std::int64_t>(begin) + count;
    if (end < 0 || begin >= length)
        return;
    int lead = 0;
    if (begin < 0)
        lead = -begin;
    const int from = begin + lead;
    const int to = static_cast<int>(std::min<std::int64_t>(end, length));
    if (to > from)
        nonsafe_makeBlock(out.begin() + lead, from, to - from);
}

// The range must lie inside [0, length). Requests of at most one step move the window once, with a
// margin of a step. Longer ones are copied step by step while the window slides forward.
void hwav::nonsafe_makeBlock(TBlockIterator out, int begin, int count)
{
    if (count <= 0)
        return;
    const int end = begin + count;
    if (wholeFile) {
        FillBlock(out, begin, count);
        return;
    }
    auto placeAt = [this](int pos) {
        if (pos < windowBegin)
            SetBufferPos(pos);
        else if (pos > windowBegin)
            SetBufferEnd(pos + kRingFrames);
    };
    if (count <= kWindowStep) {
        // With windowBegin 500000, begin 480000 and count 1000, the window moves back to 434464. A
        // begin more than a step before the window makes the window begin one step before begin
        // instead.
        if (begin < windowBegin) {
            if (begin < windowBegin - kWindowStep)
                SetBufferPos(begin - kWindowStep);
            else
                SetBufferPos(windowBegin - kWindowStep);
        } else if (end > windowEnd) {
            // Either way the new end is at least end, because count is at most a step: begin +
            // 65536, or windowEnd + 65536.
            if (windowEnd + kWindowStep < end)
                SetBufferEnd(begin + kWindowStep);
            else
                SetBufferEnd(windowEnd + kWindowStep);
        }
        FillBlock(out, begin, count);
        return;
    }
    // The window begins at begin, or ends at length when begin is that close to the end.
    placeAt(begin);
    int p = begin;
    for (int k = 0; p + kWindowStep <= end; ++k, p += kWindowStep) {
        // Each later step extends the window end to p + 65536. Because the ring is twice a step,
        // it then holds [p, p + 65536).
        if (k > 0)
            SetBufferEnd(p + kWindowStep);
        FillBlock(out, p, kWindowStep);
    }
    // The remainder of fewer than a step frames is placed and copied the same way.
    if (p < end) {
        placeAt(p);
        FillBlock(out, p, end - p);
    }
}

int hwav::getSample(int frame)
{
    if (!loaded || buffer.empty() || frame < 0 || frame >= length)
        return 0;
    // Within one step past the window, the window ends just after the frame. Farther on, it ends
    // one step beyond the frame. Both are clamped to length.
    if (!wholeFile) {
        if (frame < windowBegin) {
            if (frame < windowBegin - kWindowStep)
                SetBufferPos(frame - kWindowStep);
            else
                SetBufferPos(windowBegin - kWindowStep);
        } else if (frame >= windowEnd) {
            SetBufferEnd(frame < windowEnd + kWindowStep ? frame + 1 : frame + kWindowStep);
        }
    }
    const int slot = (frame + ringOffset) % kRingFrames;
    // Two channels with a mode outside the four give 0 without touching the ring.
    if (ringChannels() == 2 && (stereoMode < chLeft || stereoMode > chDifference))
        return 0;
    return sampleAtSlot(slot);
}

// dst must hold count × channels_count() samples. Bypasses the ring and leaves the window as it
// is. A negative begin reads from frame 0.
void hwav::ReadDirectly(short* dst, int begin, int count)
{
    if (count <= 0)
        return;
    if (onBufferUpdate)
        onBufferUpdate();
    int got = 0;
    if (reader->SetCurSample(static_cast<unsigned long>(std::max(begin, 0))))
        got = static_cast<int>(reader->ReadSamples(dst, static_cast<unsigned>(count)));
    const int channels = channels_count();
    std::fill(dst + static_cast<std::size_t>(got) * channels, dst + static_cast<std::size_t>(count) * channels, 0);
}
