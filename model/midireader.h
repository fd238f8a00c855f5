// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File reader.
//
// TMidiParser holds a file image (format 0 or 1, also inside a RIFF "RMID"
// wrapper), checks and indexes it when it is opened, and delivers the events
// of all track chunks merged into one stream ordered by tick, with times in
// milliseconds and in samples at 22050 Hz. import() turns that stream into a
// notes document: note-ons are paired with note-offs first in, first out per
// track chunk, key and channel; times are the samples (each rounded once
// from the exact time), velocities become levels, and the tempo, metre,
// key, copyright text, track names and the bar grid are rebuilt from the
// file.
//
// A parser and the document it fills are used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/hfilename.h"

class TNotes;

namespace MIDIParser {

// 0 success, 1 out of memory, 2 invalid file, 3 end of the event stream,
// 4 position limit reached, 5 the file could not be opened, 6 the file is
// longer than the reader takes (kMaxFileMillisecs).
typedef unsigned int RESULT;

enum : RESULT {
    RESULT_OK = 0,
    RESULT_OUT_OF_MEMORY = 1,
    RESULT_INVALID_FILE = 2,
    RESULT_END_OF_STREAM = 3,
    RESULT_LIMIT_REACHED = 4,
    RESULT_OPEN_FAILED = 5,
    RESULT_TOO_LONG = 6,
};

// Damaged files must neither run for days nor make the document allocate
// without bound: a file longer than this is refused as too long (6), and
// the text of that result names it.
constexpr std::uint64_t kMaxFileMillisecs = 24ull * 3600 * 1000;
// The same in samples at 22050 Hz: no time of an accepted file, rounded to
// samples, lies beyond it.
constexpr std::uint64_t kMaxFileSamples = kMaxFileMillisecs / 1000 * 22050;

// The translated text of a result code.
const char* ResultToText(RESULT result);

// Samples at 22050 Hz, rounded to the nearest, of a time held exactly as
// microseconds times the ticks per quarter note (the sum of ticks times
// tempo): every time is cut from it last, so that many tempo changes do not
// add up what each would cut.
std::uint64_t samplesOfTickMicros(std::uint64_t tickMicros, std::uint64_t ticksPerQuarter);

struct EVENT
{
    std::uint64_t track = 0;    // index of the track chunk, 0 = the first
    std::uint8_t status = 0;    // 0x80..0xEF channel message, 0xF0/0xF7 sysex, 0xFF meta
    std::uint8_t data1 = 0;     // first data byte, or the meta type
    std::uint8_t data2 = 0;     // second data byte of a two-byte channel message
    std::uint64_t length = 0;   // data length of a meta or sysex event
    const std::uint8_t* data = nullptr;  // into the image; valid while the parser holds it
};

// Controller and program state at a seek position; 0xFF = not seen.
struct KEYFRAME
{
    std::uint8_t programs[16];          // per channel 0..15
    std::uint8_t controllers[16 * 127]; // channel n, controller c (0..126) at n * 127 + c
};
static_assert(sizeof(KEYFRAME) == 2048, "a key frame is 2048 bytes");

class TMidiParser
{
public:
    TMidiParser();
    ~TMidiParser();
    TMidiParser(const TMidiParser&) = delete;
    TMidiParser& operator=(const TMidiParser&) = delete;

    // Every open keeps the previous state unchanged when it fails.
    RESULT Open(const hfilename& path);
    // Uses the bytes in place (the caller keeps them alive) or a private copy.
    RESULT Open(const void* bytes, unsigned long size, bool copy);
    RESULT Open(const std::vector<char>& bytes);
    // Appends a track chunk holding `trackBytes`; a format-0 file becomes
    // format 1.
    RESULT AddTrack(const std::vector<char>& trackBytes);
    void Close();

    // Checks the image and reads every event once (tempo entries, length).
    RESULT BuildIndex();

    // The next event of the merged stream, when it lies before `limitTick`.
    RESULT GetNextEventLow(EVENT& event, unsigned long limitTick);
    // The same, keeping the current time in milliseconds and in samples.
    RESULT GetNextEvent(EVENT& event, unsigned long limitTick);

    void SeekToBegin();
    // Stands before the first event at or after `tick`; 4 when it got there.
    RESULT Seek(unsigned long tick);
    RESULT Seek(unsigned long tick, KEYFRAME& keyframe);

    unsigned long TicksToMillisecs(unsigned long ticks) const;
    unsigned long MillisecsToTicks(unsigned long millisecs) const;
    // The time of a tick in samples at 22050 Hz, rounded to the nearest
    // sample from the exact time: a tick is never a millisecond early, and
    // many tempo changes do not add up what each would cut.
    std::uint64_t TicksToSamples(std::uint64_t ticks) const;

    // Hands the whole state to `target` (whose own state is released) and
    // leaves this parser empty.
    void MoveTo(TMidiParser* target);

