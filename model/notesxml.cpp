// SPDX-License-Identifier: GPL-3.0-or-later
// The XML form of the notes document and of its track list.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "foundation/translation.h"
#include "model/notes.h"
#include "model/xmlattr.h"

namespace {

// Track bytes of notes are 0..255: a track record beyond that can never be
// used, and a damaged index must not grow the list without bound.
constexpr unsigned MaxTrackIndex = 255;

// "Fl": bit 0 = flag bit 28, bit 1 = flag bit 27, bit 2 = audible, bit 3 =
// flag bit 30. Bit 29 (playing) is a sequencer state and is not kept.
int packFlags(std::uint64_t flags)
{
    int fl = 0;
    if (flags & NoteFlags::Mark2)
        fl |= 1;
    if (flags & NoteFlags::Mark1)
        fl |= 2;
    if (flags >= NoteFlags::Audible)
        fl |= 4;
    if (flags & NoteFlags::Kept)
        fl |= 8;
    return fl;
}

std::uint64_t unpackFlags(std::uint64_t flags, long long fl)
{
    constexpr std::uint64_t AudibleBits = 0xFFFFFFFF80000000ULL;  // bits 31..63
    auto apply = [&](bool on, std::uint64_t mask) { flags = on ? (flags | mask) : (flags & ~mask); };
    apply(fl & 1, NoteFlags::Mark2);
    apply(fl & 2, NoteFlags::Mark1);
    apply(fl & 4, AudibleBits);
    apply(fl & 8, NoteFlags::Kept);
    return flags;
}

}  // namespace

// ---------------------------------------------------------------- TTracks

void TTracks::toXMLNode(TiXmlElement& element, const TTracks& list) const
{
    element.SetValue("Tracks");
    for (size_t i = 0; i < list.size(); ++i) {
        TiXmlElement node("Track");
        XMLValues::setInt64Attribute(node, "Num", static_cast<long long>(i));
        node.SetAttribute("Name", list[i].name);
        element.InsertEndChild(node);
    }
}

void TTracks::fromXMLNode(const TiXmlElement& parent, TTracks& list)
{
    const TiXmlElement* element = parent.FirstChildElement("Tracks");
    if (!element)
        throw std::runtime_error(LLL("Track data not found.", 10194));
    list.clear();
    for (const TiXmlElement* node = element->FirstChildElement("Track"); node;
         node = node->NextSiblingElement("Track")) {
        // A track without a name is read as unnamed.
        const std::string* name = node->Attribute(std::string("Name"));
        const auto n = static_cast<std::uint32_t>(ModelXML::requireInt(*node, "Num"));
        if (n > MaxTrackIndex)
            ModelXML::throwDataError();
        if (list.size() <= n)
            list.resize(static_cast<size_t>(n) + 1);
        list[n] = TTrack{name ? *name : std::string(), 0};
    }
}

// ----------------------------------------------------------------- TNotes

void TNotes::toXMLNode(TiXmlElement& element) const
{
    element.SetValue(XMLNodeName);
    element.SetAttribute("Version", 2);
    element.SetAttribute("Frequency", 22050);
    XMLValues::setInt64Attribute(element, "Length", static_cast<long long>(mNotes.size()));
    element.SetAttribute("Copyright", copyright);
    XMLValues::setInt64Attribute(element, "Tempo", static_cast<long long>(bars.tempo));
    XMLValues::setInt64Attribute(element, "MetreUp", bars.metreNumerator);
    element.SetAttribute("MetreDown", convertMetreDownToMIDI(static_cast<int>(bars.metreDenominator)));
    element.SetAttribute("Key", key);
    element.SetAttribute("Minor", minor ? 1 : 0);

    TiXmlElement trackNode("Noname");
    tracks.toXMLNode(trackNode, tracks);
    element.InsertEndChild(trackNode);
    TiXmlElement barNode("Noname");
    bars.toXMLNode(barNode);
    element.InsertEndChild(barNode);
    TiXmlElement chordNode("Noname");
    chords.toXMLNode(chordNode);
    element.InsertEndChild(chordNode);

    TNoteArray all;
    getAllNotes(all);
    for (const TNote* note : all) {
        TiXmlElement node("Note");
        XMLValues::setInt64Attribute(node, "BT", note->GetBeginTime());
        XMLValues::setInt64Attribute(node, "ET", note->GetEndTime());
        node.SetAttribute("K", (note->key + 24) % 256);
        node.SetAttribute("V", static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(note->level))));
        node.SetAttribute("P", note->program);
        node.SetAttribute("Tr", note->getTrack());
        node.SetAttribute("Ch", note->channel);
        node.SetAttribute("Tg", 0);
        node.SetAttribute("Fl", packFlags(note->flags));
        element.InsertEndChild(node);
    }
}

