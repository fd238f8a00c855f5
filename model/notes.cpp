// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/notes.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// Width of one time-index bucket in samples, equal to the document's 22050 Hz sample rate, so time
// 44100 falls in bucket 2.
constexpr long long SamplesPerBucket = 22050;  // one second

// The second a time falls into: a truncating 64-bit division taken as a
// signed 32-bit number.
int secondOf(long long t)
{
    // Rounds toward zero: 44099 gives 1 and 44100 gives 2, while -100 gives 0 and -30000 gives -1.
    return static_cast<int>(t / SamplesPerBucket);
}

}  // namespace

// ------------------------------------------------------------ TSimpleNote

TSimpleNote::TSimpleNote(long long begin, long long end, unsigned char k, long lvl, unsigned char prog,
                         unsigned char track, unsigned char chan)
    : key(k), level(lvl), program(prog), channel(chan), mBegin(begin), mEnd(end), mTrack(track)
{
}

// The new end is computed before mBegin changes, because GetDuration reads the old begin: begin
// 100, end 150 and t 300 give end 350, then begin 300.
void TSimpleNote::SetTime(long long t)
{
    mEnd = t + GetDuration();
    mBegin = t;
}

unsigned char TSimpleNote::GetMidiVelocity() const
{
    // 30 * level in 32-bit arithmetic on the level's low 32 bits (levels lie
    // far inside that range); the subtraction runs in 64 bits so that it
    // cannot wrap near the bottom of the 32-bit range.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(level));
    // The product is taken in unsigned 32-bit arithmetic, where it wraps instead of overflowing,
    // and is then read back as signed.
    const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(low) * 30u);
    long long v = 127;
    // Only products below -346, that is levels -12 and lower, lower the velocity: level -12 gives
    // a = -360 and 127 + (-706)/693 = 126; level -1000 gives 127 + (-30346)/693 = 127 - 43 = 84.
    if (a < -346)
        v = 127 + (static_cast<long long>(a) - 346) / 693;
    // In the reducing branch the quotient is at most -1, so v never exceeds 127; a v that falls
    // below 0 at very low levels is clamped to 0.
    return static_cast<unsigned char>(v >= 0 ? v : 0);
}

// `other` must not be null; the times are compared through the virtual getters, so overridden
// times take part.
bool TSimpleNote::isEqualTo(const TSimpleNote* other) const
{
    return GetBeginTime() == other->GetBeginTime() && GetEndTime() == other->GetEndTime() && key == other->key &&
           level == other->level && program == other->program && mTrack == other->mTrack &&
           channel == other->channel && flags == other->flags;
}

void TSimpleNote::setEqualTo(const TSimpleNote* other)
{
    // SetTime runs first, so SetEndTime, which on a TNote clamps against the current begin, checks
    // the copied end against the copied begin and not the old one.
    SetTime(other->GetBeginTime());
    SetEndTime(other->GetEndTime());
    SetKey(other->key);
    // Level, program, channel and flags are in none of the owner's indexes, so plain assignment is
    // enough for them.
    level = other->level;
    program = other->program;
    SetTrack(other->mTrack);
    channel = other->channel;
    flags = other->flags;
}

// ------------------------------------------------------------------ TNote

TNote::TNote(long long begin, long long end, unsigned char k, long lvl, unsigned char prog, unsigned char track,
             unsigned char chan)
    : TSimpleNote(begin, end, k, lvl, prog, track, chan)
{
}

void TNote::SetTime(long long t)
{
    if (t == GetBeginTime())
        return;
    // An owned note leaves the owner's indexes before its times change, because unindexNote finds
    // its buckets from the current times; changing them first would leave stale bucket entries.
    if (TNotes* owner = mOwner) {
        // Read before the detach and the move; with begin 100, end 150 and t 300 it yields end
        // 350.
        const long long d = GetDuration();
        owner->DetachNote(this);
        mBegin = t;
        mEnd = t + d;
        owner->AttachNote(this);
    } else {
        // The end is shifted by the distance moved, which needs the old mBegin, so it is assigned
        // first.
        mEnd = mEnd + t - mBegin;
        mBegin = t;
    }
}

void TNote::SetBeginTime(long long t)
{
    if (t == GetTime())
        return;
    // Example: end 500 and t 700 give begin 499, a one-sample note.
    if (t >= GetEndTime())
        t = GetEndTime() - 1;
    if (TNotes* owner = mOwner) {
        owner->DetachNote(this);
        mBegin = t;
        owner->AttachNote(this);
    } else {
        mBegin = t;
    }
}

