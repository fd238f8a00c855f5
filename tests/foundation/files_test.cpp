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
    const std::string dir = scratchDir("tempnames");
    hfile::setTempDir(dir);
    EXPECT_EQ(hfile::getTempDir().str(), dir);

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

// Only names getTemporary handed out count as the program's temporary files,
// however the folder is spelled; a look-alike name the program never gave is
// not one.
TEST(Files, ProgramTemporariesAreTheNamesHandedOut)
{
    const std::string dir = scratchDir("handedout");
    hfile::setTempDir(dir);
    const hfilename given = hfile::getTemporary("Record", "wav");
    EXPECT_TRUE(hfile::isProgramTemporary(given));
    ASSERT_TRUE(hfile::makePath(dir + "sub"));
    EXPECT_TRUE(hfile::isProgramTemporary(dir + "sub/../" + given.getFullName().str()));
    const std::string link = scratchDir("handedout-link");
    ::rmdir(link.substr(0, link.size() - 1).c_str());
    ASSERT_EQ(::symlink(dir.c_str(), link.substr(0, link.size() - 1).c_str()), 0);
    EXPECT_TRUE(hfile::isProgramTemporary(link + given.getFullName().str()));

    const int n = counterOf(given, "Record");
    EXPECT_FALSE(hfile::isProgramTemporary(dir + "Record" + std::to_string(n + 1000) + ".wav"));
    EXPECT_FALSE(hfile::isProgramTemporary(dir + "Record.wav"));
    EXPECT_FALSE(hfile::isProgramTemporary(""));
    EXPECT_FALSE(hfile::isProgramTemporary(given.getFullName()));
}

TEST(Files, TemporaryNameSkipsDanglingLinks)
{
    const std::string dir = scratchDir("templinks");
    hfile::setTempDir(dir);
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
    EXPECT_EQ(name.getDirectory().str(), cwd);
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
    const std::string dir = scratchDir("createtemp");
    hfile::setTempDir(dir);
    const hfilename a = hfile::createTemporary("Record", "wav");
    const hfilename b = hfile::createTemporary("Record", "wav");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(hfile::exists(a));
    EXPECT_TRUE(hfile::exists(b));
    EXPECT_EQ(a.getDirectory().str(), dir);

    hfile::setTempDir(dir + "missing/");
    EXPECT_TRUE(hfile::createTemporary("Record", "wav").empty());
}

TEST(Files, RemoveTempFilesDeletesOnlyProgramNames)
{
    const std::string dir = scratchDir("cleanup");
    hfile::setTempDir(dir);
    const char* const names[] = {
        "Record1.wav", "Record12.wav", "Recording.wav", "record3.wav", "Record4.WAV",
        "MyRecord5.wav", "Record.wav", "Record6x.wav", "Record7.mid", "w_song3.wav",
        "w_.wav", "w_7.wav", "song.wav",
    };
    for (const char* n : names)
        writeFile(dir + n, "x");
    ASSERT_TRUE(hfile::makePath(dir + "sub"));
    writeFile(dir + "sub/Record8.wav", "x");

    hfile::removeTempFiles("Record", "wav");
    EXPECT_EQ(listNames(dir), (std::set<std::string>{
                                  "Recording.wav", "record3.wav", "Record4.WAV", "MyRecord5.wav",
                                  "Record.wav", "Record6x.wav", "Record7.mid", "w_song3.wav",
                                  "w_.wav", "w_7.wav", "song.wav"}));
    EXPECT_TRUE(hfile::exists(dir + "sub/Record8.wav"));

    // Expanded audio carries the source's name between prefix and counter.
    hfile::removeTempFiles("w_", "wav", hfile::TempNameForm::PrefixNameAndCounter);
    EXPECT_EQ(listNames(dir), (std::set<std::string>{
                                  "Recording.wav", "record3.wav", "Record4.WAV", "MyRecord5.wav",
                                  "Record.wav", "Record6x.wav", "Record7.mid", "w_.wav", "song.wav"}));
}

TEST(Files, RemoveTempFilesCleansWhatGetTemporaryMade)
{
    const std::string dir = scratchDir("roundtrip");
    hfile::setTempDir(dir);
    writeFile(dir + "Recording.wav", "mine");
    std::vector<hfilename> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(hfile::createTemporary("Record", "wav"));
        made.push_back(hfile::createTemporary("w_Recording", "wav"));
    }
    hfile::removeTempFiles("w_", "wav", hfile::TempNameForm::PrefixNameAndCounter);
    hfile::removeTempFiles("Record", "wav");
    for (const hfilename& m : made)
        EXPECT_FALSE(hfile::exists(m)) << m.str();
    EXPECT_EQ(listNames(dir), (std::set<std::string>{"Recording.wav"}));
}
