#include "foundation/xmlserial.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>


#include "foundation/hfile.h"
#include "foundation/translation.h"

namespace {

// The object as the root of a document: an element "Noname" that the
// subclass renames and fills.
void buildDocument(const TXMLSerial& object, TiXmlDocument& doc)
{
    TiXmlElement element("Noname");
    object.toXMLNode(element);
    doc.InsertEndChild(element);
}

// The root element of a loaded document, or null when the document is
// empty or starts with something else (a declaration, a comment, text).
const TiXmlElement* firstElement(const TiXmlDocument& doc)
{
    const TiXmlNode* first = doc.FirstChild();
    return first ? first->ToElement() : nullptr;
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
    const bool written = out.file() && doc.SaveFile(out.file()) && out.commit();
    if (!written)
        throw std::runtime_error(std::string(LLL("Cannot write to", 10222)) + " " + file.str());
}

void TXMLSerial::readFromXMLFile(const hfilename& file)
{
    TiXmlDocument doc;
    FILE* in = hfile::fopen(file, "rb");
    if (in) {
        // A parse that stops part-way keeps what it read; the subclass
        // decides what is missing.
        doc.LoadFile(in, TIXML_DEFAULT_ENCODING);
        hfile::fclose(in);
    }
    const TiXmlElement* root = firstElement(doc);
    if (!root)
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
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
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
