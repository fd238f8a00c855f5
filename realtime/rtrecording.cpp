// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime/rtrecording.h"

#include "model/notes.h"

#include <algorithm>
#include <cmath>

int MIDI_MSG_PRIORITY(unsigned char status)
{
    switch (status) {
    case 0x80:
        return 3;
    case 0x90:
        return 2;
    case 0xC0:
        return 1;
    default:
        return 0;
    }
}

namespace {

// Keeps the high nibble of the low byte, so a note-on of channel 4 (0x93) gives 0x90. The status
// sits in the low byte, the note in the next byte and the velocity in the third.
unsigned statusNibble(std::uint64_t message) { return static_cast<unsigned>(message & 0xF0); }

// A level that cannot be a peak energy (negative, infinite, NaN) counts as 0.
float usableEnergy(float energy) { return std::isfinite(energy) && energy > 0.0f ? energy : 0.0f; }

// Velocity 0..127 from the fourth root of a note's level. The product is
// limited in floating point before it is converted, so no conversion is ever
// out of range.
unsigned velocityOf(float energy, float factor)
{
    // Example with factors from Stop: peak levels 16 and 1 with volume 100 give factor 100 / 2 =
    // 50, so the velocities are 2 x 50 = 100 and 1 x 50 = 50.
    energy = usableEnergy(energy);
    const float v = std::sqrt(std::sqrt(energy)) * factor;
    // The negated test also catches NaN, which a NaN factor would produce.
    if (!(v >= 0.0f))
        return 0;
    if (v >= 128.0f)
        return 127;
    return static_cast<unsigned>(v);
}

}  // namespace

// --- TMidiMessageArray ------------------------------------------------------

bool TMidiMessageArray::TPositionComparator::operator()(int a, int b) const
{
    const TMidiMessage& x = (*m_Array)[static_cast<std::size_t>(a)];
    const TMidiMessage& y = (*m_Array)[static_cast<std::size_t>(b)];
    // Position decides first, and equal positions fall back to the status byte's rank. std::sort
    // is not stable, so two entries equal in both may come out in either order.
    if (x.position != y.position)
        return x.position < y.position;
    return MIDI_MSG_PRIORITY(static_cast<unsigned char>(x.message & 0xFF)) <
           MIDI_MSG_PRIORITY(static_cast<unsigned char>(y.message & 0xFF));
}

void TMidiMessageArray::getSortedIndexList(std::vector<int>& indexes) const
{
    // Only the indexes are sorted; the array itself keeps the order in which it was recorded.
    indexes.resize(size());
    for (std::size_t i = 0; i < size(); ++i)
        indexes[i] = static_cast<int>(i);
    std::sort(indexes.begin(), indexes.end(), TPositionComparator(this));
}

bool TMidiMessageArray::isNotePresent() const
{
    return std::any_of(begin(), end(), [](const TMidiMessage& m) { return statusNibble(m.message) == 0x90; });
}

unsigned char TMidiMessageArray::FindMaxVol() const
{
    unsigned char best = 0;
    for (const TMidiMessage& m : *this)
        if (statusNibble(m.message) == 0x90)
            best = std::max(best, static_cast<unsigned char>((m.message >> 16) & 0x7F));
    return best;
}

