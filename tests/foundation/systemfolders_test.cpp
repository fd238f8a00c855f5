// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/systemfolders.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>
#include <utime.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include "foundation/hfile.h"
#include "foundation/version.h"
#include "platform/folders.h"
#include "tests/support/test_util.h"

TEST(SystemFolders, BaseAndResourceFoldersFollowTheExecutable)
{
    // The build puts the tests in bin/ and the data in share/ruvo/ beside
    // bin/, as an installation does.
    const std::string exe = SystemFolders::AppFileName();
    // Every folder checked below is derived from this path, so it must agree with what the
    // platform reports.
    ASSERT_EQ(exe, pal::executablePath());
    const std::string exeDir = hfilename(exe).getDirectory().str();
    // The size is checked first so that substr cannot throw on a path shorter than "/bin/".
    ASSERT_GE(exeDir.size(), 5u);
    ASSERT_EQ(exeDir.substr(exeDir.size() - 5), "/bin/");
    // Cutting four characters drops "bin/" but keeps the slash before it. For example,
    // "/opt/x/bin/" becomes "/opt/x/share/ruvo/".
    const std::string data = exeDir.substr(0, exeDir.size() - 4) + "share/ruvo/";

    EXPECT_EQ(SystemFolders::getProgramBaseFolder(), data) << "keeps its trailing separator";
    // Each derived resource folder is the base folder plus its name, again ending with a
    // separator.
    EXPECT_EQ(SystemFolders::getProgramResourceFolder().str(), data + "Resources/");
    EXPECT_EQ(SystemFolders::getSpecificResourceSettingsFolder("Localizations").str(),
              data + "Resources/Localizations/");
    EXPECT_TRUE(hfile::dirExists(SystemFolders::getProgramResourceFolder()));
    // The help collection must already be installed under Help/ in the data folder, not created by
    // the lookup.
    EXPECT_TRUE(hfile::exists(hfilename(data + "Help/ruvo.qhc")));
}

TEST(SystemFolders, SettingsFolders)
{
    // Both the user settings folder and the preferences folder are expected to be XDG_CONFIG_HOME
    // exactly as given. The program folder appends Version::ProductFolder and a slash to it.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SystemFolders::getUserSettingsFolder().str(), config);
    EXPECT_EQ(getUserPreferencesFolder().str(), config);
    const std::string program = config + Version::ProductFolder + "/";
    EXPECT_EQ(SystemFolders::getProgramSettingsFolder().str(), program);
    EXPECT_EQ(SystemFolders::getSpecificSettingsFolder("Help").str(), program + "Help/");
    // A folder no other test makes.
    const hfilename lookedUp = SystemFolders::getSpecificSettingsFolder("Looked Up Only");
    EXPECT_EQ(lookedUp.str(), program + "Looked Up Only/");
    EXPECT_FALSE(hfile::dirExists(lookedUp)) << "looking a folder up does not create it";
}

TEST(SystemFolders, TempHomeAndSystemFolders)
{
    const hfilename temp = SystemFolders::getTempFolder();
    ASSERT_FALSE(temp.empty());
    // A prefix comparison over TMPDIR's length returns 0 only when the temp folder lies inside
    // TMPDIR.
    EXPECT_EQ(temp.str().compare(0, std::strlen(std::getenv("TMPDIR")), std::getenv("TMPDIR")), 0);
    struct stat info {};
    ASSERT_EQ(::stat(temp.c_str(), &info), 0);
    // Only the permission bits are compared: the owner gets everything, and group and others get
    // nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(SystemFolders::getDocumentsFolder().str(),
              hfilename(std::getenv("HOME")).removeEndingPathSeparator().str())
        << "the home folder itself, not a sub-folder";
    EXPECT_EQ(SystemFolders::getSystemFolder().str(), "/usr/share");
    // The code "cusr" is expected to resolve to the same string as the documents folder, which is
    // HOME without its trailing separator.
    EXPECT_EQ(nativeFindFolder("cusr"), SystemFolders::getDocumentsFolder().str());
}

TEST(SystemFolders, InstallationLocationIgnoresMissingFolders)
{
    const std::string dir = ruvo::test::scratchDir("install");
    SystemFolders::setInstallationLocation(dir);
    EXPECT_EQ(SystemFolders::getInstallationLocation().str(), dir);
    // Setting a folder that does not exist keeps the previous location instead of replacing it.
    SystemFolders::setInstallationLocation(dir + "missing");
    EXPECT_EQ(SystemFolders::getInstallationLocation().str(), dir);
}

