// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/bars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "foundation/translation.h"
#include "model/xmlattr.h"

namespace {

// The most beats a bar can have: a MIDI time signature's numerator is a byte.
constexpr long long kMaxBeatsPerBar = 255;

}  // namespace

// ---------------------------------------------------------------- TBar

void TBar::createOffbeatsUniformly(int n)
{
    offbeats.clear();
    if (!valid || n < 2)
        return;
    const long long len = end - begin;
    offbeats.reserve(static_cast<size_t>(n - 1));
    for (int i = 1; i < n; ++i)
        offbeats.push_back(begin + (len * i) / n);
}

void TBar::makeConsistent(unsigned n, long long minLength)
{
    const long long len = end - begin;
    if (len < minLength || len >= TBars::getMaximalValidBarLength()) {
        offbeats.clear();
        valid = false;
        return;
    }
    valid = true;
    // n - 1 in unsigned arithmetic: a numerator of 0 never matches.
    if (offbeats.size() != static_cast<size_t>(n - 1u)) {
        createOffbeatsUniformly(static_cast<int>(n));
        return;
    }
    if (offbeats.empty())
        return;
    // Push the existing offbeats apart from the back: each stays at least
    // `gap` before its successor (the last one before the end) and no earlier
    // than its uniform minimum.
    const long long gap = minLength / static_cast<long long>(n);
    const size_t last = offbeats.size() - 1;
    offbeats[last] = std::min(end - gap, std::max(offbeats[last], begin + gap * static_cast<long long>(n - 1)));
    for (size_t i = last; i-- > 0;)
        offbeats[i] = std::min(offbeats[i + 1] - gap,
                               std::max(offbeats[i], begin + gap * static_cast<long long>(i + 1)));
}

void TBar::makeConsistent(const TBars& bars)
{
    makeConsistent(bars.metreNumerator, bars.getMinimalValidBarLength());
}

void TBar::reset(const TBars& bars)
{
    const long long len = end - begin;
    if (len <= TBars::getMaximalValidBarLength() - 1 && len >= bars.getMinimalValidBarLength()) {
        valid = true;
    } else {
        offbeats.clear();
        valid = false;
    }
    createOffbeatsUniformly(static_cast<int>(bars.metreNumerator));
}

void TBar::reposition(long long t)
{
    const long long shift = t - begin;
    begin = t;
    end += shift;
    for (long long& o : offbeats)
        o += shift;
}

void TBar::setValid(bool v)
{
    if (!v)
        offbeats.clear();
    valid = v;
}

void TBar::getBarBeatList(TBarBeatList& list) const
{
    list.clear();
    list.insert(TBarBeat{begin, number, true, flag, valid});
    for (long long o : offbeats)
        list.insert(TBarBeat{o, number, false, flag, valid});
    list.insert(TBarBeat{end, number + 1, true, flag, valid});
}

// ---------------------------------------------------------- beat lists

void TBarBeatList::mergeBeatList(const TBarBeatList& other)
{
    for (const TBarBeat& b : other) {
        auto it = find(b.time);
        if (it == this->end()) {
            insert(b);
            continue;
        }
        if (!b.barStart)
            continue;
        // Beats are keyed by time alone; the other fields may change in place.
        TBarBeat& existing = const_cast<TBarBeat&>(*it);
        existing.flag = static_cast<unsigned char>(existing.flag | b.flag);
        existing.valid = existing.valid && b.valid;
        existing.barNumber = b.barNumber;
    }
}

int convertMetreDownToMIDI(int d)
{
    int e = 0;
    while (e < 31 && (1LL << e) < d)
        ++e;
    return e;
}

// ---------------------------------------------------------------- TBars

TBars::iterator TBars::insertBar(const TBar& bar)
{
    return insert(bar).first;
}

void TBars::deleteBar(const TBar& bar)
{
    auto it = find(bar.begin);
    if (it != end())
        erase(it);
}

void TBars::enumerateBars()
{
    int n = 1;
    for (auto it = begin(); it != end(); ++it)
        editable(it).number = n++;
}

long long TBars::getBeginTime() const
{
    return empty() ? 0 : begin()->begin;
}