void TNote::SetEndTime(long long t)
{
    if (t == GetEndTime())
        return;
    // Example: begin 100 and t 50 give end 101.
    if (t <= GetBeginTime())
        t = GetBeginTime() + 1;
    if (TNotes* owner = mOwner) {
        owner->DetachNote(this);
        mEnd = t;
        owner->AttachNote(this);
    } else {
        mEnd = t;
    }
}

void TNote::SetTrack(unsigned char t)
{
    // Goes through the owner so that the old track's count falls and the new one's rises; buckets
    // depend only on times, so the time index is untouched.
    if (mOwner)
        mOwner->updateNoteTrack(this, t);
    else
        mTrack = t;
}

void TNote::SetDuration(long long d)
{
    // A d of zero or less ends as a one-sample note through SetEndTime's clamp.
    SetEndTime(GetBeginTime() + d);
}

void TNote::Delete()
{
    if (mOwner)
        mOwner->DetachNote(this);
    delete this;
}

void TNote::SetOwner(TNotes* p)
{
    // Also runs when p is the current owner, so the note is detached and indexed again; with p
    // null the note is left ownerless.
    if (mOwner)
        mOwner->DetachNote(this);
    if (p)
        p->AttachNote(this);
}

// ------------------------------------------------------------- TNoteArray

bool CompareNotePointers(const TNote* a, const TNote* b)
{
    // The TBucket sets are ordered by this, so a note's begin must not change while it sits in a
    // bucket, which is why the setters detach first.
    const long long ta = a->GetTime();
    const long long tb = b->GetTime();
    if (ta != tb)
        return ta < tb;
    // std::less gives a total order on pointers, so two notes with the same time compare unequal
    // unless they are the same object.
    return std::less<const TNote*>()(a, b);
}

bool CompareNotesByData(const TNote* a, const TNote* b)
{
    const long long ta = a->GetTime(), tb = b->GetTime();
    if (ta != tb)
        return ta < tb;
    if (a->key != b->key)
        return a->key < b->key;
    const long long ea = a->GetEndTime(), eb = b->GetEndTime();
    if (ea != eb)
        return ea < eb;
    // The higher level sorts first: -10 before -500.
    if (a->level != b->level)
        return a->level > b->level;
    if (a->getTrack() != b->getTrack())
        return a->getTrack() < b->getTrack();
    if (a->channel != b->channel)
        return a->channel < b->channel;
    if (a->program != b->program)
        return a->program < b->program;
    return a->flags < b->flags;
}

void TNoteArray::sortByNoteBeginnings()
{
    // Notes equal in all their data are interchangeable; the stable sort
    // keeps them in the order they came.
    std::stable_sort(begin(), end(), CompareNotesByData);
}

// ---------------------------------------------------------------- TTracks

void TTracks::AddNoteToTrack(unsigned char t)
{
    // Example: with one record and t 5 the list grows to six records, records 1 to 4 new and void.
    if (t >= size())
        resize(static_cast<size_t>(t) + 1);
    (*this)[t].count += 1;
}

void TTracks::RemoveNoteFromTrack(unsigned char t)
{
    if (t >= size())
        return;
    const int before = (*this)[t].count;
    (*this)[t].count = before - 1;
    // Trimming happens only when this call emptied the track.
    if (before == 1)
        FreeVoidTracks();
}

void TTracks::FreeVoidTracks()
{
    if (size() < 2)
        return;
    // Trimming stops at the first non-void record from the end: unnamed tracks with counts 3, 0,
    // 2, 0 become 3, 0, 2.
    while (size() > 1 && back().isVoid())
        pop_back();
}

// ----------------------------------------------------------------- TNotes

const char* const TNotes::XMLNodeName = "TNotes";

TNotes::TNotes()
{
    tracks.resize(1);
}

TNotes::TNotes(const TNotes& other)
    : TNotes()
{
    // The delegated constructor has already made an empty document, so CopyFrom's deleteAllNotes
    // finds nothing to delete.
    CopyFrom(other);
}

TNotes::~TNotes()
{
    deleteAllNotes();
}

TNotes& TNotes::operator=(const TNotes& other)
{
    // The self-check matters because CopyFrom destroys this document's notes before it reads the
    // source's.
    if (&other != this)
        CopyFrom(other);
    return *this;
}

