// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/numtext.h"

#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace {

std::ostringstream classicOut()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// The stream stores 0 when there is no number and the type's limit when the
// number is out of range (setting failbit in both cases); that stored value
// is the answer either way.
template <typename T>
T readInteger(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = 0;
    in >> value;
    return value;
}

}  // namespace

std::string inttostr(int value)
{
    auto out = classicOut();
    out << value;
    return out.str();
}

std::string uinttostr(unsigned int value)
{
    auto out = classicOut();
    out << value;
    return out.str();
}

std::string int64tostr(long long value)
{
    auto out = classicOut();
    out << value;
    return out.str();
}

std::string doubletostr(double value)
{
    auto out = classicOut();
    out << value;
    return out.str();
}

std::string doubletostr(double value, int digits)
{
    auto out = classicOut();
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

std::string uinttohex(unsigned int value)
{
    auto out = classicOut();
    out << std::hex << std::nouppercase << std::setw(8) << std::setfill('0') << value;
    return out.str();
}

int strtoint(const std::string& text)
{
    return readInteger<int>(text);
}

long long strtoint64(const std::string& text)
{
    return readInteger<long long>(text);
}