long long TBars::getEndTime() const
{
    return empty() ? 0 : rbegin()->end;
}

long long TBars::getMinimalValidBarLength() const
{
    // A denominator of 0 only comes from damaged input; it sets no minimum.
    if (metreDenominator == 0)
        return 0;
    return static_cast<long long>((metreNumerator * 11024u) / metreDenominator);
}

long long TBars::getMinimalValidBeatLength() const
{
    if (metreDenominator == 0)
        return 0;
    return 11024 / static_cast<long long>(metreDenominator);
}

long long TBars::getDefaultBarLength() const
{
    // 5292000 = 22050 * 60 * 4; the product with the numerator is formed in
    // 32 bits as the stored grids have always been measured that way.
    const unsigned top = metreNumerator * 5292000u;
    const double x = static_cast<double>(top) / (static_cast<double>(metreDenominator) * tempo);
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        return 0;
    return static_cast<long long>(x);
}

TBars::const_iterator TBars::getNearestNextBar(long long t) const
{
    return upper_bound(t);
}

void TBars::getIntersectedBars(long long a, long long b, TBars& out) const
{
    out.clear();
    out.tempo = tempo;
    out.metreNumerator = metreNumerator;
    out.metreDenominator = metreDenominator;
    auto p = lower_bound(a);
    if (p != begin()) {
        --p;
        if (p->end < a)
            ++p;
    }
    const auto stop = upper_bound(b);
    for (; p != end() && p != stop; ++p)
        out.insert(out.end(), *p);
}

void TBars::selectBarBeatsByTime(long long a, long long b, TBarBeatList& list, bool skipFlagged) const
{
    list.clear();
    TBars touched;
    getIntersectedBars(a, b, touched);
    TBarBeatList beats;
    for (const TBar& bar : touched) {
        if (skipFlagged && bar.flag)
            continue;
        bar.getBarBeatList(beats);
        beats.erase(beats.begin(), beats.lower_bound(a));
        beats.erase(beats.upper_bound(b), beats.end());
        list.mergeBeatList(beats);
    }
}

bool TBars::doesNearBeatExist(long long t, long long tolerance) const
{
    TBarBeatList list;
    selectBarBeatsByTime(t - tolerance, t + tolerance, list, false);
    return !list.empty();
}

bool TBars::getNearestBeat(long long t, long long tolerance, TBarBeat& beat) const
{
    TBarBeatList list;
    selectBarBeatsByTime(t - tolerance, t + tolerance, list, false);
    if (list.empty())
        return false;
    auto it = list.lower_bound(t);  // the beat at t, else the first after it
    if (it == list.end())
        it = std::prev(list.end());
    beat = *it;
    return true;
}

bool TBars::getBeatMargins(long long t, long long& before, long long& after) const
{
    auto it = upper_bound(t);
    if (it == begin())
        return false;
    --it;
    if (!it->valid || t >= it->end)
        return false;
    TBarBeatList beats;
    it->getBarBeatList(beats);
    auto next = beats.upper_bound(t);
    if (next == beats.end() || next == beats.begin())
        return false;
    after = next->time;
    before = std::prev(next)->time;
    return true;
}

long long TBars::getBeatLengthAtTime(long long t) const
{
    long long before = 0, after = 0;
    if (getBeatMargins(t, before, after))
        return after - before;
    if (metreNumerator == 0)
        return 0;
    return getDefaultBarLength() / static_cast<long long>(metreNumerator);
}

void TBars::getActiveBars(long long t, long long tolerance, const TBar** current, const TBar** next) const
{
    *current = nullptr;
    *next = nullptr;
    if (empty())
        return;
    auto q = upper_bound(t - tolerance);
    if (q != end()) {
        if (std::llabs(q->begin - t) < tolerance)
            *next = &*q;
        if (q != begin())
            *current = &*std::prev(q);
    } else {
        const TBar& last = *rbegin();
        if (t < last.end + tolerance)
            *current = &last;
    }
}

