// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tonality.h"

#include "foundation/translation.h"

namespace {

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

// Each key's name is one text, so that a language writes it its own way
// (German: "Des-Dur", "cis-Moll").
std::string TTonality::toString() const
{
    switch (tonic % 12) {
    case 0:
        return major ? LLL("C Maj", 94420) : LLL("C m", 94432);
    case 1:
        return major ? LLL("Db Maj", 94421) : LLL("C# m", 94433);
    case 2:
        return major ? LLL("D Maj", 94422) : LLL("D m", 94434);
    case 3:
        return major ? LLL("Eb Maj", 94423) : LLL("D# m", 94435);
    case 4:
        return major ? LLL("E Maj", 94424) : LLL("E m", 94436);
    case 5:
        return major ? LLL("F Maj", 94425) : LLL("F m", 94437);
    case 6:
        return major ? LLL("F# Maj", 94426) : LLL("F# m", 94438);
    case 7:
        return major ? LLL("G Maj", 94427) : LLL("G m", 94439);
    case 8:
        return major ? LLL("Ab Maj", 94428) : LLL("G# m", 94440);
    case 9:
        return major ? LLL("A Maj", 94429) : LLL("A m", 94441);
    case 10:
        return major ? LLL("B Maj", 94430) : LLL("B m", 94442);
    case 11:
        return major ? LLL("H Maj", 94431) : LLL("H m", 94443);
    default:
        return std::string();
    }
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
