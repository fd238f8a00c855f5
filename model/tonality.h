// SPDX-License-Identifier: GPL-3.0-or-later
// A key: tonic pitch class and mode, with its degrees, name and signature.
#pragma once

#include <string>

class TTonality
{
public:
    TTonality() = default;
    TTonality(unsigned tonicPitchClass, bool isMajor) : tonic(tonicPitchClass), major(isMajor) {}

    // The pitch class of scale degree n (0 = tonic, 6 = seventh, 7 = the
    // octave; n is taken modulo 8).
    unsigned getDegree(unsigned n) const;
    // "Db Maj", "C# m": fixed key names, then the translated "Maj" or "m".
    std::string toString() const;
    // Signed number of sharps (negative: flats), -5..6.
    int getNumberOfSharps() const;
    // The key with that signature; any integer is accepted (taken modulo 12).
    static TTonality createBySharpNumber(int sharps, bool major);

    bool operator==(const TTonality& o) const { return tonic == o.tonic && major == o.major; }
    bool operator!=(const TTonality& o) const { return !(*this == o); }

    unsigned tonic = 0;  // pitch class 0..11, 0 = C
    bool major = true;   // false = minor
};
