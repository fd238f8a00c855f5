// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/hfilename.h"

#include <gtest/gtest.h>

#include <QString>

#include "tests/support/test_util.h"

namespace {

// One row per path, giving the expected result of each split accessor.
struct SplitCase {
    const char* path;
    const char* fullName;
    const char* extension;
    const char* withoutExtension;
    const char* namePart;
    const char* directory;
};

}  // namespace

// The extension is what follows the last dot. A trailing dot gives an empty extension but is still
// removed ("a/b." gives "a/b"). The directory keeps its ending separator, and a backslash counts
// as a separator. A dot in a folder name ("a.b/c") is not an extension.
TEST(Paths, SplittingTable)
{
    const SplitCase cases[] = {
        {"/tmp/x.tar.gz", "x.tar.gz", "gz", "/tmp/x.tar", "x.tar", "/tmp/"},
        {"README", "README", "", "README", "README", ""},
        {"a/b.", "b.", "", "a/b", "b", "a/"},
        {"C:\\music\\song.wav", "song.wav", "wav", "C:\\music\\song", "song", "C:\\music\\"},
        // A path ending in a separator is its own full name.
        {"dir.x/", "dir.x/", "x/", "dir", "dir", "dir.x/"},
        {"music/", "music/", "", "music/", "music/", "music/"},
        {"a.b/c", "c", "", "a.b/c", "c", "a.b/"},
        {"/", "/", "", "/", "/", "/"},
        {"", "", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        const hfilename p(c.path);
        EXPECT_EQ(p.getFullName().str(), c.fullName);
        EXPECT_EQ(p.getExtension().str(), c.extension);
        EXPECT_EQ(p.removeExtension().str(), c.withoutExtension);
        EXPECT_EQ(p.getNamePart().str(), c.namePart);
        EXPECT_EQ(p.getDirectory().str(), c.directory);
        // Each accessor returns a new value, so the path it was split from stays as given.
        EXPECT_EQ(p.str(), c.path) << "splitting must not change the path";
    }
}

TEST(Paths, ChangeExtension)
{
    EXPECT_EQ(hfilename("README").changeExtension("txt").str(), "README.txt");
    EXPECT_EQ(hfilename("/a/song.wav").changeExtension("mid").str(), "/a/song.mid");
    // Only the last extension is replaced: "x.tar.gz" becomes "x.tar.zip".
    EXPECT_EQ(hfilename("/a/x.tar.gz").changeExtension("zip").str(), "/a/x.tar.zip");
    // The dot in a folder name is not an extension.
    EXPECT_EQ(hfilename("a.b/c").changeExtension("wav").str(), "a.b/c.wav");
}

// The ending separator is removed only once ("a//" gives "a/"), and a lone separator is kept. The
// ensured ending is always '/', and an ending backslash is replaced by it ("C:\music\" gives
// "C:\music/"). A single starting separator is removed unless it is the whole path.
TEST(Paths, SeparatorTrimming)
{
    struct Case {
        const char* path;
        const char* withoutEnding;
        const char* withEnding;
        const char* withoutStarting;
    };
    const Case cases[] = {
        {"/", "/", "/", "/"},
        {"\\", "\\", "/", "\\"},
        {"", "", "", ""},
        {"a//", "a/", "a//", "a//"},
        {"/a/b", "/a/b", "/a/b/", "a/b"},
        {"C:\\music\\", "C:\\music", "C:\\music/", "C:\\music\\"},
        {"\\x", "\\x", "\\x/", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const hfilename p(c.path);
        EXPECT_EQ(p.removeEndingPathSeparator().str(), c.withoutEnding);
        EXPECT_EQ(p.ensureEndingPathSeparator().str(), c.withEnding);
        EXPECT_EQ(p.removeStartingPathSeparator().str(), c.withoutStarting);
    }
}

TEST(Paths, Joins)
{
    // A dot is always put between name and extension, even when the extension is empty.
    EXPECT_EQ(hfilename::fromNameAndExtension("take", "").str(), "take.");
    EXPECT_EQ(hfilename::fromNameAndExtension("Record1", "wav").str(), "Record1.wav");

    EXPECT_EQ(hfilename::fromDirAndName("", "f.wav").str(), "f.wav");
    EXPECT_EQ(hfilename::fromDirAndName("/a", "f.wav").str(), "/a/f.wav");
    // A slash is added only after a non-empty directory, and the name's own starting slash is
    // kept, giving the doubled "//".
    EXPECT_EQ(hfilename::fromDirAndName("/a/", "/b").str(), "/a//b");
    EXPECT_EQ(hfilename::fromDirAndName("C:\\m\\", "f").str(), "C:\\m/f");

    // A subdirectory loses its starting separator and always gets an ending one, so joining an
    // empty subdirectory gives the directory itself.
    EXPECT_EQ(hfilename::fromDirAndSubDir("/a/", "/b").str(), "/a/b/");
    EXPECT_EQ(hfilename::fromDirAndSubDir("/a/", "").str(), "/a/");
    EXPECT_EQ(hfilename::fromDirAndSubDir("/a", "b/c").str(), "/a/b/c/");
    EXPECT_EQ(hfilename::fromDirAndSubDir("/p", "/Sonarel/X").str(), "/p/Sonarel/X/");
}

TEST(Paths, IsEqualTo)
{
    // Paths compare equal only when they differ by at most one ending separator. Letter case and
    // the kind of separator both count.
    EXPECT_TRUE(hfilename("/a/b/").isEqualTo("/a/b"));
    EXPECT_TRUE(hfilename("/a/b").isEqualTo("/a/b/"));
    EXPECT_FALSE(hfilename("/a/b//").isEqualTo("/a/b"));
    EXPECT_FALSE(hfilename("/A/b").isEqualTo("/a/b"));
    EXPECT_FALSE(hfilename("a\\b").isEqualTo("a/b"));
    EXPECT_TRUE(hfilename("/").isEqualTo("/"));
}

TEST(Paths, ExpandAndCanonizeResolvesDotsAndKeepsMissingPaths)
{
    const std::string dir = ruvo::test::scratchDir("canon2");
    ruvo::test::writeFile(dir + "f.wav", "x");
    // scratchDir returns a directory ending in a separator, while the canonical form has none,
    // hence the "/f.wav" added to it.
    const std::string real = hfilename(dir).expandAndCanonize().str();
    EXPECT_EQ(hfilename(dir + "./f.wav").expandAndCanonize().str(), real + "/f.wav");
    EXPECT_EQ(hfilename(dir + "../canon2/f.wav").expandAndCanonize().str(), real + "/f.wav");
    const std::string missing = dir + "nothing/../here.wav";
    // A path through a missing folder comes back unchanged, "../" included.
    EXPECT_EQ(hfilename(missing).expandAndCanonize().str(), missing);
}

TEST(Paths, Utf8BoundaryRoundTrip)
{
    const std::string name = "/tmp/M\xC3\xBCller \xE2\x99\xAA.wav";  // Müller ♪
    const hfilename p(name);
    // The UTF-8 bytes round-trip through QString unchanged. The two-byte ü and three-byte ♪ are
    // kept whole in the name part.
    EXPECT_EQ(p.toQString(), QString::fromUtf8(name.c_str()));
    EXPECT_EQ(hfilename::fromQString(p.toQString()).str(), name);
    EXPECT_EQ(p.getNamePart().str(), "M\xC3\xBCller \xE2\x99\xAA");
    // Pure ASCII survives the local 8-bit conversion whatever the locale.
    EXPECT_EQ(hfilename("/tmp/a b.wav").toUnsafeAnsiString(), "/tmp/a b.wav");
}