void TBars::removeShortBars(long long minLength)
{
    if (empty())
        return;
    // The walk changes begins, which key the set: it runs on a copy in begin
    // order and the set is rebuilt from the result. The kept bars come out
    // contiguous, so their begins stay in order.
    std::vector<TBar> kept;
    kept.reserve(size());
    auto it = begin();
    TBar current = *it;
    current.makeConsistent(*this);
    for (++it; it != end(); ++it) {
        TBar successor = *it;
        if (current.end - current.begin < minLength) {
            successor.begin = current.begin;
        } else {
            successor.begin = current.end;
            kept.push_back(std::move(current));
        }
        successor.makeConsistent(*this);
        current = std::move(successor);
    }
    if (current.end - current.begin >= minLength)
        kept.push_back(std::move(current));

    clear();
    for (TBar& bar : kept)
        insert(end(), std::move(bar));
    enumerateBars();
}

void TBars::makeConsistent()
{
    while (!empty() && begin()->end - begin()->begin <= getMinimalPossibleBarLength() - 1)
        erase(begin());
    removeShortBars(getMinimalPossibleBarLength());
}

void TBars::adjustBarsForMIDI()
{
    if (empty())
        return;
    if (getEndTime() > getMaximalMIDILength())
        throw std::runtime_error(LLL("The MIDI file would be longer than 24 hours.", 0));
    const long long minValid = getMinimalValidBarLength();
    while (!empty() && begin()->end - begin()->begin < minValid)
        erase(begin());
    if (empty())
        return;

    if (begin()->begin != 0) {
        TBar lead(0, begin()->begin);
        if (metreNumerator != 0)
            lead.createOffbeatsUniformly(static_cast<int>(metreNumerator));
        insert(lead);
    }
    removeShortBars(minValid);

    // Split overlong bars into pieces of the default length. Without a usable
    // default length (numerator 0, tempo 0 or below) nothing is split.
    // Pieces are never shorter than a valid bar of the metre (nor than the
    // shortest bar a grid keeps): a very fast tempo must not cut a long bar
    // into millions. A split that would still need more beats than a day of
    // the shortest bars holds is refused before any piece is made.
    const long long defaultLength = getDefaultBarLength();
    if (defaultLength <= 0)
        return;
    const long long L = std::max({defaultLength, minValid, getMinimalPossibleBarLength()});
    unsigned long long pieces = 0;
    for (const TBar& bar : *this)
        pieces += bar.end - bar.begin > getMaximalValidBarLength()
                      ? static_cast<unsigned long long>((bar.end - bar.begin) / L)
                      : 1;
    if (pieces * std::max(1u, metreNumerator) > getMaximalMIDIBeats())
        throw std::runtime_error(LLL("The bar grid has too many bars for a MIDI file.", 0));
    for (auto it = begin(); it != end();) {
        const long long len = it->end - it->begin;
        if (len <= getMaximalValidBarLength()) {
            ++it;
            continue;
        }
        const long long from = it->begin;
        const long long to = it->end;
        const int q = static_cast<int>(len / L);
        const long long r = len - static_cast<long long>(q) * L;
        int u = q - 1;
        if (r < minValid)
            --u;
        // At slow tempi the count can fall below 0; the pieces must stay
        // inside the split bar, so the bar is then kept whole.
        if (u < 0)
            u = 0;
        auto following = erase(it);
        auto addPiece = [&](long long b, long long e) {
            TBar piece(b, e);
            if (metreNumerator != 0)
                piece.createOffbeatsUniformly(static_cast<int>(metreNumerator));
            insert(following, std::move(piece));
        };
        for (int k = 0; k < u; ++k)
            addPiece(from + k * L, from + (k + 1) * L);
        addPiece(from + static_cast<long long>(u) * L, to);
        it = following;
    }
}

// ---------------------------------------------------------------- XML

void TBars::toXMLNode(TiXmlElement& element) const
{
    element.SetValue("Bars");
    element.SetAttribute("Version", 1);
    XMLValues::setInt64Attribute(element, "Tempo", static_cast<long long>(tempo));
    XMLValues::setInt64Attribute(element, "MetreUp", metreNumerator);
    XMLValues::setInt64Attribute(element, "MetreDown", metreDenominator);
    for (const TBar& bar : *this) {
        TiXmlElement node("Bar");
        XMLValues::setInt64Attribute(node, "Time", bar.begin);
        XMLValues::setInt64Attribute(node, "End", bar.end);
        XMLValues::setInt64Attribute(node, "SubTicks", static_cast<long long>(bar.offbeats.size()) + 1);
        node.SetAttribute("Num", bar.number);
        for (long long o : bar.offbeats) {
            TiXmlElement off("Offbeat");
            XMLValues::setInt64Attribute(off, "Time", o);
            node.InsertEndChild(off);
        }
        element.InsertEndChild(node);
    }
}

