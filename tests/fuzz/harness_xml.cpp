// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "foundation/xmlnesting.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"

namespace ruvo::fuzz {

namespace {

// The notes document writes its notes in no musical order: its text is
// compared with the note elements sorted.
std::string canonical(const std::string& xml)
{
    std::vector<std::string> notes;
    std::string rest;
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = xml.find("<Note ", at);
        if (begin == std::string::npos)
            break;
        const std::size_t end = xml.find("/>", begin);
        if (end == std::string::npos)
            break;
        rest.append(xml, at, begin - at);
        notes.push_back(xml.substr(begin, end + 2 - begin));
        at = end + 2;
    }
    rest.append(xml, at, std::string::npos);
    std::sort(notes.begin(), notes.end());
    for (const std::string& n : notes)
        rest += n;
    return rest;
}

// Reads `text`; when that works, what it writes must read back and write
// the same again.
template <typename T>
void roundTrip(const std::string& text, bool sortNotes)
{
    T first;
    try {
        first.fromXMLString(text);
    } catch (const std::exception&) {
        return;  // refused with a message
    }
    const std::string written = first.toXMLString();
    T second;
    try {
        second.fromXMLString(written);
    } catch (const std::exception&) {
        require(false, "a saved XML form does not load");
    }
    const std::string again = second.toXMLString();
    if (sortNotes)
        require(canonical(written) == canonical(again), "a saved XML form changes when loaded and saved again");
    else
        require(written == again, "a saved XML form changes when loaded and saved again");
}

// The deepest element of a parsed document, walked without recursion.
int depthOf(const TiXmlNode& root)
{
    int deepest = 0;
    int depth = 0;
    const TiXmlNode* node = root.FirstChild();
    while (node) {
        if (node->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent();
            --depth;
            if (node == &root)
                return deepest;
        }
        if (node)
            node = node->NextSibling();
    }
    return deepest;
}

// The most attributes of one element, and of all, in a parsed document.
void attributesOf(const TiXmlNode& root, long& mostInOne, long long& all)
{
    mostInOne = 0;
    all = 0;
    std::vector<const TiXmlNode*> stack{&root};
    while (!stack.empty()) {
        const TiXmlNode* node = stack.back();
        stack.pop_back();
        if (const TiXmlElement* element = node->ToElement()) {
            long count = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++count;
            mostInOne = std::max(mostInOne, count);
            all += count;
        }
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            stack.push_back(child);
    }
}

// What the gate lets through, TinyXML builds no deeper and with no more
// attributes than the bounds: the gate follows TinyXML's reading of the
// text. (The gate's own cost is linear; TinyXML's is bounded once it has
// passed.)
void checkGate(const std::string& text, const XMLNesting::Limits& limits)
{
    if (!XMLNesting::within(text.data(), text.size(), limits))
        return;
    require(text.size() <= limits.bytes, "the gate let a longer text through");
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    require(depthOf(doc) <= limits.depth, "the nesting gate let a deeper document through");
    long mostInOne = 0;
    long long all = 0;
    attributesOf(doc, mostInOne, all);
    require(mostInOne <= limits.elementAttributes, "the gate let an element with too many attributes through");
    require(all <= limits.attributes, "the gate let a document with too many attributes through");
}

}  // namespace

int xmlReaders(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the reader, so that each keeps its own corpus
    // entries; the rest is the text.
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The notes document's limits, and the small records'.
    checkGate(text, XMLNesting::Limits());
    checkGate(text, XMLNesting::kRecordLimits);
    switch (data[0] % 5) {
    case 0: roundTrip<TNotes>(text, true); break;
    case 1: roundTrip<halgdat>(text, false); break;
    case 2: roundTrip<halgdat::TEqualizerSettings>(text, false); break;
    case 3: roundTrip<HSpectralMatrix>(text, false); break;
    default: roundTrip<TFeatures>(text, false); break;
    }
    return 0;
}

}  // namespace ruvo::fuzz
