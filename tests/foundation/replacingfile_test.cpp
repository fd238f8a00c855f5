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
