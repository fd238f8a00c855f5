// SPDX-License-Identifier: GPL-3.0-or-later
// The notes document: the in-memory model of a transcription result or of a
// MIDI file.
//
// Times are signed 64-bit counts of samples at 22050 Hz; a note's key is 0
// for MIDI note 24 (C1). A document is used by one thread at a time; the
// sequencer alone flips bit 29 of the flag words of the notes it plays, from
// its timer thread under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/xmlserial.h"
#include "model/bars.h"
#include "model/chords.h"

class TNotes;

// Bits of a note's flag word.
namespace NoteFlags {
constexpr std::uint64_t Mark1 = 0x08000000;    // note-map working mark; neither played nor written
constexpr std::uint64_t Mark2 = 0x10000000;    // second note-map working mark; same effect
constexpr std::uint64_t Playing = 0x20000000;  // set by the sequencer while the note sounds
constexpr std::uint64_t Kept = 0x40000000;     // set on every note a note map keeps
constexpr std::uint64_t Audible = 0x80000000;  // the whole word must be at least this to sound
constexpr std::uint64_t Default = 0xC0000000;  // a new note
}  // namespace NoteFlags

class TNoteFlags
{
public:
    // A note is played, previewed and written only when this holds (bit 31
    // or any higher bit set).
    bool isAudible() const { return flags >= NoteFlags::Audible; }

    std::uint64_t flags = NoteFlags::Default;
};

class TSimpleNote : public TNoteFlags
{
public:
    TSimpleNote(long long begin, long long end, unsigned char key, long level, unsigned char program,
                unsigned char track, unsigned char channel);
    virtual ~TSimpleNote() = default;

    virtual long long GetBeginTime() const { return mBegin; }
    virtual long long GetEndTime() const { return mEnd; }
    // The note's time: its begin. The time index and sorted queries use it.
    virtual long long GetTime() const { return mBegin; }
    virtual long long GetDuration() const { return mEnd - mBegin; }
    // Moves the note, keeping its duration.
    virtual void SetTime(long long t);
    // No check that end stays after begin (TNote checks).
    virtual void SetBeginTime(long long t) { mBegin = t; }
    virtual void SetEndTime(long long t) { mEnd = t; }
    virtual void SetKey(unsigned char k) { key = k; }
    virtual void SetTrack(unsigned char t) { mTrack = t; }

    unsigned char getTrack() const { return mTrack; }

    // 127 for levels 0..-11, 84 for -1000, 0 from -2923 down.
    unsigned char GetMidiVelocity() const;
    // Times (through the virtual getters), key, level, program, track,
    // channel and flag word all equal.
    bool isEqualTo(const TSimpleNote* other) const;
    // Takes every field of `other` through the setters, so an owned note's
    // document stays consistent.
    void setEqualTo(const TSimpleNote* other);

    unsigned char key = 0;      // MIDI note - 24; the recognizers use 0..83
    long long level = 0;        // 0 loudest, negative below; only the low 32 bits make the velocity
    unsigned char program = 0;  // General MIDI 0..127; 128 or more: no program change
    unsigned char channel = 1;  // 1..16; 0 or above 16: never sent

protected:
    long long mBegin = 0;  // first sample
    long long mEnd = 0;    // first sample after the note
    unsigned char mTrack = 0;
};

// A note that may belong to a TNotes document. Its time and track setters
// keep the owner's indexes right.
class TNote : public TSimpleNote
{
public:
    TNote(long long begin, long long end, unsigned char key, long level, unsigned char program,
          unsigned char track, unsigned char channel);
    TNote(const TNote&) = delete;
    TNote& operator=(const TNote&) = delete;

    // Moves the note, keeping its duration; nothing when t is its begin.
    void SetTime(long long t) override;
    // Keeps the note at least one sample long: a begin at or after the end
    // becomes end - 1.
    void SetBeginTime(long long t) override;
    // An end at or before the begin becomes begin + 1.
    void SetEndTime(long long t) override;
    void SetTrack(unsigned char t) override;
    // SetEndTime(begin + d).
    void SetDuration(long long d);

