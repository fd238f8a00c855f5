// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/winmac.h"

#include "tests/support/scripted_ui.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using ruvo::test::readText;
using ruvo::test::scratchDir;
using ruvo::test::waitForOpenLog;
using ruvo::test::writeFile;

// Names are sorted so the comparison does not depend on directory iteration order. Every entry
// counts, including folders.
std::vector<std::string> folderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PlatformServices, AccessCheckProbesWithoutTouchingUsersFiles)
{
    const std::string dir = scratchDir("access");
    // A user's own file with the name a fixed trial file would take.
    writeFile(dir + "test.file", "the user's notes");
    // The modification time shows whether the probe wrote to the user's file, even if the contents
    // end up the same.
    const auto before = std::filesystem::last_write_time(dir + "test.file");

    EXPECT_TRUE(WinMac_ns::checkDirReadWriteAccess(dir));
    // scratchDir returns the path with a trailing separator; this call checks the same folder
    // without it.
    EXPECT_TRUE(WinMac_ns::checkDirReadWriteAccess(dir.substr(0, dir.size() - 1))) << "without the separator";
    EXPECT_EQ(readText(dir + "test.file"), "the user's notes");
    EXPECT_EQ(std::filesystem::last_write_time(dir + "test.file"), before);
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"test.file"}) << "the probe was left behind";

    // A folder that does not exist is refused.
    EXPECT_FALSE(WinMac_ns::checkDirReadWriteAccess(dir + "missing/"));
    // Readable and writable by the access test, yet nothing can be created
    // below it: a plain file.
    EXPECT_FALSE(WinMac_ns::checkDirReadWriteAccess(dir + "test.file"));
    // Root ignores permission bits, so the locked-folder check only means something for other
    // users.
    if (::geteuid() != 0) {
        // Mode 0500 allows reading and listing but not creating. It is restored to 0700 so the
        // folder can be removed later.
        const std::string locked = scratchDir("access-locked");
        ::chmod(locked.c_str(), 0500);
        EXPECT_FALSE(WinMac_ns::checkDirReadWriteAccess(locked));
        ::chmod(locked.c_str(), 0700);
    }
}

TEST(PlatformServices, CopiesTakeTheDestinationFirst)
{
    const std::string dir = scratchDir("winmac-copy");
    writeFile(dir + "from.txt", "source");
    writeFile(dir + "to.txt", "destination");
    // The destination comes first and the source second; an existing destination is overwritten.
    EXPECT_TRUE(WinMac_ns::CopyFile(dir + "to.txt", dir + "from.txt", false));
    EXPECT_EQ(readText(dir + "to.txt"), "source");
    writeFile(dir + "to2.txt", "destination");
    EXPECT_TRUE(WinMac_ns::CopyFile(dir + "to2.txt", dir + "from.txt", true)) << "the flag has no effect";
    EXPECT_EQ(readText(dir + "to2.txt"), "source");
    EXPECT_EQ(readText(dir + "from.txt"), "source");

    std::filesystem::create_directories(dir + "Resources/Presets");
    writeFile(dir + "Resources/Presets/a.xml", "a");
    // Also takes the destination first; the missing User/Presets/ folders get created along the
    // way.
    EXPECT_TRUE(WinMac_ns::copyAllFilesFromDirToDir(dir + "User/Presets/", dir + "Resources/Presets/"));
    EXPECT_EQ(readText(dir + "User/Presets/a.xml"), "a");
    // A missing source folder yields false.
    EXPECT_FALSE(WinMac_ns::copyAllFilesFromDirToDir(dir + "User/Other/", dir + "Resources/Missing/"));
}