void TBars::fromXMLNode(const TiXmlElement& parent)
{
    using namespace ModelXML;
    clear();
    const TiXmlElement* element = parent.FirstChildElement("Bars");
    if (!element)
        throw std::runtime_error("Bar data not found.");

    const int version = optionalInt(*element, "Version", 0);
    if (version >= 1) {
        tempo = static_cast<double>(requireInt64(*element, "Tempo"));
        // Counts are stored unsigned: a negative one would be written back as
        // a number no reader takes.
        const int up = requireInt(*element, "MetreUp");
        const int down = requireInt(*element, "MetreDown");
        if (up < 0 || down < 0)
            throwDataError();
        metreNumerator = static_cast<unsigned>(up);
        metreDenominator = static_cast<unsigned>(down);
        for (const TiXmlElement* node = element->FirstChildElement("Bar"); node;
             node = node->NextSiblingElement("Bar")) {
            TBar bar(requireInt64(*node, "Time"), requireInt64(*node, "End"));
            for (const TiXmlElement* off = node->FirstChildElement("Offbeat"); off;
                 off = off->NextSiblingElement("Offbeat"))
                bar.offbeats.push_back(requireInt64(*off, "Time"));
            insert(std::move(bar));
        }
    } else {
        // The older form: a list of bar begins, the first naming the number
        // of beats per bar.
        const TiXmlElement* node = element->FirstChildElement("Bar");
        if (node) {
            // Beats per bar: a count beyond what a time signature holds is
            // damage, refused before any bar reserves room for its beats.
            const long long beats = requireInt64(*node, "SubTicks");
            if (beats < 0 || beats > kMaxBeatsPerBar)
                throwDataError();
            long long previous = requireInt64(*node, "Time");
            for (node = node->NextSiblingElement("Bar"); node; node = node->NextSiblingElement("Bar")) {
                const long long t = requireInt64(*node, "Time");
                TBar bar(previous, t);
                bar.createOffbeatsUniformly(static_cast<int>(beats));
                insert(std::move(bar));
                previous = t;
            }
        }
    }
    makeConsistent();
}

// ------------------------------------------------------- the own tempo map

std::uint64_t TBars::fingerprint() const
{
    // FNV-1a over the tempo's bits and every bar's times.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    std::uint64_t tempoBits = 0;
    static_assert(sizeof tempoBits == sizeof tempo, "a tempo is 64 bits");
    std::memcpy(&tempoBits, &tempo, sizeof tempoBits);
    mix(tempoBits);
    mix(size());
    for (const TBar& bar : *this) {
        mix(static_cast<std::uint64_t>(bar.begin));
        mix(static_cast<std::uint64_t>(bar.end));
        mix(bar.offbeats.size());
        for (long long t : bar.offbeats)
            mix(static_cast<std::uint64_t>(t));
    }
    return h ? h : 1;
}

void TBars::keepTempoMap()
{
    tempoMapGrid = fingerprint();
}

bool TBars::followsTempoMap() const
{
    return tempoMapGrid != 0 && tempoMapGrid == fingerprint();
}

void TBars::setTempo(double beatsPerMinute)
{
    tempo = beatsPerMinute;
    tempoChanges.clear();
    const long long length = getDefaultBarLength();
    if (!empty() && length > 0) {
        const long long from = getBeginTime();
        const long long to = getEndTime();
        clear();
        for (long long t = from; t < to; t += length) {
            TBar bar(t, t + length);
            if (metreNumerator != 0)
                bar.createOffbeatsUniformly(static_cast<int>(metreNumerator));
            insert(end(), bar);
        }
        enumerateBars();
    }
    keepTempoMap();
}