void TNotes::fromXMLNode(const TiXmlElement& element)
{
    // Read into a document aside and taken over whole: a document that
    // needs more memory than there is leaves this one as it was.
    try {
        TNotes read;
        read.copyright = copyright;  // kept when the file names none
        read.readXMLNode(element);
        TakeContentsOf(read);
        chords.swap(read.chords);
        return;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(LLL("Out of memory.", 10188));
    } catch (const std::runtime_error&) {
        // Damaged data: read again in place, so that what comes before the
        // damage is kept as it always was; this throws the same error.
    }
    try {
        readXMLNode(element);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(LLL("Out of memory.", 10188));
    }
}

void TNotes::readXMLNode(const TiXmlElement& element)
{
    using namespace ModelXML;
    if (element.ValueStr() != XMLNodeName)
        throw std::runtime_error(LLL("Note data is damaged", 10195));

    const int version = requireInt(element, "Version");
    const long long frequency = requireInt64(element, "Frequency");
    if (frequency == 0)
        throw std::runtime_error(LLL("Invalid data format", 10152));
    if (const std::string* text = element.Attribute(std::string("Copyright")))
        copyright = *text;
    bars.tempo = static_cast<double>(requireInt64(element, "Tempo"));
    // The key signature indexes key tables elsewhere (-7..7); anything else
    // is damaged data.
    const long long keyValue = requireInt64(element, "Key");
    if (keyValue < -7 || keyValue > 7)
        throwDataError();
    key = static_cast<signed char>(keyValue);
    minor = requireInt64(element, "Minor") != 0;
    if (version == 1) {
        // The older form kept the metre at the root, the denominator as a
        // power of two. A negative count is damage: stored unsigned it would
        // be written back as a number no reader takes.
        const int up = requireInt(element, "MetreUp");
        const int down = requireInt(element, "MetreDown");
        if (up < 0 || down < 0)
            throwDataError();
        bars.metreNumerator = static_cast<unsigned>(up);
        bars.metreDenominator = 1u << (static_cast<unsigned>(down) % 32u);
    }

    deleteAllNotes();
    TTracks::fromXMLNode(element, tracks);
    bars.fromXMLNode(element);
    chords.fromXMLNode(element);

    for (const TiXmlElement* node = element.FirstChildElement("Note"); node;
         node = node->NextSiblingElement("Note")) {
        long long begin = requireInt64(*node, "BT");
        long long end = requireInt64(*node, "ET");
        const long long k = requireInt64(*node, "K");
        const long long v = requireInt64(*node, "V");
        const long long p = requireInt64(*node, "P");
        const long long tr = requireInt64(*node, "Tr");
        const long long ch = requireInt64(*node, "Ch");
        requireInt64(*node, "Tg");
        const long long fl = requireInt64(*node, "Fl");

        const int midiKey = static_cast<int>(static_cast<std::uint64_t>(k) % 256u);
        if (midiKey < 24 || midiKey > 107)
            continue;
        if (frequency != 22050) {
            // 128-bit intermediate: a damaged time must not overflow.
            begin = static_cast<long long>(static_cast<__int128>(begin) * 22050 / frequency);
            end = static_cast<long long>(static_cast<__int128>(end) * 22050 / frequency);
        }
        TNote* note = InsertNote(begin, end, static_cast<unsigned char>(midiKey - 24),
                                 static_cast<long>(v), static_cast<unsigned char>(p),
                                 static_cast<unsigned char>(tr), static_cast<unsigned char>(ch));
        note->flags = unpackFlags(note->flags, fl);
    }
}