template <class TrackOf>
void TMidiMessageArray::walk(TNotes& notes, unsigned long sampleRate, TrackOf trackOf) const
{
    // There is one slot per channel and note (16 x 128). It holds the start, velocity and program
    // of a note that is sounding.
    struct TSlot
    {
        long long start = 0;
        unsigned char program = 0;
        unsigned char velocity = 0;
        bool active = false;
    };
    // Each channel's program is 0 until its first program change.
    std::array<unsigned char, 16> programs{};
    std::vector<TSlot> slots(16 * 128);
    std::vector<int> order;
    getSortedIndexList(order);
    // A rate of 0 falls back to 22050, so the division below never divides by zero and times stay
    // unscaled.
    const long long rate = sampleRate > 0 ? static_cast<long long>(sampleRate) : 22050;

    auto insert = [&](const TSlot& slot, long long end, unsigned channel, unsigned note) {
        // Example: velocity 100 gives (69300 - 88026) / 30 = -624. Velocity 127 gives -15 / 30 =
        // 0, because integer division truncates toward zero.
        const long level = (693L * slot.velocity - 88026L) / 30L;
        // Note 60 lands on key 36, and the channel passed on is 1-based.
        notes.InsertNote(slot.start, end, static_cast<unsigned char>(note - 24), level, slot.program,
                         trackOf(slot.velocity), static_cast<unsigned char>(channel + 1));
    };

    for (int index : order) {
        const TMidiMessage& m = (*this)[static_cast<std::size_t>(index)];
        const unsigned channel = static_cast<unsigned>(m.message & 0x0F);
        const unsigned note = static_cast<unsigned>((m.message >> 8) & 0x7F);
        // Example: position 44100 at rate 44100 becomes 22050.
        const long long time = m.position * 22050LL / rate;
        // Example: channel 2, note 60 uses slot 2 x 128 + 60 = 316.
        TSlot& slot = slots[channel * 128 + note];
        switch (statusNibble(m.message)) {
        case 0xC0:
            programs[channel] = static_cast<unsigned char>((m.message >> 8) & 0x7F);
            break;
        case 0x90:
            // A note-on with velocity 0 is handled like any other note-on: it starts a note rather
            // than ending one.
            if (slot.active)
                insert(slot, time, channel, note);
            slot.active = true;
            slot.start = time;
            slot.velocity = static_cast<unsigned char>((m.message >> 16) & 0x7F);
            slot.program = programs[channel];
            break;
        case 0x80:
            // A note-off for a slot that is not sounding is ignored.
            if (slot.active) {
                insert(slot, time, channel, note);
                slot.active = false;
            }
            break;
        default:
            break;
        }
    }
}

void TMidiMessageArray::append2TNotesTrack(TNotes& notes, unsigned char track, unsigned long sampleRate) const
{
    if (!isNotePresent())
        return;
    walk(notes, sampleRate, [track](unsigned char) { return track; });
}

void TMidiMessageArray::append2TNotes(TNotes& notes, unsigned char trackCount, unsigned long sampleRate) const
{
    if (!isNotePresent())
        return;
    const int maxVelocity = FindMaxVol();
    if (maxVelocity == 0) {
        append2TNotesTrack(notes, 1, sampleRate);
        return;
    }
    // Example: a trackCount of 12 uses 9 tracks.
    const int tracks = trackCount == 0 ? 1 : std::min<int>(trackCount, 9);
    walk(notes, sampleRate, [tracks, maxVelocity](unsigned char velocity) {
        // Example with 3 tracks and a loudest velocity of 100: velocity 100 gives 3 - 300 / 101 =
        // 1, velocity 50 gives 3 - 150 / 101 = 2, and velocity 10 gives 3 - 30 / 101 = 3.
        return static_cast<unsigned char>(tracks - velocity * tracks / (maxVelocity + 1));
    });
}

// --- TRTRecording -----------------------------------------------------------

TRTRecording::TRTRecording()
{
    // The first 1024 notes and messages are added without a reallocation.
    m_Items.reserve(1024);
    m_Raw.reserve(1024);
}

bool TRTRecording::hasMessages(int key) const
{
    // A key whose note-on or note-off message is 0 is not recorded at all.
    return m_Recorder && m_Recorder->GetNoteOnMessage(key) != 0 && m_Recorder->GetNoteOffMessage(key) != 0;
}

long long TRTRecording::latencyPosition(int key) const
{
    // Example: position 10000, offset 2000 and latency 500 give 7500. A note detected before the
    // take began is clamped to 0.
    const long long p = m_Recorder->GetPosition() - m_Offset - m_Recorder->GetNoteLatency(key);
    return p < 0 ? 0 : p;
}

