// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every object kept as XML, and the number formats of the
// program's XML forms (doubles as "%.10g", 64-bit integers in full decimal;
// TinyXML alone would write "%g" and 32-bit integers).
#pragma once

#include <string>

#include <tinyxml.h>

#include "foundation/hfilename.h"
#include "foundation/xmlnesting.h"

class TXMLSerial
{
public:
    virtual ~TXMLSerial() = default;

    // Writes the object into `element` (created as "Noname"; the subclass
    // renames it to its own element name first).
    virtual void toXMLNode(TiXmlElement& element) const = 0;
    // Replaces the object's content with what `element` holds.
    virtual void fromXMLNode(const TiXmlElement& element) = 0;
    // What the reader takes: a text or file beyond these limits is refused
    // as damaged before it is parsed. The notes document's, unless a
    // subclass reads something smaller.
    virtual XMLNesting::Limits xmlLimits() const { return XMLNesting::Limits(); }

    // Throw std::runtime_error with a translated text on failure.
    void writeToXMLFile(const hfilename& file) const;
    // A file that is not read whole (cut short, damaged inside) is refused
    // before fromXMLNode runs: the object keeps its content.
    void readFromXMLFile(const hfilename& file);
    void toXMLString(std::string& out) const;
    std::string toXMLString() const;
    void fromXMLString(const std::string& text);
};

namespace XMLValues {

// "%.10g"
std::string formatDouble(double value);
// Full decimal of a signed 64-bit value.
std::string formatInt64(long long value);

void setDoubleAttribute(TiXmlElement& element, const char* name, double value);
void setInt64Attribute(TiXmlElement& element, const char* name, long long value);

// True when the attribute is present and parses as a number (a leading
// number followed by other text counts, as TinyXML's own integer query does).
bool queryInt64Attribute(const TiXmlElement& element, const char* name, long long& value);
bool queryIntAttribute(const TiXmlElement& element, const char* name, int& value);
bool queryDoubleAttribute(const TiXmlElement& element, const char* name, double& value);

}  // namespace XMLValues