TEST(PlatformServices, AccessAndStatPassThePlatformResult)
{
    const std::string dir = scratchDir("winmac-stat");
    writeFile(dir + "five.bin", "12345");
    struct stat info {};
    EXPECT_EQ(WinMac_ns::pStat(dir + "five.bin", &info), 0);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(WinMac_ns::pAccess(dir + "five.bin", 0), 0);
    // Mode 0 tests existence, and 6 is read plus write (4 | 2).
    EXPECT_EQ(WinMac_ns::pAccess(dir + "five.bin", 6), 0);

    // errno is cleared so the check sees only the value the call itself set.
    errno = 0;
    EXPECT_EQ(WinMac_ns::pStat(dir + "none.bin", &info), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(WinMac_ns::pAccess(dir + "none.bin", 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(PlatformServices, LinksAndFilesReachTheOpenProgramAsOneArgument)
{
    // The open log is removed so waitForOpenLog counts entries from zero.
    std::remove(std::getenv("RUVO_OPEN_LOG"));
    // Spaces, quotes, a semicolon, '&' and "$(...)" would be split or expanded by a shell; the
    // link must arrive unchanged as one argument.
    const std::string link = "http://kelandra.example/a page?q=\"x y\";z=1&w=$(id)";
    WinMac_ns::showURL(link);
    ASSERT_EQ(waitForOpenLog(1), std::vector<std::string>{link});

    const std::string folder = scratchDir("My Samples; 'quoted'");
    WinMac_ns::executeFile(folder);
    EXPECT_EQ(waitForOpenLog(2), (std::vector<std::string>{link, folder}));

}

// No set-up utility: an error box says which programs were looked for.
TEST(PlatformServices, MissingSoundSettingsProgramIsReportedWithTheNamesLookedFor)
{
    ruvo::test::ScriptedUi ui;
    // PATH is pointed at an empty folder so no default program can be found; it is restored before
    // the assertions.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", scratchDir("empty-path").c_str(), 1);
    ::unsetenv("RUVO_AUDIO_SETUP_PROGRAM");
    // Three cases in turn: variable unset (the default names are searched), naming a missing
    // program, and set but empty (the message lists no names).
    WinMac_ns::launchAudioMidiPref();
    ::setenv("RUVO_AUDIO_SETUP_PROGRAM", "no-such-mixer", 1);
    WinMac_ns::launchAudioMidiPref();
    ::setenv("RUVO_AUDIO_SETUP_PROGRAM", "", 1);
    WinMac_ns::launchAudioMidiPref();
    ::unsetenv("RUVO_AUDIO_SETUP_PROGRAM");
    ::setenv("PATH", savedPath.c_str(), 1);
    const char* const said = "No program for the sound settings could be started.";
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0].title, "Sound Settings");
    EXPECT_EQ(ui.messages[0].text.toStdString(),
              std::string(said) + " Looked for: pavucontrol, pavucontrol-qt, qasmixer.");
    EXPECT_EQ(ui.messages[1].text.toStdString(), std::string(said) + " Looked for: no-such-mixer.");
    EXPECT_EQ(ui.messages[2].text.toStdString(), said);
}

TEST(PlatformServices, UrlEncode)
{
    // Letters and digits stay as they are; a space becomes %20, and each UTF-8 byte is encoded
    // separately in uppercase hex.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"English", "English"},
        {"Brazilian Portuguese", "Brazilian%20Portuguese"},
        {"Fran\xC3\xA7" "ais", "Fran%C3%A7ais"},
        {"\xC3\xA9", "%C3%A9"},
        {"ruvo1", "ruvo1"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(WinMac_ns::urlEncode(text), encoded) << text;
}

TEST(PlatformServices, MillisecondClock)
{
    EXPECT_EQ(WinMac_ns::getTimeResolution(), 1);
    const std::int64_t first = WinMac_ns::getTime();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 120000) << "counted from program load";
    // 10000 consecutive reads must never go backwards.
    std::int64_t last = first;
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t now = WinMac_ns::getTime();
        ASSERT_GE(now, last);
        last = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t later = WinMac_ns::getTime();
    // Allows 29 rather than 30 to absorb millisecond rounding of the two readings.
    EXPECT_GE(later - last, 29);
    EXPECT_LT(later - last, 2000);
}

TEST(PlatformServices, ThreadsAndHooks)
{
    try {
        WinMac_ns::suspendThread(nullptr);
        FAIL() << "suspendThread returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Thread suspending is not supported!");
    }
    // resumeThread with nullptr must return without throwing.
    WinMac_ns::resumeThread(nullptr);

    // static lets the capture-free lambda reach the counter; it is reset because a static survives
    // across runs.
    static int calls;
    calls = 0;
    init::initializeAudioDevices = [] { ++calls; };
    init::onStart();
    // A null hook must be skipped by onStart, so calls stays at 1.
    init::initializeAudioDevices = nullptr;
    init::onStart();
    init::onShutdown();
    EXPECT_EQ(calls, 1);
}
