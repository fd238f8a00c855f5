// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/xmlserial.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>


#include "foundation/hfile.h"
#include "foundation/translation.h"
#include "foundation/xmlnesting.h"

namespace {

// The object as the root of a document: an element "Noname" that the
// subclass renames and fills.
void buildDocument(const TXMLSerial& object, TiXmlDocument& doc)
{
    TiXmlElement element("Noname");
    object.toXMLNode(element);
    doc.InsertEndChild(element);
}

// The root element of a loaded document: its first element after an
// optional leading XML declaration and any comments. Null when the document
// is empty or something else comes first (text, a document type, a second
// declaration).
const TiXmlElement* firstElement(const TiXmlDocument& doc)
{
    const TiXmlNode* node = doc.FirstChild();
    if (node && node->ToDeclaration())
        node = node->NextSibling();
    while (node && node->ToComment())
        node = node->NextSibling();
    return node ? node->ToElement() : nullptr;
}

// Parses `text` unless it is beyond the reader's limits (nested deeper than
// TinyXML's recursion can take, too many attributes for its quadratic
// check, longer than the reader's form); a refused text leaves `doc` empty.
void parseBounded(TiXmlDocument& doc, const std::string& text, const XMLNesting::Limits& limits)
{
    if (XMLNesting::within(text.data(), text.size(), limits))
        doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
}

// The whole of a regular file with line ends made "\n", as TinyXML's own
// file loading does; false when it is not a regular file, cannot be read or
// is longer than `maxBytes` (then no more than that is read).
bool readRegularFile(const hfilename& file, std::string& text, std::size_t maxBytes)
{
    FILE* in = hfile::fopenRegular(file);
    if (!in)
        return false;
    std::string raw;
    char buffer[65536];
    std::size_t got = 0;
    while (raw.size() <= maxBytes && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        raw.append(buffer, got);
    const bool ok = !std::ferror(in) && raw.size() <= maxBytes;
    hfile::fclose(in);
    text.clear();
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text += raw[i];
        }
    }
    return ok;
}

// Skips the white space and the '+' sign that scanf-style number reading
// accepts before a number.
const char* numberStart(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

}  // namespace

void TXMLSerial::writeToXMLFile(const hfilename& file) const
{
    TiXmlDocument doc;
    buildDocument(*this, doc);

    // A failed write (disk full, I/O error) never leaves a damaged preset.
    hfile::TReplacingFile out(file);
    bool written = out.file() && doc.SaveFile(out.file());
    if (out.file() && !written)
        out.noteFailure();
    written = written && out.commit();
    if (!written)
        throw std::runtime_error(hfile::saveFailureText(file, out.error()));
}

void TXMLSerial::readFromXMLFile(const hfilename& file)
{
    // Only a regular file: a named pipe or a device would block or never
    // end. A file whose parse stops part-way (cut short, damaged inside) is
    // refused whole before the object sees any of it: the values read up
    // to the fault, with the readers' defaults for the rest, would pass for
    // the file's content.
    TiXmlDocument doc;
    std::string text;
    const XMLNesting::Limits limits = xmlLimits();
    if (readRegularFile(file, text, limits.bytes))
        parseBounded(doc, text, limits);
    const TiXmlElement* root = firstElement(doc);
    if (!root || doc.Error())
        throw std::runtime_error(file.str() + " " + LLL("is damaged", 10223));
    fromXMLNode(*root);
}

void TXMLSerial::toXMLString(std::string& out) const
{
    TiXmlDocument doc;
    buildDocument(*this, doc);
    std::string text;
    text << *doc.FirstChildElement();  // stream printing: no indentation, no line breaks
    out = std::move(text);
}

std::string TXMLSerial::toXMLString() const
{
    std::string text;
    toXMLString(text);
    return text;
}

void TXMLSerial::fromXMLString(const std::string& text)
{
    TiXmlDocument doc;
    parseBounded(doc, text, xmlLimits());
    const TiXmlElement* root = firstElement(doc);
    if (!root)
        throw std::runtime_error(LLL("XML string is damaged.", 10224));
    fromXMLNode(*root);
}

namespace XMLValues {

// Numbers are formatted and parsed without the C locale: the toolkit sets
// the user's locale at start-up, and a decimal comma must never reach a
// saved file.

std::string formatDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, 10);
    return std::string(buffer, result.ptr);
}

std::string formatInt64(long long value)
{
    return std::to_string(value);
}

void setDoubleAttribute(TiXmlElement& element, const char* name, double value)
{
    element.SetAttribute(name, formatDouble(value));
}

void setInt64Attribute(TiXmlElement& element, const char* name, long long value)
{
    element.SetAttribute(name, formatInt64(value));
}

bool queryInt64Attribute(const TiXmlElement& element, const char* name, long long& value)
{
    const std::string* text = element.Attribute(std::string(name));
    if (!text)
        return false;
    const char* begin = numberStart(text->c_str());
    const char* end = text->c_str() + text->size();
    long long parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

bool queryIntAttribute(const TiXmlElement& element, const char* name, int& value)
{
    long long wide = 0;
    if (!queryInt64Attribute(element, name, wide) || wide < INT_MIN || wide > INT_MAX)
        return false;
    value = static_cast<int>(wide);
    return true;
}

bool queryDoubleAttribute(const TiXmlElement& element, const char* name, double& value)
{
    const std::string* text = element.Attribute(std::string(name));
    if (!text)
        return false;
    const char* begin = numberStart(text->c_str());
    const char* end = text->c_str() + text->size();
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

}  // namespace XMLValues
