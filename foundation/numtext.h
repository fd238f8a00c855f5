// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as text and back, with the stream conventions of the classic
// locale (no group separators), so that file names, settings and texts built
// from numbers read the same everywhere.
#pragma once

#include <string>

// Decimal, with a leading '-' for negatives.
std::string inttostr(int value);
std::string uinttostr(unsigned int value);
std::string int64tostr(long long value);

// The stream's default form: six significant digits, trailing zeros dropped,
// exponent form for very large or small values ("3.14159", "1e-07").
std::string doubletostr(double value);
// Fixed point with exactly `digits` digits after the point; no point for 0.
std::string doubletostr(double value, int digits);

// Eight lower-case hexadecimal digits, zero-padded ("000000ff").
std::string uinttohex(unsigned int value);

// Read a leading decimal integer as a stream does: white space skipped, an
// optional sign, digits; the rest ignored. No number gives 0; a number out of
// range gives the type's largest or smallest value.
int strtoint(const std::string& text);
long long strtoint64(const std::string& text);
