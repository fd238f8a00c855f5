// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/hfile.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <gtest/gtest.h>

#include "tests/support/test_util.h"

using ruvo::test::readFile;
using ruvo::test::scratchDir;
using ruvo::test::writeFile;

namespace {

std::set<std::string> listNames(const std::string& dir)
{
    std::vector<hfilename> names;
    EXPECT_TRUE(hfile::getFileListInDir(dir, names));
    std::set<std::string> result;
    for (const hfilename& n : names)
        result.insert(n.str());
    return result;
}

// The counter in a name made by getTemporary ("…/Record12.wav" -> 12).
int counterOf(const hfilename& path, const std::string& prefix)
{
    return std::stoi(path.getNamePart().str().substr(prefix.size()));
}

}  // namespace

TEST(Files, ExistsSizeRemove)
{
    const std::string dir = scratchDir("basic");
    writeFile(dir + "a.bin", std::string(1234, 'x'));

    EXPECT_TRUE(hfile::exists(dir + "a.bin"));
    EXPECT_FALSE(hfile::exists(dir + "b.bin"));
    EXPECT_FALSE(hfile::exists(""));

    EXPECT_EQ(hfile::getSize(dir + "a.bin"), 1234);
    EXPECT_EQ(hfile::getSize(dir + "b.bin"), 0);
    EXPECT_EQ(hfile::getSize(""), -1);

    EXPECT_TRUE(hfile::remove(dir + "a.bin"));
    EXPECT_FALSE(hfile::exists(dir + "a.bin"));
    EXPECT_FALSE(hfile::remove(dir + "a.bin"));
}

// What was written under a name and is not wanted goes: the regular file
// the name found (through a link, the file it names, the link staying), as
// long as it is still that file; a file put under the name since, a pipe,
// a device, a dangling link stay.
TEST(Files, RemovingAWrittenFileRemovesThatFileOnly)
{
    const std::string dir = scratchDir("remove-written");
    const auto kind = [](const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & S_IFMT) : 0;
    };

    writeFile(dir + "take.wav", "audio");
    const hfile::TFileIdentity take = hfile::identifyFile(dir + "take.wav");
    EXPECT_TRUE(take.regular);
    EXPECT_TRUE(hfile::removeWrittenFile(dir + "take.wav", take));
    EXPECT_EQ(kind(dir + "take.wav"), 0);

    writeFile(dir + "real.wav", "audio");
    ASSERT_EQ(::symlink("real.wav", (dir + "link.wav").c_str()), 0);
    const hfile::TFileIdentity linked = hfile::identifyFile(dir + "link.wav");
    EXPECT_TRUE(hfile::removeWrittenFile(dir + "link.wav", linked));
    EXPECT_EQ(kind(dir + "real.wav"), 0);
    EXPECT_EQ(kind(dir + "link.wav"), S_IFLNK) << "the link stays";
    EXPECT_FALSE(hfile::removeWrittenFile(dir + "link.wav", linked)) << "dangling now";
    EXPECT_EQ(kind(dir + "link.wav"), S_IFLNK);

    // Another file under the name since it was written.
    writeFile(dir + "moved.wav", "audio");
    const hfile::TFileIdentity moved = hfile::identifyFile(dir + "moved.wav");
    writeFile(dir + "other.wav", "the user's");
    ASSERT_EQ(::rename((dir + "other.wav").c_str(), (dir + "moved.wav").c_str()), 0);
    EXPECT_FALSE(hfile::removeWrittenFile(dir + "moved.wav", moved));
    EXPECT_EQ(ruvo::test::readText(dir + "moved.wav"), "the user's");

    ASSERT_EQ(::mkfifo((dir + "pipe.wav").c_str(), 0600), 0);
    const hfile::TFileIdentity pipe = hfile::identifyFile(dir + "pipe.wav");
    EXPECT_FALSE(pipe.regular);
    EXPECT_FALSE(hfile::removeWrittenFile(dir + "pipe.wav", pipe));
    EXPECT_EQ(kind(dir + "pipe.wav"), S_IFIFO);
}