    // Detaches an owned note from its document, then destroys it. The
    // destructor does not detach: an owned note is removed with Delete,
    // DetachNote first, or by its document.
    void Delete();
    // Detaches from the current owner, then attaches to `p` (when not null).
    void SetOwner(TNotes* p);
    TNotes* getOwner() const { return mOwner; }

private:
    friend class TNotes;

    TNotes* mOwner = nullptr;
    std::uint64_t mReserved = 0;
};

class TNoteArray : public std::vector<TNote*>
{
public:
    // By CompareNotesByData; stable.
    void sortByNoteBeginnings();
};

// By GetTime, ties by address: the order of the one-second index, whose
// notes may change everything but their times in place.
bool CompareNotePointers(const TNote* a, const TNote* b);
// An order fixed by the notes' data alone: by GetTime, then key, end time,
// level (loudest first), track, channel, program and flags. Notes equal in
// all of these compare equal.
bool CompareNotesByData(const TNote* a, const TNote* b);

struct TTrack
{
    std::string name;  // UTF-8
    int count = 0;     // owned notes whose track byte is this index

    // An unnamed track without notes.
    bool isVoid() const { return count <= 0 && name.empty(); }
};

// Track records indexed by a note's track byte.
class TTracks : public std::vector<TTrack>
{
public:
    // Grows to t + 1 records when needed, then counts a note on track t.
    void AddNoteToTrack(unsigned char t);
    // Uncounts a note; when the track's count was 1, trims void tracks off
    // the end.
    void RemoveNoteFromTrack(unsigned char t);
    // Removes void tracks from the end; the first record always stays.
    void FreeVoidTracks();

    // Writes "Tracks" with one "Track" (Num, Name) per record. The object it
    // is called on is not used.
    void toXMLNode(TiXmlElement& element, const TTracks& tracks) const;
    // Reads the first "Tracks" child of `parent` into `tracks` (names only;
    // the counts are rebuilt by the notes read afterwards).
    static void fromXMLNode(const TiXmlElement& parent, TTracks& tracks);
};

class TNotes : public TXMLSerial
{
public:
    // Orders notes by GetTime, ties by address.
    struct TIteratorComparator
    {
        bool operator()(const TNote* a, const TNote* b) const { return CompareNotePointers(a, b); }
    };
    // Owned notes by address (identity); the order carries no musical meaning.
    using TNoteSet = std::set<TNote*>;

    static const char* const XMLNodeName;  // "TNotes"

    TNotes();
    ~TNotes() override;
    // A new document made with CopyFrom(other): new owned notes, no chords.
    TNotes(const TNotes& other);
    // CopyFrom(other) unless it is this document.
    TNotes& operator=(const TNotes& other);

    // A new owned note with flag word 0xC0000000; the fields are stored as
    // they come.
    TNote* InsertNote(long long begin, long long end, unsigned char key, long level, unsigned char program,
                      unsigned char track, unsigned char channel);
    // A new owned note with every field (flag word included) of `note`.
    TNote* InsertNoteCopy(const TSimpleNote* note);
    // Takes the note into the document's indexes. A note the document
    // already owns stays as it is; one owned by another document is detached
    // from that one first. All or nothing: when memory runs out the note is
    // left ownerless, the document as it was, and std::bad_alloc is thrown.
    void AttachNote(TNote* note);
    // Takes the note out of the indexes; ignored for a note the document does
    // not own.
    void DetachNote(TNote* note);
    // Sets begin and end without any check, keeping the indexes right.
    void updateNoteTimes(TNote* note, long long begin, long long end);
    // Moves a note to track t, keeping the track counts right.
    void updateNoteTrack(TNote* note, unsigned char t);
    // Detaches and destroys every note; tracks, bars, chords and the header
    // fields stay.
    void deleteAllNotes();

