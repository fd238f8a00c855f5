// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filecopy.h"

#include "tests/support/test_util.h"

#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using ruvo::test::readText;
using ruvo::test::scratchDir;
using ruvo::test::writeFile;

// Gives a file a fixed mode and old times, so that a copy which only
// copied the data would differ.
void setOldMetadata(const std::string& path, mode_t mode, time_t seconds)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const timespec times[2] = {{seconds, 123000000}, {seconds + 10, 456000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void expectSameMetadata(const std::string& copy, const std::string& original)
{
    struct stat a, b;
    ASSERT_EQ(::stat(copy.c_str(), &a), 0) << copy;
    ASSERT_EQ(::stat(original.c_str(), &b), 0) << original;
    EXPECT_EQ(a.st_mode, b.st_mode) << copy;
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << copy;
    EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << copy;
    EXPECT_EQ(a.st_atim.tv_sec, b.st_atim.tv_sec) << copy;
}

}  // namespace

TEST(FileCopy, CopiesDataModeTimesAndAttributesAndReplacesWhole)
{
    const std::string dir = scratchDir("filecopy-file");
    const std::string source = dir + "source.wav";
    const std::string destination = dir + "copy.wav";
    writeFile(source, std::string("RIFF\0data", 9));
    // The file system of the test folder may not keep user attributes.
    const bool xattrs = ::setxattr(source.c_str(), "user.ruvo", "x1", 2, 0) == 0;
    setOldMetadata(source, 0640, 1000000000);
    writeFile(destination, "an older and much longer destination file");

    ASSERT_TRUE(pal::copyFile(destination, source));
    EXPECT_EQ(readText(destination), std::string("RIFF\0data", 9));
    expectSameMetadata(destination, source);
    if (xattrs) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(destination.c_str(), "user.ruvo", value, sizeof value), 2);
        EXPECT_EQ(std::string(value), "x1");
    }

    // A destination that is a link is replaced by the copy, and the link's
    // target is not written through.
    const std::string victim = dir + "victim.txt";
    writeFile(victim, "keep me");
    const std::string link = dir + "link.wav";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_TRUE(pal::copyFile(link, source));
    EXPECT_EQ(readText(victim), "keep me");
    struct stat info;
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(FileCopy, FailuresLeaveTheDestinationAndNoDebris)
{
    const std::string dir = scratchDir("filecopy-fail");
    writeFile(dir + "dest.txt", "unchanged");
    EXPECT_FALSE(pal::copyFile(dir + "dest.txt", dir + "missing.txt"));
    EXPECT_FALSE(pal::copyFile(dir + "dest.txt", dir)) << "a folder is not a file";
    EXPECT_FALSE(pal::copyFile(dir + "no-such-folder/dest.txt", dir + "dest.txt"));
    EXPECT_FALSE(pal::copyFile("", dir + "dest.txt"));
    EXPECT_EQ(readText(dir + "dest.txt"), "unchanged");
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a failed copy left a file behind";
}

TEST(FileCopy, TreeIntoAFolderReplacesSameNamesAndAddsTheRest)
{
    const std::string dir = scratchDir("filecopy-tree");
    const std::string source = dir + "Resources/Presets/";
    std::filesystem::create_directories(source + "Drums/Kits");
    writeFile(source + "Default.xml", "new default");
    writeFile(source + "Piano.xml", "piano");
    writeFile(source + "Drums/Kits/Rock.xml", "rock");
    ASSERT_EQ(::symlink("Piano.xml", (source + "Alias.xml").c_str()), 0);
    setOldMetadata(source + "Piano.xml", 0604, 1100000000);
    setOldMetadata(source + "Drums/Kits/Rock.xml", 0600, 1200000000);
    // A folder accessed before it changed: listing it for the copy moves its
    // access time (relatime), which the copy then has too.
    setOldMetadata(source + "Drums/Kits", 0750, 1300000000);

    // The user's folder already holds some presets of the same names.
    const std::string destination = dir + "config/Presets/";
    std::filesystem::create_directories(destination + "Drums");
    writeFile(destination + "Default.xml", "user's old default");
    writeFile(destination + "Mine.xml", "user's own");
    writeFile(destination + "Drums/Old.xml", "user's drums");

    // Destination first, source second; trailing separators as the folder
    // lookups give them.
    ASSERT_TRUE(pal::copyTree(destination, source));
    EXPECT_EQ(readText(destination + "Default.xml"), "new default");
    EXPECT_EQ(readText(destination + "Piano.xml"), "piano");
    EXPECT_EQ(readText(destination + "Drums/Kits/Rock.xml"), "rock");
    EXPECT_EQ(readText(destination + "Mine.xml"), "user's own");
    EXPECT_EQ(readText(destination + "Drums/Old.xml"), "user's drums");
    expectSameMetadata(destination + "Piano.xml", source + "Piano.xml");
    expectSameMetadata(destination + "Drums/Kits/Rock.xml", source + "Drums/Kits/Rock.xml");
    expectSameMetadata(destination + "Drums/Kits", source + "Drums/Kits");
    char target[64] = {};
    EXPECT_EQ(::readlink((destination + "Alias.xml").c_str(), target, sizeof target - 1), 9);
    EXPECT_STREQ(target, "Piano.xml");

    // Into a folder that does not exist yet (the seeding case), and from a
    // folder that does not exist.
    ASSERT_TRUE(pal::copyTree(dir + "fresh", source));
    EXPECT_EQ(readText(dir + "fresh/Drums/Kits/Rock.xml"), "rock");
    EXPECT_FALSE(pal::copyTree(dir + "other", dir + "missing"));
    EXPECT_FALSE(std::filesystem::exists(dir + "other"));
}