TEST(Files, FoldersAndUtf8Names)
{
    const std::string dir = scratchDir("folders");
    const std::string deep = dir + "M\xC3\xBCller/x/y";
    EXPECT_FALSE(hfile::dirExists(deep));
    EXPECT_TRUE(hfile::makePath(deep));
    EXPECT_TRUE(hfile::dirExists(deep));
    EXPECT_TRUE(hfile::makePath(deep)) << "an existing folder is success";

    // The C calls and the toolkit calls must agree on the UTF-8 bytes.
    FILE* f = hfile::fopen(deep + "/\xE2\x99\xAA.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    hfile::fclose(f);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(hfile::exists(deep + "/\xE2\x99\xAA.txt"));
    EXPECT_EQ(hfile::getSize(deep + "/\xE2\x99\xAA.txt"), 3);

    FILE* none = nullptr;
    hfile::fclose(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(hfile::fopen(dir + "missing/x", "rb"), nullptr);
}

TEST(Files, MakePathRelativeIsBelowCurrentFolder)
{
    const std::string dir = scratchDir("relative");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
    EXPECT_TRUE(hfile::makePath("p/q"));
    EXPECT_EQ(hfile::getCurrentDirectory().str().back(), '/');
    QDir::setCurrent(previous);
    EXPECT_TRUE(hfile::dirExists(dir + "p/q"));
}

TEST(Files, StreamOpenModes)
{
    const std::string dir = scratchDir("streams");
    const std::string path = dir + "s.bin";
    {
        std::fstream s;
        hfile::open(s, path, std::ios::out | std::ios::binary);
        ASSERT_TRUE(s.good());
        s << "hello";
    }
    {
        std::fstream s;
        hfile::open(s, path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
        ASSERT_TRUE(s.good());
        EXPECT_EQ(s.tellp(), 5) << "ate positions at the end";
        s << "!";
    }
    EXPECT_EQ(hfile::getSize(path), 6);
    {
        // A second open on an open buffer fails and keeps the first file.
        std::fstream s;
        hfile::open(s, path, std::ios::in | std::ios::binary);
        ASSERT_TRUE(s.good());
        hfile::open(s, dir + "other.bin", std::ios::out);
        EXPECT_TRUE(s.fail());
    }
    {
        // trunc without out is not a valid combination.
        std::fstream s;
        hfile::open(s, path, std::ios::in | std::ios::trunc);
        EXPECT_TRUE(s.fail());
        EXPECT_EQ(hfile::getSize(path), 6);
    }
    {
        // A failed open leaves failbit; a following successful open clears it.
        std::fstream s;
        hfile::open(s, dir + "missing/x.bin", std::ios::in);
        EXPECT_TRUE(s.fail());
        hfile::open(s, path, std::ios::in | std::ios::binary);
        EXPECT_TRUE(s.good());
        std::string text;
        s >> text;
        EXPECT_EQ(text, "hello!");
    }
}

TEST(Files, FolderListing)
{
    const std::string dir = scratchDir("listing");
    writeFile(dir + "b.wav", "1");
    writeFile(dir + "a.txt", "1");
    writeFile(dir + ".hidden", "1");
    ASSERT_TRUE(hfile::makePath(dir + "sub"));
    writeFile(dir + "sub/inner.wav", "1");

    EXPECT_EQ(listNames(dir), (std::set<std::string>{"a.txt", "b.wav"}));

    // In name order, letter case ignored.
    writeFile(dir + "C.mid", "1");
    writeFile(dir + "B.txt", "1");
    std::vector<hfilename> ordered;
    hfile::getFileListInDir(dir, ordered);
    std::vector<std::string> texts;
    for (const hfilename& n : ordered)
        texts.push_back(n.str());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "a.txt");
    EXPECT_EQ(texts[3], "C.mid");
    EXPECT_TRUE(std::set<std::string>({texts[1], texts[2]}) == std::set<std::string>({"b.wav", "B.txt"}));

    std::vector<hfilename> names{hfilename("stale")};
    EXPECT_TRUE(hfile::getFileListInDir(dir + "missing", names));
    EXPECT_TRUE(names.empty()) << "the output list is emptied first";
}

TEST(Files, TemporaryNamesFollowTheCounter)
{
    const std::string base = scratchDir("tempnames");
    hfile::setTempDir(base);
    EXPECT_EQ(hfile::getTempDir().str(), base);
    // The names lie in this process's own folder inside the temporary one.
    const std::string dir = hfile::getProcessTempDir().str();
    EXPECT_EQ(dir.compare(0, base.size(), base), 0);
    EXPECT_EQ(dir.substr(base.size(), 5), "ruvo-");
    EXPECT_EQ(hfile::getProcessTempDir().str(), dir) << "one folder per temporary folder";
    EXPECT_TRUE(hfile::exists(dir + ".lock"));

    // Probe the counter's position (other tests in this process may have
    // used it), then occupy the next two numbers.
    const int n = counterOf(hfile::getTemporary("Record", "wav"), "Record");
    writeFile(dir + "Record" + std::to_string(n + 1) + ".wav", "x");
    writeFile(dir + "Record" + std::to_string(n + 2) + ".wav", "x");

    const hfilename rec = hfile::getTemporary("Record", "wav");
    EXPECT_EQ(rec.str(), dir + "Record" + std::to_string(n + 3) + ".wav");
    EXPECT_FALSE(hfile::exists(rec)) << "getTemporary only names the file";

    // The counter is shared by every prefix and never goes back.
    const hfilename expanded = hfile::getTemporary("w_song", "wav");
    EXPECT_EQ(expanded.str(), dir + "w_song" + std::to_string(n + 4) + ".wav");
    EXPECT_NE(hfile::getTemporary("Record", "wav"), hfile::getTemporary("Record", "wav"));
}

// The process folder is checked at every use: one that was removed and made
// again under its name (by someone else, open to all) is not taken for ours;
// a new folder of our own is made instead.
TEST(Files, AProcessFolderMadeAgainBySomeoneElseIsNotUsed)
{
    hfile::setTempDir(scratchDir("remade"));
    const std::string first = hfile::getProcessTempDir().str();
    ASSERT_EQ(::unlink((first + ".lock").c_str()), 0);
    ASSERT_EQ(::rmdir(first.c_str()), 0);
    ASSERT_EQ(::mkdir(first.c_str(), 0700), 0);
    ::chmod(first.c_str(), 0777);
    writeFile(first + ".lock", "");
    const std::string second = hfile::getProcessTempDir().str();
    EXPECT_NE(second, first);
    struct stat info {};
    ASSERT_EQ(::lstat(second.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(hfile::getTemporary("Record", "wav").getDirectory().str(), second);
    EXPECT_EQ(hfile::getProcessTempDir().str(), second) << "and that one is kept";
}

// Only names getTemporary handed out count as the program's temporary files,
// however the folder is spelled; a look-alike name the program never gave is
// not one.
TEST(Files, ProgramTemporariesAreTheNamesHandedOut)
{
    hfile::setTempDir(scratchDir("handedout"));
    const std::string dir = hfile::getProcessTempDir().str();
    const hfilename given = hfile::getTemporary("Record", "wav");
    EXPECT_TRUE(hfile::isProgramTemporary(given));
    ASSERT_TRUE(hfile::makePath(dir + "sub"));
    EXPECT_TRUE(hfile::isProgramTemporary(dir + "sub/../" + given.getFullName().str()));
    const std::string link = scratchDir("handedout-link");
    ::rmdir(link.substr(0, link.size() - 1).c_str());
    ASSERT_EQ(::symlink(dir.c_str(), link.substr(0, link.size() - 1).c_str()), 0);
    ::unlink((dir + "sub").c_str());
    EXPECT_TRUE(hfile::isProgramTemporary(link + given.getFullName().str()));

    const int n = counterOf(given, "Record");
    EXPECT_FALSE(hfile::isProgramTemporary(dir + "Record" + std::to_string(n + 1000) + ".wav"));
    EXPECT_FALSE(hfile::isProgramTemporary(dir + "Record.wav"));
    EXPECT_FALSE(hfile::isProgramTemporary(""));
    EXPECT_FALSE(hfile::isProgramTemporary(given.getFullName()));
}

TEST(Files, TemporaryNameSkipsDanglingLinks)
{
    hfile::setTempDir(scratchDir("templinks"));
    const std::string dir = hfile::getProcessTempDir().str();
    const int n = counterOf(hfile::getTemporary("Record", "wav"), "Record");
    const std::string planted = dir + "Record" + std::to_string(n + 1) + ".wav";
    ASSERT_EQ(::symlink((dir + "victim").c_str(), planted.c_str()), 0);
    EXPECT_EQ(hfile::getTemporary("Record", "wav").str(), dir + "Record" + std::to_string(n + 2) + ".wav");
}

TEST(Files, FirstTemporaryUseFixesTheCurrentFolder)
{
    // Run in a fresh process (ctest runs each test alone), the temporary
    // folder is still empty here.
    if (!hfile::getTempDir().empty())
        GTEST_SKIP() << "the temporary folder was set by an earlier test in this process";
    const std::string dir = scratchDir("cwd");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
    const hfilename name = hfile::getTemporary("Record", "wav");
    QDir::setCurrent(previous);

    const std::string cwd = hfilename(dir).expandAndCanonize().str() + "/";
    EXPECT_EQ(hfile::getTempDir().str(), cwd);
    EXPECT_EQ(name.getDirectory().str().compare(0, cwd.size(), cwd), 0);
    hfile::setTempDir(dir);
    EXPECT_EQ(hfile::getTempDir().str(), dir) << "setTempDir replaces it";
}

TEST(Files, ExclusiveCreation)
{
    const std::string dir = scratchDir("exclusive");
    const std::string path = dir + "new.wav";

    FILE* f = hfile::fopenExclusive(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("data", f);
    hfile::fclose(f);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "temporary audio is private";

    // An existing file is never reused, and its content stays.
    EXPECT_EQ(hfile::fopenExclusive(path, "wb"), nullptr);
    EXPECT_FALSE(hfile::createExclusive(path));
    EXPECT_EQ(readFile(path).size(), 4u);

    // A link planted under the name is not followed, not even a dangling one.
    const std::string target = dir + "target";
    const std::string link = dir + "link.wav";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(hfile::fopenExclusive(link, "wb"), nullptr);
    EXPECT_FALSE(hfile::createExclusive(link));
    EXPECT_FALSE(hfile::exists(target));

    EXPECT_TRUE(hfile::createExclusive(dir + "claimed.wav"));
    EXPECT_EQ(hfile::getSize(dir + "claimed.wav"), 0);
}

TEST(Files, CreateTemporaryClaimsAFreshName)
{
    hfile::setTempDir(scratchDir("createtemp"));
    const std::string dir = hfile::getProcessTempDir().str();
    const hfilename a = hfile::createTemporary("Record", "wav");
    const hfilename b = hfile::createTemporary("Record", "wav");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(hfile::exists(a));
    EXPECT_TRUE(hfile::exists(b));
    EXPECT_EQ(a.getDirectory().str(), dir);

    hfile::setTempDir(scratchDir("createtemp") + "missing/");
    EXPECT_TRUE(hfile::createTemporary("Record", "wav").empty());
}

// The name part of a temporary name is cut in bytes, never inside a
// character; names of a file name's full length then still make names.
TEST(Files, TemporaryNamePartsAreBounded)
{
    const std::string threeByte = "\xE9\x9F\xB3";  // one character, three bytes
    struct Case { std::string name; std::size_t max; std::string expected; };
    const Case cases[] = {
        {"song", 160, "song"},
        {std::string(200, 'a'), 160, std::string(160, 'a')},
        {"ab" + threeByte, 4, "ab"},
        {"ab" + threeByte + threeByte, 7, "ab" + threeByte},
        {"ab" + threeByte + "c", 5, "ab" + threeByte},
        {"", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hfile::boundedNamePart(c.name, c.max), c.expected) << c.name.size() << " " << c.max;

    hfile::setTempDir(scratchDir("longnames"));
    std::string longest;
    while (longest.size() + threeByte.size() <= 251)
        longest += threeByte;
    for (const std::string& prefix : {std::string("w_"), std::string()}) {
        const std::string part = hfile::boundedNamePart(longest);
        EXPECT_LE(part.size(), 160u);
        EXPECT_EQ(part.size() % 3, 0u) << "whole characters only";
        const hfilename made = hfile::createTemporary(prefix + part + (prefix.empty() ? "sp" : ""), "wav");
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(hfile::exists(made));
    }
}