    // Every owned note, in the order of CompareNotesByData.
    void getAllNotes(TNoteArray& notes) const;
    const TNoteSet& getNoteSet() const { return mNotes; }
    size_t getNoteCount() const { return mNotes.size(); }
    // The note's place in the note set, or end() when not owned.
    TNoteSet::const_iterator getIterator(TNote* note) const;

    // Replaces notes, header, tracks (counts rebuilt), bars, tempo and metre
    // with copies of `other`'s; the chords stay.
    void CopyFrom(const TNotes& other);
    // What CopyFrom does with `other`'s contents, taken over without copying
    // (and without allocating: it cannot fail); `other` gets this document's
    // former contents. The chords stay on both sides.
    void TakeContentsOf(TNotes& other) noexcept;
    // Resets everything CopyFrom copies to a new document's values.
    void init();

    // The notes sounding in [min(a,b), max(a,b)]: beginning strictly inside,
    // or beginning at or before the lower bound and ending after it. A point
    // query (a = b = t) gives the notes with begin <= t < end. Sorted by
    // GetTime, ties by address; each note once.
    void GetPlayingNotesInSegment(TNoteArray& notes, long long a, long long b) const;
    // Adds to the array's notes those of the segment whose key lies in
    // [min(k1,k2), max(k1,k2)], and sorts the union.
    void AppendPlayingNotesInKeyRange(TNoteArray& notes, int k1, int k2, long long a, long long b) const;
    void GetPlayingNotesInKeyRange(TNoteArray& notes, int k1, int k2, long long a, long long b) const;

    // Recomputes the latest end of the indexed notes (0 without notes) and
    // drops trailing empty seconds from the time index.
    long long findEndTime();
    // The latest end of the indexed notes, in samples.
    long long getAudibleEndTime();
    // The later of the notes' end and the bar grid's end, in samples.
    long long GetEndTime();

    // The document's XML form ("TNotes").
    void toXMLNode(TiXmlElement& element) const override;
    void fromXMLNode(const TiXmlElement& element) override;

    // The number of one-second buckets of the time index: the last second
    // holding a note, plus one (tests, diagnosis).
    size_t getTimeIndexSize() const
    {
        return mTimeIndex.empty() ? 0 : static_cast<size_t>(mTimeIndex.rbegin()->first) + 1;
    }
    // The notes kept out of the one-second buckets because they span more
    // than kLongNoteSeconds of them (tests, diagnosis).
    size_t getLongNoteCount() const { return mLongNotes.size(); }

    // A note whose buckets would number more than this is kept in a list of
    // its own, so that a note lasting hours costs no more than a short one.
    static constexpr long long kLongNoteSeconds = 32;

    std::string copyright;  // UTF-8
    signed char key = 0;    // key signature: sharps, negative = flats (-7..7)
    bool minor = false;
    TBars bars;             // tempo 120, 4/4, no bars
    TTracks tracks;         // one void track
    TChords chords;

private:
    using TBucket = std::set<TNote*, TIteratorComparator>;

    // The buckets [first, last] a note with these times lies in; empty when
    // last < first. Seconds before 0 are never indexed.
    // fromXMLNode's reading, into this (new) document.
    void readXMLNode(const TiXmlElement& element);
    static void bucketRange(long long begin, long long end, int& first, int& last);
    // Puts the note into its buckets (or the long-note list); on failure
    // takes out what it put in and rethrows.
    void indexNote(TNote* note);
    // Takes the note out of its buckets or the long-note list; never throws.
    void unindexNote(TNote* note) noexcept;
    void collectSegment(TBucket& out, long long a, long long b, bool keyed, int kLo, int kHi) const;
    void trimTracksAfterRemoval(unsigned char t);

    TNoteSet mNotes;
    // One bucket per second that holds a note; a note lies in every second
    // from its begin's to its end's (seconds before 0 are never indexed).
    std::map<int, TBucket> mTimeIndex;
    TBucket mLongNotes;               // notes spanning more than kLongNoteSeconds buckets
    long long mCachedEnd = 0;         // samples; see mEndValid
    bool mEndValid = true;            // mCachedEnd is the latest end of the indexed notes
};
