// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/chords.h"

#include "model/names.h"
#include "model/xmlattr.h"

// Indexed by TChord::type. toString appends a suffix only for a type in 0..11, so this table is
// never read out of range.
const char* const ChordSuffixes[12] = {"?", "", "m", "aug", "dim", "maj7", "7", "m+7", "m7", "+7+5", "7-5", "dim7"};

std::string TChord::toString() const
{
    std::string s = getNoteName(root, true);
    if (type >= 0 && type < 12)
        s += ChordSuffixes[type];
    return s;
}

TChords::iterator TChords::insertChord(const TChord& chord)
{
    // The set orders by time alone, so a chord whose time is already present is not inserted, and
    // the iterator returned points at the chord already stored there.
    return insert(chord).first;
}

void TChords::deleteChord(const TChord& chord)
{
    // The transparent comparator lets the lookup use the time directly. Root and type are not
    // compared, so any chord at that time is removed.
    auto it = find(chord.time);
    if (it != end())
        erase(it);
}

TChords::const_iterator TChords::getNearestNextChord(int t) const
{
    // upper_bound skips a chord at exactly t. With chords at 100 and 200, t = 100 gives the chord
    // at 200.
    return upper_bound(t);
}

void TChords::getIntersectedChords(int a, int b, TChords& out) const
{
    out.clear();
    // Both ends are inclusive: the scan starts at the first time >= a and stops at the first time
    // > b. A range with a > b yields nothing.
    for (auto it = lower_bound(a); it != end() && it->time <= b; ++it)
        out.insert(out.end(), *it);
}

void TChords::toXMLNode(TiXmlElement& element) const
{
    element.SetValue("Chords");
    element.SetAttribute("Version", 1);
    for (const TChord& chord : *this) {
        TiXmlElement node("Chord");
        node.SetAttribute("Time", chord.time);
        element.InsertEndChild(node);
    }
}

void TChords::fromXMLNode(const TiXmlElement& parent)
{
    clear();
    const TiXmlElement* element = parent.FirstChildElement("Chords");
    if (!element)
        return;
    // A missing Version reads as 0, so it leaves no chords, like any version below 1.
    if (ModelXML::optionalInt(*element, "Version", 0) < 1)
        return;
    for (const TiXmlElement* node = element->FirstChildElement("Chord"); node;
         node = node->NextSiblingElement("Chord")) {
        // Only the time is read, so a reread chord keeps the default root 0 and type 0.
        TChord chord;
        chord.time = static_cast<int>(ModelXML::requireInt64(*node, "Time"));
        // When two nodes share a time, the first one read is kept.
        insert(chord);
    }
}
