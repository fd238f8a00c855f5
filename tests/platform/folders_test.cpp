// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folders.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_util.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // mName keeps the caller's pointer, not a copy, so the name must outlive this object; every
    // use here passes a literal or a buffer alive for the scope.
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // The old value is copied into mOld because the pointer getenv returns may not survive the
        // setenv or unsetenv below.
        if (const char* old = std::getenv(name))
            mOld = old, mHadOld = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the variable as it was: its old value if it had one, otherwise removed, so a
    // variable absent before the scope is absent after it.
    ~ScopedEnv()
    {
        if (mHadOld)
            ::setenv(mName, mOld.c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::string mOld;
    bool mHadOld = false;
};

// lstat rather than stat, so a link reports its own mode, not its target's; if the call fails, the
// test records a failure and the zeroed mode comes back.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// The name of the per-user temporary folder expected inside TMPDIR; an effective uid of 1000 gives
// "ruvo-1000".
std::string uidName()
{
    return "ruvo-" + std::to_string(::geteuid());
}

}  // namespace

TEST(Folders, PreferencesFolder)
{
    const std::string dir = ruvo::test::scratchDir("pref");
    {
        ScopedEnv config("XDG_CONFIG_HOME", (dir + "xdg/").c_str());
        EXPECT_EQ(pal::findFolder("pref"), dir + "xdg") << "no trailing separator";
        EXPECT_TRUE(S_ISDIR(modeOf(dir + "xdg"))) << "a missing preferences folder is made";
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", (dir + "home").c_str());
        EXPECT_EQ(pal::findFolder("pref"), dir + "home/.config");
        // The made folder is for its owner only: the permission bits must be exactly 0700.
        EXPECT_EQ(modeOf(dir + "home/.config") & 0777, 0700u);
    }
    {
        // A relative value is not a valid XDG folder and is ignored.
        ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
        ScopedEnv home("HOME", (dir + "home2").c_str());
        EXPECT_EQ(pal::findFolder("pref"), dir + "home2/.config");
    }
}

TEST(Folders, HomeSystemAndUnknownKinds)
{
    const std::string dir = ruvo::test::scratchDir("homes");
    ScopedEnv home("HOME", (dir + "me/").c_str());
    EXPECT_EQ(pal::findFolder("cusr"), dir + "me");
    EXPECT_EQ(pal::findFolder("macs"), "/usr/share");
    EXPECT_EQ(pal::findFolder("desk"), "");
    EXPECT_EQ(pal::findFolder(""), "");
}

TEST(Folders, TemporaryFolderIsPrivateAndStable)
{
    const std::string dir = ruvo::test::scratchDir("tmp1");
    ScopedEnv tmp("TMPDIR", dir.c_str());
    const std::string temp = pal::findFolder("temp");
    EXPECT_EQ(temp, dir + uidName());
    EXPECT_TRUE(S_ISDIR(modeOf(temp)));
    EXPECT_EQ(modeOf(temp) & 0777, 0700u);
    // A second call must give back the same path, not make a new folder.
    EXPECT_EQ(pal::findFolder("temp"), temp) << "the same folder on every call";
}

TEST(Folders, TemporaryFolderRefusesOneOpenToOthers)
{
    const std::string dir = ruvo::test::scratchDir("tmp2");
    ScopedEnv tmp("TMPDIR", dir.c_str());
    const std::string named = dir + uidName();
    // mkdir's mode is cut down by the umask, so chmod is what really leaves the folder open to
    // everyone.
    ASSERT_EQ(::mkdir(named.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(named.c_str(), 0777), 0);

    const std::string temp = pal::findFolder("temp");
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, named);
    // The fallback folder's name begins with the refused name and a dash: the first named.size()+1
    // characters must equal named+"-".
    EXPECT_EQ(temp.compare(0, named.size() + 1, named + "-"), 0) << temp;
    EXPECT_EQ(modeOf(temp) & 0777, 0700u);
    EXPECT_EQ(modeOf(named) & 0777, 0777u) << "the refused folder is not touched";
    EXPECT_EQ(pal::findFolder("temp"), temp) << "one fallback folder per process";
}

TEST(Folders, TemporaryFolderDoesNotFollowALink)
{
    const std::string dir = ruvo::test::scratchDir("tmp3");
    const std::string elsewhere = ruvo::test::scratchDir("elsewhere");
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0700), 0);
    ScopedEnv tmp("TMPDIR", dir.c_str());
    // The expected folder name is a link to a private folder elsewhere; the result must be neither
    // the link nor any path inside its target.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (dir + uidName()).c_str()), 0);

    const std::string temp = pal::findFolder("temp");
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, dir + uidName());
    EXPECT_EQ(temp.find(elsewhere), std::string::npos);
    EXPECT_TRUE(S_ISDIR(modeOf(temp)));
}

TEST(Folders, ProgramDataFolderIsShareRuvoBesideTheProgramsFolder)
{
    // Each executable gives the share/ruvo folder beside its bin folder, as in
    // "/opt/x/./bin//ruvo" giving "/opt/x/share/ruvo" with "." and the doubled separator gone; an
    // empty path gives an empty result.
    const struct {
        const char* executable;
        const char* data;
    } cases[] = {
        {"/usr/bin/ruvo", "/usr/share/ruvo"},
        {"/usr/local/bin/ruvo", "/usr/local/share/ruvo"},
        {"/home/a b/build/bin/test_platform", "/home/a b/build/share/ruvo"},
        {"/opt/x/./bin//ruvo", "/opt/x/share/ruvo"},
        {"/bin/ruvo", "/share/ruvo"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pal::programDataFolder(c.executable), c.data) << c.executable;
}

TEST(Folders, ExecutablePath)
{
    const std::string exe = pal::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // The last path component must be this test program's own file name.
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform");
    EXPECT_EQ(::access(exe.c_str(), X_OK), 0);
}