void TRTRecording::emitNote(int key, long long start, long long end)
{
    const float energy = m_Energy[static_cast<std::size_t>(key)];
    // Both messages carry the note's peak level, but Stop only reads it from the note-on.
    m_Items.push_back({start, m_Recorder->GetNoteOnMessage(key), energy});
    m_Items.push_back({end, m_Recorder->GetNoteOffMessage(key), energy});
}

void TRTRecording::NoteOn(int key)
{
    if (!hasMessages(key))
        return;
    TKeyRecord& r = m_Keys[static_cast<std::size_t>(key)];
    const long long p = latencyPosition(key);
    // Idle starts a new note. Released either resumes the note, or emits the finished one and
    // starts a new one. Sounding changes only the level below.
    switch (r.state) {
    case Idle:
        r.start = p;
        break;
    // Example: minimal pause 1000 samples, released at 5000, back at 5800. The gap of 800 is
    // within the pause, so the note keeps its start and gets a new end at its next NoteOff.
    case Released:
        // Back within the minimal pause: the note goes on.
        if (p - r.end <= m_Recorder->GetMinimalPauseDuration())
            break;
        // The finished note is kept only when it is strictly longer than the minimal duration; a
        // note of exactly that length is dropped.
        if (r.end - r.start > m_Recorder->GetMinimalNoteDuration())
            emitNote(key, r.start, r.end);
        r.start = p;
        break;
    default:
        break;
    }
    // The peak level restarts at the current level on every note-on, including when a released
    // note resumes.
    m_Energy[static_cast<std::size_t>(key)] = m_Recorder->GetCurrentLevel(key);
    r.state = Sounding;
}

void TRTRecording::NoteOff(int key)
{
    if (!hasMessages(key))
        return;
    TKeyRecord& r = m_Keys[static_cast<std::size_t>(key)];
    // Only a sounding key is released. Its note is emitted later, either by a NoteOn beyond the
    // pause or by NoteEnd.
    if (r.state != Sounding)
        return;
    r.end = latencyPosition(key);
    r.state = Released;
}

void TRTRecording::process()
{
    if (!m_Open || !m_Recorder)
        return;
    processNotes();
    const int n = m_Recorder->GetNoteCount();
    for (int k = 0; k < n; ++k) {
        // While a key is on and enabled, its peak level rises with each frame's level; it never
        // falls here.
        if (!m_Recorder->IsCurrentOn(k) || !m_Recorder->IsEnabled(k))
            continue;
        const float level = m_Recorder->GetCurrentLevel(k);
        float& e = m_Energy[static_cast<std::size_t>(k)];
        if (level > e)
            e = level;
    }
}

void TRTRecording::NoteEnd(int key)
{
    TKeyRecord& r = m_Keys[static_cast<std::size_t>(key)];
    if (hasMessages(key)) {
        if (r.state == Sounding) {
            // A note that is still sounding ends at the current position with no latency
            // subtracted.
            const long long now = m_Recorder->GetPosition() - m_Offset;
            if (now - r.start > m_Recorder->GetMinimalNoteDuration())
                emitNote(key, r.start, now);
        } else if (r.state == Released) {
            if (r.end - r.start > m_Recorder->GetMinimalNoteDuration())
                emitNote(key, r.start, r.end);
        }
    }
    // The key is left Idle even when it has no messages.
    r.state = Idle;
}

