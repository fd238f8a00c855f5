// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File writer: tempo map, track blocks, file assembly.
#include "model/midiwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "foundation/translation.h"

#include "model/bars.h"
#include "model/midireader.h"
#include "model/noteevents.h"
#include "model/notes.h"

namespace {

constexpr int kTicksPerQuarter = 120;
constexpr unsigned int kMaxTempo = 0xFFFFFF;  // three bytes in the file

// Rounding of a tick value into the int range; a damaged map (a tempo of 0
// gives infinite samples per tick) must not make the conversion undefined.
int toTick(double t)
{
    if (!(t > 0.0))
        return 0;
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}

// Microseconds per quarter note, truncated; beyond three bytes it is
// clamped, and a tempo that is no number becomes 0.
unsigned int quarterDuration(double samplesPerTick)
{
    const double us = samplesPerTick * 1000000.0 * kTicksPerQuarter / 22050.0;
    if (!(us > 0.0))
        return 0;
    if (us >= double(kMaxTempo))
        return kMaxTempo;
    return static_cast<unsigned int>(us);
}

void appendVlq(Stream::TBinaryOut& out, unsigned long d)
{
    char b[5];
    int n = 0;
    if (d >= (1ul << 28))
        b[n++] = char(0x80 + ((d >> 28) & 0x7F));
    if (d >= (1ul << 21))
        b[n++] = char(0x80 + ((d >> 21) & 0x7F));
    if (d >= (1ul << 14))
        b[n++] = char(0x80 + ((d >> 14) & 0x7F));
    if (d >= (1ul << 7))
        b[n++] = char(0x80 + ((d >> 7) & 0x7F));
    b[n++] = char(d & 0x7F);
    out.write(b, n, true);
}

void appendBytes(Stream::TBinaryOut& out, std::initializer_list<int> bytes)
{
    for (int v : bytes) {
        const char c = char(v & 0xFF);
        out.write(&c, 1, true);
    }
}

// A meta event with delta 0 and a text: 00 FF type length text.
void appendTextEvent(Stream::TBinaryOut& out, int type, const std::string& text)
{
    appendBytes(out, {0x00, 0xFF, type});
    appendVlq(out, text.size());
    out.write(text.data(), text.size(), true);
}

void appendBe(Stream::TBinaryOut& out, unsigned long v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        appendBytes(out, {int((v >> (8 * i)) & 0xFF)});
}

}  // namespace

// ---------------------------------------------------------------- TTempoMap

void TTempoMap::insertTempoItem(const TTempoItem& item)
{
    mBySample[item.sample] = item;
    mByTick[item.tick] = item;
}

int TTempoMap::convertSamplesToTicks(long long samples) const
{
    if (samples <= 0 || mBySample.empty())
        return 0;
    auto it = mBySample.upper_bound(samples);
    if (it != mBySample.begin())
        --it;
    const TTempoItem& item = it->second;
    return toTick((double(samples - item.sample) - item.fraction) / item.samplesPerTick + item.tick + 0.5);
}

long long TTempoMap::convertTicksToSamples(int ticks) const
{
    if (ticks <= 0 || mByTick.empty())
        return 0;
    auto it = mByTick.upper_bound(ticks);
    if (it != mByTick.begin())
        --it;
    const TTempoItem& item = it->second;
    return static_cast<long long>((ticks - item.tick) * item.samplesPerTick + item.fraction + item.sample + 0.5);
}

void TTempoMap::clear()
{
    TTempoItem first;
    auto it = mBySample.find(0);
    if (it != mBySample.end())
        first = it->second;
    mBySample.clear();
    mByTick.clear();
    insertTempoItem(first);
}

void TTempoMap::filterForMIDI()
{
    for (auto n = mBySample.begin(); n != mBySample.end(); ++n) {
        TTempoItem& N = n->second;
        auto q = std::next(n);
        if (q == mBySample.end())
            break;
        auto r = std::next(q);
        bool haveCandidate = false;
        double candidate = 0.0;
        while (r != mBySample.end()) {
            const TTempoItem& Q = q->second;
            const TTempoItem& R = r->second;
            // Items that share a tick with N give no average: keep them.
            if (R.tick <= N.tick)
                break;
            const double e = double(R.sample - N.sample) / double(R.tick - N.tick);
            const double f = N.tick + double(Q.sample - N.sample) / e;
            if (std::fabs(f - Q.tick) <= 4.0 && (f - N.tick) * std::fabs(N.samplesPerTick / e - 1.0) <= 4.0) {
                mBySample.erase(q);
                candidate = e;
                haveCandidate = true;
                q = r;
                r = std::next(r);
            } else {
                break;
            }
        }
        if (haveCandidate && std::fabs(candidate - N.samplesPerTick) > 0.001)
            N.samplesPerTick = candidate;
    }
    if (mBySample.size() > 1) {
        auto last = std::prev(mBySample.end());
        auto before = std::prev(last);
        if (std::fabs(last->second.samplesPerTick - before->second.samplesPerTick) < 0.001)
            mBySample.erase(last);
    }
    mByTick.clear();
    for (const auto& kv : mBySample)
        mByTick[kv.second.tick] = kv.second;
}

