#include "foundation/shellservices.h"

#include <gtest/gtest.h>

TEST(ShellServices, ExtractExtensions)
{
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Audio files (*.wav *.mp3)", "MIDI files (*.mid)"}),
              QString("(*.wav *.mp3 *.mid)"));
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Wave (*.wav)", "All audio (*.wav *.aif)"}),
              QString("(*.wav *.wav *.aif)"))
        << "a pattern in two filters is listed twice";
    EXPECT_EQ(TGenUtil::ExtractExtensions({"Presets (*.xml) (ignored)"}), QString("(*.xml)"));
    EXPECT_EQ(TGenUtil::ExtractExtensions({"no brackets", "Any (*)"}), QString("(*)"));
    EXPECT_EQ(TGenUtil::ExtractExtensions({}), QString("()"));
}
