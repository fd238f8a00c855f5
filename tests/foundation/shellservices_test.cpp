// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/shellservices.h"

#include <gtest/gtest.h>

TEST(ShellServices, ExtractExtensions)
{
    // Filters without a bracketed group add nothing, and the patterns of all the others are joined
    // into one bracketed list in the order they first appear.
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Audio files (*.wav *.mp3)", "MIDI files (*.mid)"}),
              QString("(*.wav *.mp3 *.mid)"));
    // The double space and the second *.wav do not survive, so only *.wav and *.aif remain.
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Wave (*.wav)", "All audio (*.wav  *.aif *.wav)"}),
              QString("(*.wav *.aif)"))
        << "a pattern in two filters is listed once";
    // Only the first bracketed group of a filter counts.
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Presets (*.xml) (ignored)"}), QString("(*.xml)"));
    EXPECT_EQ(TGenUtil::ExtractExtensions({"no brackets", "Any (*)"}), QString("(*)"));
    EXPECT_EQ(TGenUtil::ExtractExtensions({}), QString("()"));
}

TEST(ShellServices, TimeTextShowsHoursMinutesSecondsAndHundredths)
{
    // The time wraps at 24 hours and truncates to hundredths. For example, 61234 ms gives .23, and
    // 4294967295 ms leaves 61367295 ms after 49 whole days, which is 17:02:47.29.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0:00:00.00"},       {1500, "0:00:01.50"},        {61234, "0:01:01.23"},
        {3600000, "1:00:00.00"}, {86400000, "0:00:00.00"},    {86399999, "23:59:59.99"},
        {4294967295u, "17:02:47.29"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(TGenUtil::MsTime2string(ms), text) << ms;
}