// --------------------------------------------------------------- TMIDITrack

TMIDITrack::TMIDITrack()
{
    mBytes.reserve(512);
}

void TMIDITrack::addDelay(unsigned long delta)
{
    appendVlq(*this, delta);
}

void TMIDITrack::addEvent(unsigned long delta, int status, int data1, int data2)
{
    addDelay(delta);
    appendBytes(*this, {status, data1, data2});
}

void TMIDITrack::addPatchChange(unsigned long delta, int channel, int program)
{
    addDelay(delta);
    appendBytes(*this, {0xC0 + channel - 1, program});
}

void TMIDITrack::addTempoChange(unsigned long delta, unsigned int tempo)
{
    if (tempo > kMaxTempo)
        tempo = kMaxTempo;
    addDelay(delta);
    appendBytes(*this, {0xFF, 0x51, 0x03, int(tempo >> 16), int(tempo >> 8), int(tempo)});
}

// -------------------------------------------------------------- TMIDIWriter

TMIDIWriter::TMIDIWriter(int key, bool minor, unsigned int metreNumerator, unsigned int metreDenominator,
                         unsigned int tempo)
    : key(key), minor(minor), metreNumerator(metreNumerator), metreDenominator(metreDenominator), tempo(tempo)
{
    tracks.reserve(33);
}

TMIDITrack& TMIDIWriter::Track(unsigned long index)
{
    if (tracks.size() < index + 1)
        tracks.resize(index + 1);
    return tracks[index];
}

void TMIDIWriter::compile(Stream::TBinaryOut& out)
{
    if (tracks.empty())
        Track(0);

    Stream::TMemoryOut prefix;
    if (!text.empty())
        appendTextEvent(prefix, 0x02, text);
    // A denominator that is no power of two rounds up to the next one.
    int d = 0;
    while (d < 32 && (1ull << d) < metreDenominator)
        ++d;
    appendBytes(prefix, {0x00, 0xFF, 0x58, 0x04, int(metreNumerator & 0xFF), d, 0x18, 0x08});
    appendBytes(prefix, {0x00, 0xFF, 0x59, 0x02, key & 0xFF, minor ? 1 : 0});
    const unsigned int t = tempo > kMaxTempo ? kMaxTempo : tempo;
    appendBytes(prefix, {0x00, 0xFF, 0x51, 0x03, int(t >> 16), int(t >> 8), int(t)});

    out.write("MThd", 4, true);
    appendBe(out, 6, 4);
    appendBe(out, 1, 2);
    appendBe(out, tracks.size(), 2);
    appendBe(out, kTicksPerQuarter, 2);

    for (size_t i = 0; i < tracks.size(); ++i) {
        const TMIDITrack& track = tracks[i];
        // The name event comes first in every chunk, track 0 included.
        Stream::TMemoryOut nameEvent;
        if (!track.name.empty())
            appendTextEvent(nameEvent, 0x03, track.name);
        const size_t length = nameEvent.size() + (i == 0 ? prefix.size() : 0) + track.size() + 4;
        out.write("MTrk", 4, true);
        appendBe(out, length, 4);
        out.write(nameEvent.data(), nameEvent.size(), true);
        if (i == 0)
            out.write(prefix.data(), prefix.size(), true);
        out.write(track.data(), track.size(), true);
        appendBytes(out, {0x00, 0xFF, 0x2F, 0x00});
    }
}

// ----------------------------------------------------------------- TransMid