void TRTRecording::Stop()
{
    if (m_Recorder) {
        const int n = m_Recorder->GetNoteCount();
        for (int k = 0; k < n; ++k)
            NoteEnd(k);
    }
    if (!m_Items.empty()) {
        // Starting above 0 keeps the divisor below from being 0 when every level is 0.
        float maxEnergy = 1e-30f;
        for (const TItem& item : m_Items)
            if (statusNibble(item.message) == 0x90)
                maxEnergy = std::max(maxEnergy, usableEnergy(item.energy));
        // Without a recorder, the loudest note gets velocity 100.
        const int volume = m_Recorder ? m_Recorder->GetMidiVolume() & 0x7F : 100;
        const float factor = static_cast<float>(volume) / std::sqrt(std::sqrt(maxEnergy));
        for (const TItem& item : m_Items) {
            std::uint64_t message = item.message;
            if (statusNibble(message) == 0x90)
                message = (message & 0xFFFF) | std::uint64_t(velocityOf(item.energy, factor)) << 16;
            // Every item, note-offs included, is appended in emission order; the exports sort them
            // by position.
            m_Raw.push_back({item.position, message});
        }
    }
    m_Items.clear();
}

void TRTRecording::processMidiMessage(unsigned long message)
{
    if (m_Open)
        RecordMidiMessage(message);
}

void TRTRecording::autoStart()
{
    // mtOpen reads this flag to move the offset back, and it holds only for this one call.
    m_AutoStarting = true;
    mtOpen();
    m_AutoStarting = false;
}

void TRTRecording::mtOpen()
{
    // When the recorder is detached or stopped, or the take is already open, the setup is skipped
    // but the base opening still runs.
    if (m_Recorder && m_Recorder->IsRunning() && !m_Open) {
        long long programAt = -1;  // where the program change goes; -1: now
        // The offset is taken once per cleared array, so a take reopened after a flush keeps
        // counting from the same origin.
        if (!m_OffsetTaken) {
            long long offset = m_Recorder->GetPosition();
            // An auto-started take begins where its first note began: the
            // keys sounding now were detected up to their latency late.
            if (m_AutoStarting) {
                int latency = 0;
                for (int k = 0; k < m_Recorder->GetNoteCount(); ++k)
                    if (m_Recorder->IsCurrentOn(k) && m_Recorder->IsEnabled(k) && hasMessages(k))
                        latency = std::max(latency, m_Recorder->GetNoteLatency(k));
                // Example: position 30000 and a largest latency of 1200 among the sounding keys
                // give an offset of 28800.
                offset = std::max(0LL, offset - latency);
            }
            m_Offset = offset;
            m_OffsetTaken = true;
            programAt = 0;
        }
        const int n = m_Recorder->GetNoteCount();
        // Every key starts Idle.
        for (int k = 0; k < n; ++k)
            m_Keys[static_cast<std::size_t>(k)] = TKeyRecord{};
        // A new take's program change comes at its start, before its first note.
        if (programAt < 0)
            RecordMidiMessage(m_Recorder->GetMidiInstrumentMessage());
        else
            m_Raw.push_back({programAt, m_Recorder->GetMidiInstrumentMessage()});
    }
    // This runs whether or not the setup above ran.
    TNoteOut::Open();
}

void TRTRecording::mtClose()
{
    if (!m_Open)
        return;
    // m_Open is cleared before Stop, so process and processMidiMessage add nothing more to this
    // take.
    m_Open = false;
    Stop();
}

void TRTRecording::RecordMidiMessage(unsigned long message)
{
    const long long position = m_Recorder ? m_Recorder->GetPosition() - m_Offset : 0;
    m_Raw.push_back({position, message});
}

// An armed take may open on the processing thread meanwhile and append its
// program change: under the recorder's lock.
void TRTRecording::ClearRecordedArray()
{
    // The lock stays empty when the recording is detached, so nothing is locked then.
    std::unique_lock<std::recursive_mutex> lock;
    if (m_Recorder)
        lock = std::unique_lock<std::recursive_mutex>(m_Recorder->GetLock());
    // The next opening takes a new offset and puts its program change at 0.
    m_OffsetTaken = false;
    m_Offset = 0;
    m_Raw.clear();
}

long long TRTRecording::GetRecordingPos() const
{
    return m_Recorder ? m_Recorder->GetPosition() - m_Offset : 0;
}
