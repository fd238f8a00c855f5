// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by replacement: the target changes only when the whole write
// succeeded.
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "tests/support/test_util.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <gtest/gtest.h>

using ruvo::test::readText;
using ruvo::test::scratchDir;
using ruvo::test::writeFile;

namespace {

size_t entries(const std::string& dir)
{
    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    return names.size();
}

// Runs `write` with the file size limited to 4096 bytes, so that a larger
// write fails half-way as on a full disk.
template <typename F>
auto withSmallFileLimit(F write)
{
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    auto result = write();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

}  // namespace

TEST(ReplacingFile, CommitReplacesAndKeepsPermissions)
{
    const std::string dir = scratchDir("replace-commit");
    const std::string target = dir + "song.mid";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        hfile::TReplacingFile out(target);
        ASSERT_NE(out.file(), nullptr);
        std::fputs("new content", out.file());
        EXPECT_EQ(readText(target), "old") << "the target is untouched until commit";
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(readText(target), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), 1u) << "no temporary left";
}

TEST(ReplacingFile, AbandonedOrFailedWritesKeepTheTarget)
{
    const std::string dir = scratchDir("replace-fail");
    const std::string target = dir + "song.mid";
    writeFile(target, "old");
    {
        hfile::TReplacingFile out(target);
        std::fputs("half", out.file());
    }  // destroyed without commit: a cancelled write
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(entries(dir), 1u);

    hfile::TReplacingFile nowhere(dir + "missing-folder/x.mid");
    EXPECT_EQ(nowhere.file(), nullptr);
    EXPECT_FALSE(nowhere.commit());
}

TEST(MemoryBufferSave, FailedSaveKeepsTheFileThatWasThere)
{
    const std::string dir = scratchDir("membuf-save");
    const std::string target = dir + "song.mid";
    Stream::TMemoryBuffer small;
    const char bytes[] = "MThd";
    small.bytes().assign(bytes, bytes + 4);
    ASSERT_TRUE(small.saveToFile(target));
    EXPECT_EQ(readText(target), "MThd");

    Stream::TMemoryBuffer big;
    big.bytes().assign(100000, 'x');
    EXPECT_FALSE(withSmallFileLimit([&] { return big.saveToFile(target); }));
    EXPECT_EQ(readText(target), "MThd");
    EXPECT_EQ(entries(dir), 1u);
}

namespace {

// The number of a process that has ended (a child that exited and was
// reaped).
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

// A save killed half-way leaves its sibling; the next save into that folder
// removes the siblings of processes that have ended, and only those.
TEST(ReplacingFile, LeftoversOfEndedProcessesGoWithTheNextSave)
{
    // A folder this process has not saved into yet (it looks once per
    // folder), also when the test runs again.
    static int run = 0;
    const std::string dir = scratchDir("replace-leftovers-" + std::to_string(++run));
    const std::string ended = dir + "song.mid.tmp-" + std::to_string(endedProcess()) + "-3";
    const std::string running = dir + "song.mid.tmp-1-4";  // process 1 runs
    const std::string mine = dir + "other.mid.tmp-" + std::to_string(::getpid()) + "-999";
    const std::string userFile = dir + "notes.tmp-old";
    for (const std::string& path : {ended, running, mine, userFile})
        writeFile(path, "half");
    hfile::TReplacingFile out(dir + "new.mid");
    ASSERT_NE(out.file(), nullptr);
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(hfile::exists(ended));
    for (const std::string& path : {running, mine, userFile})
        EXPECT_TRUE(hfile::exists(path)) << path;
}

// Target names up to a file name's 255 bytes can be replaced: the sibling's
// name is cut to fit, on a character boundary.
TEST(ReplacingFile, LongestNamesAreReplaceable)
{
    const std::string dir = scratchDir("replace-long");
    std::string name;
    while (name.size() + 2 <= 251)
        name += "\xc3\xa4";  // "ä", two bytes
    name += ".mid";
    ASSERT_LE(name.size(), 255u);
    const std::string target = dir + name;
    writeFile(target, "old");
    hfile::TReplacingFile out(target);
    ASSERT_NE(out.file(), nullptr) << out.error();
    EXPECT_LE(out.temporaryPath().getFullName().str().size(), 255u);
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(readText(target), "new");
    EXPECT_EQ(entries(dir), 1u);
}

// A read-only file is refused, not replaced, and says why; a failed write
// keeps the system's reason.
TEST(ReplacingFile, ReadOnlyTargetsAreRefusedAndFailuresKeepTheirReason)
{
    const std::string dir = scratchDir("replace-readonly");
    const std::string target = dir + "song.mid";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0444);
    {
        hfile::TReplacingFile out(target);
        EXPECT_EQ(out.file(), nullptr);
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), "The file is read-only.");
    }
    Stream::TMemoryBuffer small;
    small.bytes().assign(10, 'x');
    std::string reason;
    EXPECT_FALSE(small.saveToFile(target, &reason));
    EXPECT_EQ(reason, "The file is read-only.");
    EXPECT_EQ(hfile::saveFailureText(target, reason), "Cannot save " + target + ": The file is read-only.");
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(hfile::moveReplacing(dir + "nothing.wav", target), "The file is read-only.");
    ::chmod(target.c_str(), 0644);

    Stream::TMemoryBuffer big;
    big.bytes().assign(100000, 'x');
    EXPECT_FALSE(withSmallFileLimit([&] { return big.saveToFile(target, &reason); }));
    EXPECT_EQ(reason, std::strerror(EFBIG));
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(entries(dir), 1u);

    hfile::TReplacingFile nowhere(dir + "missing-folder/x.mid");
    EXPECT_EQ(nowhere.error(), std::strerror(ENOENT));
}

// A recording handed over to a name: moved, replacing what was there, and
// gone from where it was.
TEST(ReplacingFile, MoveReplacesTheTargetAndLeavesNoSource)
{
    const std::string dir = scratchDir("replace-move");
    writeFile(dir + "take.wav", "audio");
    writeFile(dir + "saved.wav", "old");
    EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", dir + "saved.wav"), "");
    EXPECT_EQ(readText(dir + "saved.wav"), "audio");
    EXPECT_FALSE(hfile::exists(dir + "take.wav"));
    EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", dir + "again.wav"), std::strerror(ENOENT));
}