TransMid::TransMid(TNotes& notes, TMIDIWriter& writer) : mNotes(notes), mWriter(writer)
{
    // The reader refuses files longer than a day; such a file is not written.
    if (mNotes.getAudibleEndTime() > TBars::getMaximalMIDILength())
        throw std::runtime_error(LLL("The MIDI file would be longer than 24 hours.", 0));
    mTempoMap.insertTempoItem({0, 0, 1.0});
    setNames();
    resetPositions();
    // A grid still as it was laid with the document's tempo map (read from a
    // file, or laid at the user's tempo) is written with that map, not with
    // one derived from its beats; the adjustment for MIDI is the writer's,
    // not a change of the grid.
    TBars& bars = mNotes.bars;
    const bool ownMap = !bars.empty() && bars.followsTempoMap();
    bars.adjustBarsForMIDI();
    if (ownMap)
        bars.keepTempoMap();
    convertBarsToTempoMap(bars, ownMap);
    transmid();
}

void TransMid::resetPositions()
{
    for (double& t : mLastTick)
        t = 0.0;
    std::memset(mCurrentProgram, 255, sizeof mCurrentProgram);
}

unsigned int TransMid::convertSamplesPerTickToQuarterDuration(double samplesPerTick)
{
    return quarterDuration(samplesPerTick);
}

void TransMid::convertBarsToTempoMap(const TBars& bars, bool ownMap)
{
    // 22050 samples x 60 seconds over 120 ticks per quarter note.
    const double s0 = 1323000.0 / (bars.tempo * kTicksPerQuarter);
    if (bars.empty() || ownMap) {
        // A file's own tempo at tick 0 is whole microseconds, which the
        // division into beats per minute blurs: it is written as the same
        // number again.
        const double us = 60000000.0 / bars.tempo;
        const double whole = std::round(us);
        const bool fileTempo = whole >= 1.0 && whole <= double(kMaxTempo) && std::fabs(us - whole) < 1e-6;
        if (fileTempo && quarterDuration(s0) != static_cast<unsigned>(whole))
            mTempoMap.insertTempoItem({0, 0, samplesPerTickOf(static_cast<unsigned>(whole))});
        else
            mTempoMap.insertTempoItem({0, 0, s0});
        convertTempoChangesToTempoMap(bars.tempoChanges);
        return;
    }
    mTempoMap.insertTempoItem({0, 0, s0});
    // 120 ticks for a quarter-note beat, 60 for an eighth. A metre without a
    // beat of at least one tick (denominator 0 or above 480) gives no map.
    const unsigned ticksPerBeat = bars.metreDenominator ? 480 / bars.metreDenominator : 0;
    if (ticksPerBeat == 0)
        return;
    for (const TBar& bar : bars) {
        TBarBeatList beats;
        bar.getBarBeatList(beats);
        for (auto it = beats.begin(); it != beats.end(); ++it) {
            auto next = std::next(it);
            if (next == beats.end())
                break;
            // The beat's samples per tick keep their fraction (91.875 at 120
            // per minute, not 91): cut to whole samples they would shift a
            // long piece by beats and break a steady tempo into many tempo
            // changes. Each tick comes from the items inserted before it.
            const double samplesPerTick = double(next->time - it->time) / ticksPerBeat;
            mTempoMap.insertTempoItem({it->time, mTempoMap.convertSamplesToTicks(it->time), samplesPerTick});
        }
    }
    const long long end = bars.getEndTime();
    mTempoMap.insertTempoItem({end, mTempoMap.convertSamplesToTicks(end), s0});
    mTempoMap.filterForMIDI();
}

// Each change as it stands: none is merged into its neighbours (they are
// the file's own); of changes at one sample the last counts.
void TransMid::convertTempoChangesToTempoMap(const std::vector<TTempoChange>& changes)
{
    // Where the saved file puts a tick, from the tempo events written before
    // it: kept exactly, in microseconds times the 120 ticks of a quarter
    // note, and cut to a whole sample only for each item. An item placed
    // where the item before it puts its tick would add up one rounding per
    // change, and over a dense tempo map that moves ticks.
    const TTempoItem& first = mTempoMap.bySample().begin()->second;
    unsigned long long tickMicros = 0;
    int previousTick = first.tick;
    unsigned long long previousTempo = quarterDuration(first.samplesPerTick);
    for (const TTempoChange& change : changes) {
        if (change.time <= 0 || change.microsPerQuarter == 0)
            continue;
        const unsigned int tempo = unsigned(std::min<unsigned long>(change.microsPerQuarter, kMaxTempo));
        // The change's tick from the map before it (the change's time lies
        // within half a tick of it), and its sample where the file puts
        // that tick.
        const int tick = std::max(previousTick, mTempoMap.convertSamplesToTicks(change.time));
        tickMicros += static_cast<unsigned long long>(tick - previousTick) * previousTempo;
        const auto sample = static_cast<long long>(MIDIParser::samplesOfTickMicros(tickMicros, kTicksPerQuarter));
        // 441 samples in 20000 microseconds; the product is a whole number
        // below 2^53 for any time up to a day, so only the quotient rounds.
        const double exact = double(tickMicros) * 441.0 / (kTicksPerQuarter * 20000.0);
        mTempoMap.insertTempoItem({sample, tick, samplesPerTickOf(tempo), exact - double(sample)});
        previousTick = tick;
        previousTempo = tempo;
    }
}