TNote* TNotes::InsertNote(long long begin, long long end, unsigned char key, long level, unsigned char program,
                          unsigned char track, unsigned char channel)
{
    // The unique_ptr destroys the note if AttachNote throws; after a successful attach, release
    // hands it to the document.
    std::unique_ptr<TNote> note(new TNote(begin, end, key, level, program, track, channel));
    AttachNote(note.get());
    return note.release();
}

TNote* TNotes::InsertNoteCopy(const TSimpleNote* source)
{
    auto* note = new TNote(source->GetBeginTime(), source->GetEndTime(), source->key,
                           static_cast<long>(source->level), source->program, source->getTrack(),
                           source->channel);
    note->flags = source->flags;
    std::unique_ptr<TNote> owned(note);
    AttachNote(note);
    return owned.release();
}

void TNotes::bucketRange(long long begin, long long end, int& first, int& last)
{
    // A time before 0 would address a bucket below 0: such parts of a note
    // are not indexed (a note that ends before 0 lies in no bucket).
    first = std::max(0, secondOf(begin));
    // Example: begin 30000 and end 70000 give first 1 and last 3; begin -50000 gives first 0
    // instead of -2.
    last = secondOf(end);
}

void TNotes::indexNote(TNote* note)
{
    int first = 0, last = 0;
    // unindexNote repeats this same computation, so the note's times must not change between
    // indexing and unindexing.
    bucketRange(note->GetTime(), note->GetEndTime(), first, last);
    if (last < first)
        return;  // ends before second 0: in no bucket
    // The count is taken in 64 bits so it cannot overflow int. A note from 0 to 727650 spans
    // buckets 0 to 33, and 34 > 32 sends it to the long-note list; one spanning exactly 32 buckets
    // stays bucketed.
    if (static_cast<long long>(last) - first + 1 > kLongNoteSeconds) {
        mLongNotes.insert(note);
        return;
    }
    // Each operator[] may allocate a bucket and throw; the catch then takes the note out of every
    // bucket it reached.
    try {
        for (int i = first; i <= last; ++i)
            mTimeIndex[i].insert(note);
    } catch (...) {
        unindexNote(note);
        throw;
    }
}

void TNotes::unindexNote(TNote* note) noexcept
{
    int first = 0, last = 0;
    bucketRange(note->GetTime(), note->GetEndTime(), first, last);
    if (last < first)
        return;
    if (static_cast<long long>(last) - first + 1 > kLongNoteSeconds) {
        mLongNotes.erase(note);
        return;
    }
    for (int i = first; i <= last; ++i) {
        // find rather than operator[], so no bucket is created and nothing allocates in this
        // noexcept function.
        auto bucket = mTimeIndex.find(i);
        if (bucket == mTimeIndex.end())
            continue;
        bucket->second.erase(note);
        // Empty buckets are erased so that each key of mTimeIndex is a second holding a note,
        // which findEndTime and getTimeIndexSize rely on.
        if (bucket->second.empty())
            mTimeIndex.erase(bucket);
    }
}

void TNotes::AttachNote(TNote* note)
{
    // A note this document already holds is left alone, so it is never counted twice on its track.
    if (note->mOwner == this && mNotes.count(note))
        return;  // counted already
    if (note->mOwner && note->mOwner != this)
        note->mOwner->DetachNote(note);
    // The owner is cleared here and set only at the end, so a thrown error leaves the note
    // ownerless.
    note->mOwner = nullptr;

    const auto placed = mNotes.insert(note).first;
    // The steps are undone in reverse: if the track count throws, the index entries go, then the
    // set entry.
    try {
        indexNote(note);
        try {
            tracks.AddNoteToTrack(note->mTrack);
        } catch (...) {
            unindexNote(note);
            throw;
        }
    } catch (...) {
        mNotes.erase(placed);
        throw;
    }
    // The cached end only grows here; a cache already flagged stale by mEndValid stays flagged.
    if (note->GetEndTime() > mCachedEnd)
        mCachedEnd = note->GetEndTime();
    note->mOwner = this;
}

void TNotes::DetachNote(TNote* note)
{
    auto pos = mNotes.find(note);
    if (pos == mNotes.end())
        return;
    unindexNote(note);
    mNotes.erase(pos);
    // Only a note ending at the cached end can lower it; the new end is found lazily by
    // getAudibleEndTime.
    if (note->GetEndTime() == mCachedEnd)
        mEndValid = false;
    trimTracksAfterRemoval(note->mTrack);
    note->mOwner = nullptr;
}

