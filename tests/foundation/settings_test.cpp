// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include "foundation/version.h"

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    }
};

}  // namespace

TEST_F(Settings, StoreLivesInThePrivateConfigFolder)
{
    // The test main points XDG_CONFIG_HOME at a private folder; the store
    // must be below it, never in the real user's configuration.
    TSettings s;
    const std::string file = QFileInfo(s.fileName()).absoluteFilePath().toStdString();
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(file.compare(0, config.size(), config), 0) << file;
    EXPECT_NE(file.find(std::string("/") + Version::Organization + "/"), std::string::npos) << file;
}

TEST_F(Settings, MissingKeysLeaveTheVariableAlone)
{
    TSettings s("NeverWritten");
    std::string text = "keep";
    int number = 17;
    std::vector<char> bytes{'a'};
    EXPECT_FALSE(s.readString("nothing", text));
    EXPECT_FALSE(s.readInteger("nothing", number));
    EXPECT_FALSE(s.readByteArray("nothing", bytes));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 17);
    EXPECT_EQ(bytes, std::vector<char>{'a'});
}

TEST_F(Settings, TypedRoundTripsAndConversions)
{
    {
        TSettings w("Typed");
        EXPECT_TRUE(w.writeString("text", "M\xC3\xBCller \xE2\x99\xAA"));
        EXPECT_TRUE(w.writeString("digits", "12"));
        EXPECT_TRUE(w.writeString("letters", "abc"));
        EXPECT_TRUE(w.writeInteger("number", -2147483647 - 1));
        EXPECT_TRUE(w.writeByteArray("empty", {}));
        EXPECT_TRUE(w.writeByteArray("binary", {'\0', 'a', '\0', '\xff', '\n', '\0'}));
    }
    TSettings r("Typed");
    std::string text;
    EXPECT_TRUE(r.readString("text", text));
    EXPECT_EQ(text, "M\xC3\xBCller \xE2\x99\xAA");

    int number = 0;
    EXPECT_TRUE(r.readInteger("digits", number));
    EXPECT_EQ(number, 12);
    number = 5;
    EXPECT_FALSE(r.readInteger("letters", number));
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(r.readInteger("number", number));
    EXPECT_EQ(number, -2147483647 - 1);
    EXPECT_TRUE(r.readString("number", text));
    EXPECT_EQ(text, "-2147483648");

    std::vector<char> bytes{'x'};
    EXPECT_TRUE(r.readByteArray("empty", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(r.readByteArray("binary", bytes));
    EXPECT_EQ(bytes, (std::vector<char>{'\0', 'a', '\0', '\xff', '\n', '\0'}));
}

TEST_F(Settings, GroupsAndImmediateVisibility)
{
    TSettings().remove("Recent");  // left by an earlier repetition
    TSettings fresh("Recent");
    EXPECT_FALSE(fresh.exists());

    TSettings writer("Recent");
    ASSERT_TRUE(writer.writeString("File0", "/a/b.mid"));
    // A second object, made after the write, sees it: each write is flushed.
    TSettings reader("Recent");
    EXPECT_TRUE(reader.exists());
    std::string value;
    EXPECT_TRUE(reader.readString("File0", value));
    EXPECT_EQ(value, "/a/b.mid");

    // The group is a real group of the store, not a key prefix at the root.
    TSettings root;
    EXPECT_TRUE(root.childGroups().contains("Recent"));
    EXPECT_FALSE(root.readString("File0", value));
}

TEST_F(Settings, RootKeysAndSubGroupsCountForExists)
{
    TSettings().remove("Outer");
    TSettings outer("Outer");
    EXPECT_FALSE(outer.exists());
    {
        TSettings inner("Outer/Inner");
        ASSERT_TRUE(inner.writeInteger("n", 1));
    }
    TSettings again("Outer");
    EXPECT_TRUE(again.exists()) << "a sub-group alone makes the group exist";
}

TEST_F(Settings, FailedFlushIsReported)
{
    TSettings::setGlobalRoot(Version::Organization, "UnwritableStore", Version::DomainName);
    TSettings s;
    // A folder standing where the store's file belongs: no write can land
    // (this holds for the superuser too, unlike permission bits).
    const std::string file = QFileInfo(s.fileName()).absoluteFilePath().toStdString();
    const std::string folder = QFileInfo(s.fileName()).absolutePath().toStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST, true);
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_FALSE(s.writeInteger("probe", 2));
    EXPECT_FALSE(TSettings().writeString("probe", "x"));
    // What the person is told names the file and why.
    EXPECT_EQ(TSettings::writeFailureText(),
              "Cannot write the settings file " + file + ": it is not a regular file.");
    ::rmdir(file.c_str());
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
}

// A store file that is not a regular file (a named pipe would block the
// read for ever) is neither read nor written, and the program goes on;
// once a regular file is back, the store is used again.
TEST_F(Settings, StoreThatIsNoRegularFileIsNotOpened)
{
    ASSERT_TRUE(TSettings().writeString("kept", "yes"));
    const QString file = QFileInfo(TSettings().fileName()).absoluteFilePath();
    const std::string path = file.toStdString();
    const std::string saved = path + ".saved";
    ASSERT_EQ(::rename(path.c_str(), saved.c_str()), 0);
    const struct
    {
        const char* what;
        int (*make)(const char*);
    } cases[] = {
        {"a named pipe", [](const char* p) { return ::mkfifo(p, 0600); }},
        {"a folder", [](const char* p) { return ::mkdir(p, 0700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(path.c_str()), 0);
        std::string value = "untouched";
        EXPECT_FALSE(TSettings().readString("kept", value));
        EXPECT_EQ(value, "untouched");
        EXPECT_FALSE(TSettings().exists());
        EXPECT_FALSE(TSettings().writeString("probe", "x"));
        ASSERT_EQ(::remove(path.c_str()), 0);
    }
    ASSERT_EQ(::rename(saved.c_str(), path.c_str()), 0);
    std::string value;
    EXPECT_TRUE(TSettings().readString("kept", value));
    EXPECT_EQ(value, "yes");
    EXPECT_TRUE(TSettings().writeString("probe", "x"));
    EXPECT_EQ(QFileInfo(TSettings().fileName()).absoluteFilePath(), file);
}

// A lock that cannot be taken (a folder where the lock file belongs, or a
// lock held and never released) fails the write, at once or after a bounded
// wait, instead of hanging it, leaves nothing pending that the object's end would
// write, and writes work again once the lock is free.
TEST_F(Settings, LockThatCannotBeTakenFailsTheWrite)
{
    ASSERT_TRUE(TSettings().writeString("before", "1"));
    const QString lockName = TSettings().fileName() + ".lock";
    QLockFile held(lockName);
    const struct
    {
        const char* what;
        std::function<bool()> take;
        std::function<void()> release;
    } cases[] = {
        {"a folder where the lock file belongs", [&] { return QDir().mkdir(lockName); },
         [&] { QDir().rmdir(lockName); }},
        {"a lock held and never released", [&] { return held.tryLock(0); }, [&] { held.unlock(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.take());
        {
            TSettings s;
            EXPECT_FALSE(s.writeString("during", "1"));
            EXPECT_FALSE(s.writeInteger("during", 2));
        }
        EXPECT_FALSE(TSettings().contains("during"));
        c.release();
        EXPECT_TRUE(TSettings().writeString("after", "1"));
        EXPECT_FALSE(TSettings().contains("during"));
        TSettings().remove("after");
    }
}

namespace {

// The warnings about the settings lock said in this process.
int LockWarnings = 0;

void countLockWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("settings lock")))
        ++LockWarnings;
}

// Runs `work` in a child process and gives its exit status, or -1 when it
// has not ended by the time a correct run has long been over (the child is
// then killed): a write that hangs fails the test instead of hanging it.
int statusOfChild(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // A lock read without end must not take the machine's memory.
        const rlimit data{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_DATA, &data);
#endif
        ::_exit(work());
    }
    if (child < 0)
        return -2;
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(100000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace

// A named pipe or a device where the lock belongs (the toolkit would wait
// for ever to open the pipe, and read the device without end), a link (the
// toolkit would follow it and read its target whole at every write: 2 GiB
// here) or a file too large to be a lock fails every write at once, with
// one warning that names it, and the person is told which file and why;
// once the lock's place is clear, writes work again.
TEST_F(Settings, LockThatIsNoRegularFileFailsTheWriteAtOnce)
{
    ASSERT_TRUE(TSettings().writeString("before", "1"));
    const std::string file = TSettings().fileName().toStdString();
    const std::string lock = file + ".lock";
    const std::string big = file + ".big";
    const auto sparse = [](const char* p) {
        FILE* f = std::fopen(p, "wb");
        const bool made = f && ::ftruncate(::fileno(f), off_t(2) << 30) == 0;
        return (f && std::fclose(f) == 0 && made) ? 0 : -1;
    };
    const struct
    {
        const char* what;
        std::function<int(const char*)> make;
        const char* reason;
    } cases[] = {
        {"a named pipe", [](const char* p) { return ::mkfifo(p, 0600); }, "its lock file is not a regular file"},
        {"a link to /dev/zero", [](const char* p) { return ::symlink("/dev/zero", p); },
         "its lock file is a symbolic link"},
        {"a link to a 2 GiB file",
         [&](const char* p) { return sparse(big.c_str()) == 0 ? ::symlink(big.c_str(), p) : -1; },
         "its lock file is a symbolic link"},
        {"a 2 GiB file", sparse, "its lock file is too large to be a lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(lock.c_str()), 0);
        const std::string told = "Cannot write the settings file " + file + ": " + c.reason + ".";
        const int status = statusOfChild([&told] {
            LockWarnings = 0;
            qInstallMessageHandler(countLockWarnings);
            const bool first = TSettings().writeString("during", "1");
            const bool second = TSettings("Group").writeInteger("during", 2);
            const bool kept = !TSettings().contains("during");
            const bool said = TSettings::writeFailureText() == told;
            return (first ? 1 : 0) | (second ? 2 : 0) | (kept ? 0 : 4) | (LockWarnings == 1 ? 0 : 8) |
                   (said ? 0 : 16);
        });
        EXPECT_EQ(status, 0) << "-1: the write hung; 1, 2: a write succeeded; 4: a value was stored; "
                                "8: not said once; 16: another message than \"" << told << "\"";
        ASSERT_EQ(::unlink(lock.c_str()), 0);
        ::unlink(big.c_str());
    }
    EXPECT_TRUE(TSettings().writeString("after", "1"));
    EXPECT_FALSE(TSettings().contains("during"));
    TSettings().remove("after");
}