// The samples per tick that are written as this tempo again (the conversion
// back truncates).
double TransMid::samplesPerTickOf(unsigned int tempo)
{
    double samplesPerTick = double(tempo) * 22050.0 / (1000000.0 * kTicksPerQuarter);
    while (quarterDuration(samplesPerTick) < tempo)
        samplesPerTick = std::nextafter(samplesPerTick, std::numeric_limits<double>::infinity());
    return samplesPerTick;
}

void TransMid::setNames()
{
    mWriter.text = mNotes.copyright;
    const size_t n = std::min<size_t>(mNotes.tracks.size(), 128);
    for (size_t i = 0; i < n; ++i)
        mWriter.Track(i).name = mNotes.tracks[i].name;
}

unsigned long TransMid::takeDelta(unsigned char track, int t)
{
    // Event times never go back, but rounding at a merged tempo item can
    // give a tick one below the track's position: such an event stays at
    // the position (delta 0) instead of a negative delta.
    double& last = mLastTick[track];
    const double at = std::max(last, double(t));
    const unsigned long delta = static_cast<unsigned long>(at - last);
    last = at;
    return delta;
}

void TransMid::transmid()
{
    mWriter.key = mNotes.key;
    mWriter.minor = mNotes.minor;
    mWriter.metreNumerator = mNotes.bars.metreNumerator;
    mWriter.metreDenominator = mNotes.bars.metreDenominator;

    // Track 0 carries the tempo changes; their deltas count from the track's
    // previous event. They are put in time order between the events of notes
    // that sit on track 0 (the recognizers and the reader never put notes
    // there, and then the deltas run from one tempo change to the next).
    const auto& items = mTempoMap.bySample();
    auto tempo = items.begin();
    mWriter.tempo = quarterDuration(tempo->second.samplesPerTick);
    ++tempo;
    auto writeTemposUpTo = [&](long long sample) {
        for (; tempo != items.end() && tempo->first <= sample; ++tempo) {
            const unsigned long delta = takeDelta(0, tempo->second.tick);
            mWriter.Track(0).addTempoChange(delta, quarterDuration(tempo->second.samplesPerTick));
        }
    };

    TNoteEvents events;
    events.decomposeFromNotes(mNotes);
    for (const TNoteOnOffEvent& ev : events) {
        const TSimpleNote* note = ev.note;
        if (!note->isAudible() || (note->flags & (NoteFlags::Mark1 | NoteFlags::Mark2)))
            continue;
        const int channel = note->channel;
        if (channel < 1 || channel > 16)
            continue;
        const unsigned char trackIndex = note->getTrack();
        if (trackIndex == 0)
            writeTemposUpTo(ev.time);
        const int t = mTempoMap.convertSamplesToTicks(ev.time);
        const int key = (note->key + 24) & 0xFF;
        if (ev.on) {
            if (note->program < 128 && note->program != mCurrentProgram[channel - 1]) {
                mCurrentProgram[channel - 1] = note->program;
                const unsigned long delta = takeDelta(trackIndex, t);
                mWriter.Track(trackIndex).addPatchChange(delta, channel, note->program);
            }
            const unsigned long delta = takeDelta(trackIndex, t);
            mWriter.Track(trackIndex).addEvent(delta, 0x90 + channel - 1, key, note->GetMidiVelocity());
        } else {
            const unsigned long delta = takeDelta(trackIndex, t);
            mWriter.Track(trackIndex).addEvent(delta, 0x80 + channel - 1, key, 0);
        }
    }
    writeTemposUpTo(std::numeric_limits<long long>::max());
}

// -------------------------------------------------------------------- Notes

void Notes::transmid(TNotes& notes, Stream::TBinaryOut& out)
{
    TMIDIWriter writer(0, false, 4, 4, 500000);
    TransMid conversion(notes, writer);
    writer.compile(out);
}