// Unlike RemoveNoteFromTrack, this trims whenever the count reaches 0 and the list has two or more
// records.
void TNotes::trimTracksAfterRemoval(unsigned char t)
{
    // The track vector may have been replaced by a caller; never index past it.
    if (t >= tracks.size())
        return;
    tracks[t].count -= 1;
    if (tracks[t].count == 0 && tracks.size() >= 2)
        tracks.FreeVoidTracks();
}

// DetachNote ignores an unowned note, so this also takes such a note into the document; the end
// may be left at or before the begin.
void TNotes::updateNoteTimes(TNote* note, long long begin, long long end)
{
    DetachNote(note);
    note->mBegin = begin;
    note->mEnd = end;
    AttachNote(note);
}

void TNotes::updateNoteTrack(TNote* note, unsigned char t)
{
    trimTracksAfterRemoval(note->mTrack);
    note->mTrack = t;
    tracks.AddNoteToTrack(t);
}

void TNotes::deleteAllNotes()
{
    while (!mNotes.empty()) {
        // The first note is fetched again each round, because DetachNote erases it from the set,
        // which would invalidate a loop iterator.
        TNote* note = *mNotes.begin();
        DetachNote(note);  // always takes it out of mNotes
        delete note;
    }
}

void TNotes::getAllNotes(TNoteArray& notes) const
{
    notes.clear();
    notes.reserve(mNotes.size());
    notes.insert(notes.end(), mNotes.begin(), mNotes.end());
    // The set holds the notes by address; what a caller does with them must
    // not depend on where they sit in memory.
    notes.sortByNoteBeginnings();
}

TNotes::TNoteSet::const_iterator TNotes::getIterator(TNote* note) const
{
    // The lookup is by address, so only this very object matches, not an equal copy.
    return mNotes.find(note);
}

void TNotes::CopyFrom(const TNotes& other)
{
    deleteAllNotes();
    copyright = other.copyright;
    key = other.key;
    minor = other.minor;
    if (&other != this) {
        tracks = other.tracks;
        // The counts are zeroed because each note attached below counts itself again.
        for (TTrack& track : tracks)
            track.count = 0;
        // The bar set is the std::set base of bars and is copied through it; tempo and metre
        // fields follow one by one.
        static_cast<std::set<TBar, TBar::TimeComparator>&>(bars) = other.bars;
        bars.tempo = other.bars.tempo;
        bars.metreNumerator = other.bars.metreNumerator;
        bars.metreDenominator = other.bars.metreDenominator;
        bars.tempoChanges = other.bars.tempoChanges;
        bars.tempoMapGrid = other.bars.tempoMapGrid;
    }
    // AttachNote below only raises mCachedEnd, so it starts from the source's value.
    mCachedEnd = other.mCachedEnd;
    mEndValid = other.mEndValid;
    for (TNote* source : other.mNotes) {
        auto* note = new TNote(source->GetBeginTime(), source->GetEndTime(), source->key,
                               static_cast<long>(source->level), source->program, source->mTrack, source->channel);
        note->flags = source->flags;
        std::unique_ptr<TNote> owned(note);
        AttachNote(note);
        owned.release();
    }
}

void TNotes::TakeContentsOf(TNotes& other) noexcept
{
    if (&other == this)
        return;
    // Only swaps, with no allocation, which lets this be noexcept.
    std::swap(copyright, other.copyright);
    std::swap(key, other.key);
    std::swap(minor, other.minor);
    bars.swap(other.bars);
    std::swap(bars.tempo, other.bars.tempo);
    std::swap(bars.metreNumerator, other.bars.metreNumerator);
    std::swap(bars.metreDenominator, other.bars.metreDenominator);
    bars.tempoChanges.swap(other.bars.tempoChanges);
    std::swap(bars.tempoMapGrid, other.bars.tempoMapGrid);
    tracks.swap(other.tracks);
    mNotes.swap(other.mNotes);
    mTimeIndex.swap(other.mTimeIndex);
    mLongNotes.swap(other.mLongNotes);
    std::swap(mCachedEnd, other.mCachedEnd);
    std::swap(mEndValid, other.mEndValid);
    // The swapped sets hold notes that still point at their former document, so the owner pointers
    // on both sides are rewritten.
    for (TNote* note : mNotes)
        note->mOwner = this;
    for (TNote* note : other.mNotes)
        note->mOwner = &other;
}

