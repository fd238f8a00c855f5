// SPDX-License-Identifier: GPL-3.0-or-later
// Reading required attributes of the music data's XML forms: a missing or
// malformed one raises the translated "Missing or incorrect data in saved
// file." error.
#pragma once

#include <stdexcept>

#include "foundation/translation.h"
#include "foundation/xmlserial.h"

namespace ModelXML {

[[noreturn]] inline void throwDataError()
{
    throw std::runtime_error(LLL("Missing or incorrect data in saved file.", 10722));
}

inline long long requireInt64(const TiXmlElement& element, const char* name)
{
    long long value = 0;
    if (!XMLValues::queryInt64Attribute(element, name, value))
        throwDataError();
    return value;
}

inline int requireInt(const TiXmlElement& element, const char* name)
{
    int value = 0;
    if (!XMLValues::queryIntAttribute(element, name, value))
        throwDataError();
    return value;
}

inline double requireDouble(const TiXmlElement& element, const char* name)
{
    double value = 0;
    if (!XMLValues::queryDoubleAttribute(element, name, value))
        throwDataError();
    return value;
}

// `fallback` when the attribute is absent or does not parse.
inline int optionalInt(const TiXmlElement& element, const char* name, int fallback)
{
    int value = 0;
    return XMLValues::queryIntAttribute(element, name, value) ? value : fallback;
}

}  // namespace ModelXML
