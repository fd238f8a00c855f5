// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/numtext.h"

#include <climits>
#include <locale>

#include <gtest/gtest.h>

// 9007199254740993 is 2^53+1, which a double cannot hold exactly. Its exact text shows that
// int64tostr keeps every digit.
TEST(NumberText, IntegersToText)
{
    EXPECT_EQ(inttostr(0), "0");
    EXPECT_EQ(inttostr(-42), "-42");
    EXPECT_EQ(inttostr(1234567), "1234567");
    EXPECT_EQ(inttostr(INT_MIN), "-2147483648");
    EXPECT_EQ(inttostr(INT_MAX), "2147483647");
    EXPECT_EQ(uinttostr(4294967295u), "4294967295");
    EXPECT_EQ(int64tostr(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(int64tostr(9007199254740993LL), "9007199254740993");
}

// Without a digit count the output looks like %g with six significant digits: 3.14159265 gives
// "3.14159" and 1234567 gives "1.23457e+06". With a count it is fixed-point with exactly that many
// decimals, padding with zeros, as in "0.100".
TEST(NumberText, DoublesToText)
{
    EXPECT_EQ(doubletostr(0.5), "0.5");
    EXPECT_EQ(doubletostr(3.14159265), "3.14159");
    EXPECT_EQ(doubletostr(1234567.0), "1.23457e+06");
    EXPECT_EQ(doubletostr(1e-7), "1e-07");
    EXPECT_EQ(doubletostr(100.0), "100");
    EXPECT_EQ(doubletostr(-2.5), "-2.5");

    EXPECT_EQ(doubletostr(3.14159, 2), "3.14");
    EXPECT_EQ(doubletostr(3.14159, 0), "3");
    EXPECT_EQ(doubletostr(0.1, 3), "0.100");
    EXPECT_EQ(doubletostr(1234567.0, 1), "1234567.0");
}

TEST(NumberText, Hex)
{
    // The text is always eight lowercase hex digits, padded on the left with zeros.
    EXPECT_EQ(uinttohex(0), "00000000");
    EXPECT_EQ(uinttohex(255), "000000ff");
    EXPECT_EQ(uinttohex(4294967295u), "ffffffff");
    EXPECT_EQ(uinttohex(0xABCDEF12u), "abcdef12");
}

// The table shows that parsing skips leading spaces, takes one sign and stops at the first
// non-digit ("12 34" gives 12). Values past the int range saturate to INT_MAX or INT_MIN. "0x10"
// gives 0 because no hex prefix is read.
TEST(NumberText, TextToIntegers)
{
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"12abc", 12}, {"abc", 0},   {"", 0},           {"   ", 0},
        {"  -7", -7},  {"+5", 5},    {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},   {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},    {"0x10", 0},       {"12 34", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strtoint(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(strtoint64("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(strtoint64("99999999999999999999"), LLONG_MAX);
    EXPECT_EQ(strtoint64("-99999999999999999999"), LLONG_MIN);
    EXPECT_EQ(strtoint64("99999999999"), 99999999999LL);
    EXPECT_EQ(strtoint64("x"), 0);
}

namespace {

// Group separators every three digits and a decimal comma.
struct GroupingPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

// Under GroupingPunct, text locale-aware code would write 1234567 as "1.234.567" and 0.5 as "0,5".
// The global locale is put back at the end, and since EXPECT failures do not stop the test, it is
// always restored.
TEST(NumberText, IgnoresTheGlobalLocale)
{
    // A global locale with group separators and a decimal comma must not
    // leak into file names or stored numbers.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    EXPECT_EQ(inttostr(1234567), "1234567");
    EXPECT_EQ(doubletostr(0.5), "0.5");
    EXPECT_EQ(doubletostr(1.25, 2), "1.25");
    EXPECT_EQ(strtoint("1234567"), 1234567);
    std::locale::global(previous);
}
