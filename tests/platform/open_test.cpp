// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open.h"
#include "platform/status.h"

#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ruvo::test::waitForOpenLog;

// Requires RUVO_OPEN_LOG to be set, and deletes that log so only this test's launches are counted.
class OpenTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("RUVO_OPEN_LOG"), nullptr);
        std::remove(std::getenv("RUVO_OPEN_LOG"));
    }
};

}  // namespace

// Each target goes through openTarget, and the program it runs logs each argument it receives as
// one line.
TEST_F(OpenTarget, EachTargetReachesTheProgramAsOneUnchangedArgument)
{
    // What a shell would split, expand or run if the target went through one.
    const std::vector<std::string> targets = {
        "https://kelandra.example/a b?x=\"1\";y='2'&z=$(touch pwned)",
        "/tmp/My Music/song; rm -rf ~.wav",
        "`id` * ? | > <",
        "mailto:someone@kelandra.example?subject=Ünïcode",
    };
    for (const std::string& target : targets)
        ASSERT_EQ(pal::openTarget(target), pal::status::kOk) << target;

    // One log line is expected per target.
    std::vector<std::string> lines = waitForOpenLog(targets.size());
    ASSERT_EQ(lines.size(), targets.size());
    // Detached children may finish in any order.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = targets;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    struct stat info;
    // "pwned" appears in the working directory only if a shell ran the $(...) in the first target.
    EXPECT_NE(::stat("pwned", &info), 0) << "a command substitution ran";
}

TEST_F(OpenTarget, MissingOpenProgramIsReportedAndNothingRuns)
{
    const std::string saved = std::getenv("RUVO_OPEN_PROGRAM");
    ::setenv("RUVO_OPEN_PROGRAM", "/nonexistent/open-program", 1);
    // A program path that does not exist makes openTarget fail with kFileNotFound.
    EXPECT_EQ(pal::openTarget("http://kelandra.example/"), pal::status::kFileNotFound);
    ::setenv("RUVO_OPEN_PROGRAM", saved.c_str(), 1);
    // After the variable is restored, openProgram reads back the saved path.
    EXPECT_EQ(pal::openProgram(), saved);
}

TEST_F(OpenTarget, AudioSetupUtility)
{
    // None configured: nothing starts and the caller is told.
    ::setenv("RUVO_AUDIO_SETUP_PROGRAM", "", 1);
    // An empty value counts as not configured.
    EXPECT_EQ(pal::audioSetupProgram(), "");
    EXPECT_EQ(pal::openAudioSetup(), pal::status::kFileNotFound);

    // A configured utility is started without arguments.
    const std::string dir = ruvo::test::scratchDir("audio-setup");
    const std::string marker = dir + "started";
    const std::string script = dir + "mixer.sh";
    // The script writes its argument count ($#) to the marker, so "0\n" proves it got no
    // arguments.
    ruvo::test::writeFile(script, "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    ::chmod(script.c_str(), 0700);
    ::setenv("RUVO_AUDIO_SETUP_PROGRAM", script.c_str(), 1);
    EXPECT_EQ(pal::audioSetupProgram(), script);
    ASSERT_EQ(pal::openAudioSetup(), pal::status::kOk);
    // The utility runs apart from the caller, so the test polls up to ten seconds for the marker
    // to fill.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ruvo::test::readFile(marker).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<char> started = ruvo::test::readFile(marker);
    EXPECT_EQ(std::string(started.begin(), started.end()), "0\n");
    ::unsetenv("RUVO_AUDIO_SETUP_PROGRAM");
}