    // Absolute tick, milliseconds and samples (as TicksToSamples) of the
    // last delivered event.
    std::uint64_t currentTick() const { return mCurrentTick; }
    std::uint64_t currentTime() const { return mCurrentTime; }
    std::uint64_t currentSample() const { return mCurrentSample; }
    std::uint64_t lengthInTicks() const { return mLengthTicks; }
    std::uint64_t lengthInMillisecs() const { return mLengthMs; }
    std::uint64_t format() const { return mFormat; }
    std::uint64_t trackCount() const { return mNumTracks; }
    // The header's division field as stored (bit 15 set: SMPTE timing).
    std::uint64_t division() const { return mDivision; }
    bool isSmpte() const { return mSmpte; }
    std::uint64_t largestSysexLength() const { return mMaxSysex; }
    std::uint64_t imageSize() const { return mImageSize; }
    const std::uint8_t* image() const { return mImage; }

    struct TempoEntry
    {
        std::uint64_t tick;
        std::uint64_t millisecs;
        std::uint64_t tempo;  // microseconds per quarter note
        // The start in microseconds, cut to whole ones.
        std::uint64_t micros = 0;
        // The start exactly: in microseconds times the ticks per quarter
        // note (the sum of ticks times tempo of the entries before). Every
        // time is cut from it last, so that many tempo changes do not add
        // up what each would cut.
        std::uint64_t tickMicros = 0;
    };
    // In file order; the first is at tick 0.
    const std::vector<TempoEntry>& tempoEntries() const { return mTempos; }

private:
    struct TrackState
    {
        std::uint32_t tick = 0;       // absolute tick of the track's last event
        std::uint32_t bytesLeft = 0;
        std::uint8_t runningStatus = 0;  // 0 = none
        bool ended = false;
        std::uint32_t offset = 0;     // of the track's data in the image
        std::uint64_t readPos = 0;    // absolute position in the image
        std::uint32_t length = 0;
        std::uint64_t nextDelta = 0;  // the delta before the track's next event
        std::uint64_t nextUsed = 0;   // its bytes
    };
    // A track waiting in the merge: the absolute tick of its next event.
    struct Pending
    {
        std::uint64_t tick;
        std::uint64_t track;
        // The heap's order: the earliest tick on top, the lower track first
        // among equal ticks.
        bool operator<(const Pending& o) const { return tick != o.tick ? tick > o.tick : track > o.track; }
    };

    void resetToDefaults();
    void releaseAll();
    void rewind();
    // Indexes a new image in a scratch parser and takes it over on success.
    RESULT adoptImage(std::vector<std::uint8_t>* owned, const std::uint8_t* bytes, std::uint64_t size);
    void advanceTime(const EVENT& event);
    // The exact time of a tick of a file timed by tempo, as
    // TempoEntry::tickMicros.
    std::uint64_t tickMicrosOf(std::uint64_t ticks) const;
    std::uint64_t samplesOf(std::uint64_t tickMicros) const { return samplesOfTickMicros(tickMicros, mDivision1000 / 1000); }
    // Reads the delta before track `index`'s next event and puts the track
    // in the merge (or counts it as damaged).
    void queueTrack(std::uint64_t index);
    RESULT seekImpl(unsigned long tick, KEYFRAME* keyframe);

    std::uint64_t mCurrentTick = 0;
    std::uint64_t mCurrentTime = 0;
    std::uint64_t mCurrentSample = 0;
    std::uint64_t mLengthTicks = 0;
    std::uint64_t mLengthMs = 0;
    std::uint64_t mFormat = 0;
    std::uint64_t mNumTracks = 0;
    std::uint64_t mDivision = 0;
    bool mEnd = false;
    std::uint64_t mMaxSysex = 0;
    std::uint64_t mImageSize = 0;
    const std::uint8_t* mImage = nullptr;
    std::vector<TrackState> mTracks;
    // The tracks' next events merged by tick: each step costs the logarithm
    // of the track count, not the track count.
    std::vector<Pending> mQueue;
    // Tracks whose next delta cannot be read: the stream is damaged.
    std::uint64_t mBadTracks = 0;
    std::vector<TempoEntry> mTempos;
    bool mSmpte = true;
    std::uint64_t mTicksPerSecond = 100;
    // Tempo state of the event stream: the last tempo change passed (its
    // time exactly, as TempoEntry::tickMicros).
    std::uint64_t mTempoTickMicros = 0;
    std::uint64_t mTempoTick = 0;
    std::uint64_t mTempo = 500000;
    std::uint64_t mDivision1000 = 120000;
    bool mOwnsImage = false;
    std::vector<std::uint8_t> mOwnedImage;
};

// Fills `notes` from the whole event stream of an opened parser. 0, or 6
// when the file's bar grid would end beyond 24 hours, or 1 when memory runs
// out; on failure `notes` is left as it was. A grid of more beats than the
// file's events account for (a few bytes that stretch over hours of short
// bars) is not made: the document then has tempo and metre but no bars.
RESULT import(TNotes& notes, TMidiParser& parser);

// Open and import; the open's (or the import's) result. On failure the
// document is left untouched.
RESULT importmid(TNotes& notes, const hfilename& path);
RESULT importmid(TNotes& notes, const void* bytes, unsigned long size);
RESULT importmid(TNotes& notes, const std::vector<char>& bytes);

}  // namespace MIDIParser