TEST(SystemFolders, FontsFromTheResourceFolder)
{
    // -1 is the failure value: removing it fails, and a font file that is not there yields it.
    EXPECT_FALSE(Fonts::removeFont(-1));
    EXPECT_EQ(Fonts::installFont("no-such-font.ttf"), -1);

    // A real font file copied into the resource folder registers.
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
    std::string source;
    // When both candidates exist, the last one found wins, because the loop does not stop.
    for (const char* c : candidates)
        if (hfile::exists(c))
            source = c;
    if (source.empty())
        GTEST_SKIP() << "no TrueType font installed";
    // The process id in the name keeps test processes that run at once from overwriting each
    // other's copy in the shared resource folder.
    const std::string name = "test-font-" + std::to_string(::getpid()) + ".ttf";
    const hfilename target = hfilename::fromDirAndName(SystemFolders::getProgramResourceFolder(), name);
    const std::vector<char> bytes = ruvo::test::readFile(source);
    ruvo::test::writeFile(target.str(), std::string(bytes.begin(), bytes.end()));
    // installFont takes a bare file name and resolves it inside the program resource folder.
    const int id = Fonts::installFont(name);
    // The copy is removed before the assertion, so a failed install leaves nothing behind. The
    // checks after it show the registration outlives the file.
    hfile::remove(target);
    ASSERT_NE(id, -1);
    EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty());
    EXPECT_TRUE(Fonts::removeFont(id));
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).isEmpty());
    // removeAllFonts still reports success when the only font was already removed.
    EXPECT_TRUE(Fonts::removeAllFonts());
}

TEST(SystemFolders, ClipboardText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText("first line\rsecond\nline");
    EXPECT_EQ(SystemFolders::getClipboardText(), "first line\rsecond\nline");
    // Only a carriage return ends the first line. The full text keeps both separators.
    EXPECT_EQ(SystemFolders::getClipboardTextLine(), "first line");

    clipboard->setText("one\ntwo");
    EXPECT_EQ(SystemFolders::getClipboardTextLine(), "one\ntwo") << "a line feed alone ends nothing";

    clipboard->setText(QString::fromUtf8("caf\xC3\xA9 au lait"));
    // Everything from the first non-ASCII character on is dropped, so "café au lait" comes back as
    // "caf".
    EXPECT_EQ(SystemFolders::getClipboardText(), "caf");

    clipboard->setText(QString(300, QChar('x')));
    // 300 characters come back as 127, so the text is capped at that length.
    EXPECT_EQ(SystemFolders::getClipboardText(), std::string(127, 'x'));

    auto* image = new QMimeData;
    image->setData("image/png", QByteArray("\x89PNG", 4));
    // setMimeData takes ownership of the QMimeData, which is why it is never deleted here.
    clipboard->setMimeData(image);
    // Clipboard data without a text form yields an empty string rather than failing.
    EXPECT_EQ(SystemFolders::getClipboardText(), "");
}

TEST(SystemFolders, FileTimes)
{
    const std::string dir = ruvo::test::scratchDir("times");
    const std::string file = dir + "f.txt";
    ruvo::test::writeFile(file, "x");
    struct utimbuf times {};
    times.actime = 1000000000;
    times.modtime = 1000000000;  // 9 September 2001, 01:46:40 UTC
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    // The modify value is the Unix time plus 2082844800, so 1000000000 is expected as 3082844800,
    // which still fits in 32 bits.
    EXPECT_EQ(pGetModifyFileValue(file), 1000000000u + 2082844800u);
    // A missing file gives 0 for both the modify value and the create value.
    EXPECT_EQ(pGetModifyFileValue(dir + "missing"), 0u);
    EXPECT_EQ(pGetCreateFileValue(dir + "missing"), 0u);
    // Not every file system records a creation time; when it does, the file
    // was made just now.
    const std::uint32_t created = pGetCreateFileValue(file);
    if (created != 0) {
        // A file made during the run must be newer than Unix time 1600000000 shifted by the same
        // offset.
        EXPECT_GT(created, 1600000000u + 2082844800u);
    }
}