void TNotes::init()
{
    // A default-constructed document supplies the reset values.
    const TNotes fresh;
    CopyFrom(fresh);
}

void TNotes::collectSegment(TBucket& out, long long a, long long b, bool keyed, int kLo, int kHi) const
{
    const long long lo = std::min(a, b);
    const long long hi = std::max(a, b);
    if (mTimeIndex.empty() && mLongNotes.empty())
        return;
    const int firstBucket = std::max(0, secondOf(lo));
    const int lastBucket = secondOf(hi);
    auto matches = [&](const TNote* note) {
        if (keyed && (note->key < kLo || note->key > kHi))
            return false;
        const long long t = note->GetTime();
        // For a = b = 1000, a note from 900 to 1100 matches by the second clause, while one ending
        // at 1000 or beginning at 1001 does not.
        return (t > lo && t < hi) || (t <= lo && note->GetEndTime() > lo);
    };
    if (firstBucket <= lastBucket) {
        // lower_bound skips seconds without notes; a note lying in several buckets is met several
        // times, and the set keeps it once.
        for (auto bucket = mTimeIndex.lower_bound(firstBucket);
             bucket != mTimeIndex.end() && bucket->first <= lastBucket; ++bucket)
            for (TNote* note : bucket->second)
                if (matches(note))
                    out.insert(note);
    }
    // A long note is found when its seconds meet the query's, as if it lay in
    // its buckets; the list is ordered by begin, and none beginning at or
    // after the upper bound can match.
    for (TNote* note : mLongNotes) {
        // Both tests are needed: for a point query at 1000, a long note beginning at 1000 has t >=
        // hi yet can still match the second clause.
        if (note->GetTime() >= hi && note->GetTime() > lo)
            break;
        int first = 0, last = 0;
        bucketRange(note->GetTime(), note->GetEndTime(), first, last);
        // The note's seconds must overlap the query's, as for a bucketed note, before the same
        // time test applies.
        if (first <= lastBucket && last >= firstBucket && matches(note))
            out.insert(note);
    }
}

void TNotes::GetPlayingNotesInSegment(TNoteArray& notes, long long a, long long b) const
{
    notes.clear();
    TBucket found;
    collectSegment(found, a, b, false, 0, 0);
    notes.insert(notes.end(), found.begin(), found.end());
}

void TNotes::AppendPlayingNotesInKeyRange(TNoteArray& notes, int k1, int k2, long long a, long long b) const
{
    // Notes already in the array seed the set, so a note both there and found is kept once and the
    // union comes out sorted.
    TBucket found(notes.begin(), notes.end());
    notes.clear();
    collectSegment(found, a, b, true, std::min(k1, k2), std::max(k1, k2));
    notes.insert(notes.end(), found.begin(), found.end());
}

void TNotes::GetPlayingNotesInKeyRange(TNoteArray& notes, int k1, int k2, long long a, long long b) const
{
    notes.clear();
    AppendPlayingNotesInKeyRange(notes, k1, k2, a, b);
}

long long TNotes::findEndTime()
{
    // With no indexed notes this returns 0 and leaves mEndValid as it was.
    mCachedEnd = 0;
    // A note lies in the bucket of its end, so the last bucket and the long
    // notes hold the latest end.
    long long latest = 0;
    bool any = false;
    auto consider = [&](const TNote* note) {
        // `any` lets the first note's end be taken even when it is negative.
        if (!any || note->GetEndTime() > latest)
            latest = note->GetEndTime();
        any = true;
    };
    if (!mTimeIndex.empty())
        for (const TNote* note : mTimeIndex.rbegin()->second)
            consider(note);
    for (const TNote* note : mLongNotes)
        consider(note);
    if (!any)
        return mCachedEnd;
    mCachedEnd = latest;
    mEndValid = true;
    return mCachedEnd;
}

long long TNotes::getAudibleEndTime()
{
    // Recomputed only when mEndValid is false, for example after a detach removed a note ending at
    // the cached end.
    if (!mEndValid)
        findEndTime();
    return mCachedEnd;
}

long long TNotes::GetEndTime()
{
    // The bars may reach past the last note: notes ending at 44100 and bars ending at 88200 give
    // 88200.
    return std::max(getAudibleEndTime(), bars.getEndTime());
}
