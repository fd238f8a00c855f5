// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tonality.h"

#include "foundation/translation.h"

namespace {

const char* const MajorKeyNames[12] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "B", "H"};
const char* const MinorKeyNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "B", "H"};
const unsigned MajorDegrees[8] = {0, 2, 4, 5, 7, 9, 11, 0};
const unsigned MinorDegrees[8] = {0, 2, 3, 5, 7, 8, 10, 0};
const int MajorSharps[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
const int MinorSharps[12] = {-3, 4, -1, 6, 1, -4, 3, -2, 5, 0, -5, 2};

int mod12(long long v)
{
    return static_cast<int>(((v % 12) + 12) % 12);
}

}  // namespace

// The tonic is reduced modulo 12 before it indexes a table, so a damaged
// value cannot read past them.
unsigned TTonality::getDegree(unsigned n) const
{
    const unsigned* table = major ? MajorDegrees : MinorDegrees;
    return (table[n % 8] + tonic % 12) % 12;
}

std::string TTonality::toString() const
{
    std::string s = (major ? MajorKeyNames : MinorKeyNames)[tonic % 12];
    s += ' ';
    s += major ? LLL("Maj", 10137) : LLL("m", 10138);
    return s;
}

int TTonality::getNumberOfSharps() const
{
    return (major ? MajorSharps : MinorSharps)[tonic % 12];
}

TTonality TTonality::createBySharpNumber(int sharps, bool major)
{
    const long long base = 7LL * sharps + (major ? 0 : 9);
    return TTonality(static_cast<unsigned>(mod12(base)), major);
}
