// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by replacement: the target changes only when the whole write
// succeeded.
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/test_util.h"

#include <csignal>
#include <pwd.h>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using ruvo::test::DrainedPipe;
using ruvo::test::fileKind;
using ruvo::test::makeNullDevice;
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

// A link to a file in another folder: the save and the move land in the
// file it names, and the link stays a link to it; a dangling link is
// replaced by the file, as any name without a file.
TEST(ReplacingFile, ALinkToAFileIsFollowed)
{
    const std::string dir = scratchDir("replace-link");
    ASSERT_EQ(::mkdir((dir + "real").c_str(), 0700), 0);
    const std::string file = dir + "real/song.mid";
    const std::string link = dir + "song.mid";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_EQ(::symlink("real/song.mid", link.c_str()), 0);
    EXPECT_EQ(hfile::writeRefusal(link), "");
    {
        hfile::TReplacingFile out(link);
        ASSERT_TRUE(out.write("saved", 5));
        EXPECT_TRUE(out.commit());
    }
    const auto stays = [&](const std::string& content) {
        EXPECT_EQ(fileKind(link), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(readText(file), content);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entries(dir + "real"), 1u) << "no sibling left";
    };
    stays("saved");
    writeFile(dir + "take.wav", "audio");
    EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", link), "");
    stays("audio");
    EXPECT_FALSE(hfile::exists(dir + "take.wav"));

    const std::string dangling = dir + "dangling.mid";
    ASSERT_EQ(::symlink("real/nothing.mid", dangling.c_str()), 0);
    {
        hfile::TReplacingFile out(dangling);
        ASSERT_TRUE(out.write("new", 3));
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(fileKind(dangling), static_cast<mode_t>(S_IFREG));
    EXPECT_EQ(readText(dangling), "new");
}

// Run as root, a save or a move over another user's file (directly and
// through a link) keeps the file's owner and group, as well as its
// permissions: its owner can write it afterwards as before.
TEST(ReplacingFile, TheReplacedFilesOwnerAndGroupStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t user = nobody ? nobody->pw_uid : 65534;
    const gid_t group = nobody ? nobody->pw_gid : 65534;
    for (const bool throughLink : {false, true}) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(throughLink ? "through a link" : "directly") + (move ? ", move" : ", save"));
            const std::string dir = scratchDir("replace-owner");
            const std::string file = dir + "theirs.mid";
            writeFile(file, "old");
            ASSERT_EQ(::chown(file.c_str(), user, group), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
            std::string target = file;
            if (throughLink) {
                target = dir + "link.mid";
                ASSERT_EQ(::symlink("theirs.mid", target.c_str()), 0);
            }
            if (move) {
                writeFile(dir + "take.tmp", "new");
                EXPECT_EQ(hfile::moveReplacing(dir + "take.tmp", target), "");
            } else {
                hfile::TReplacingFile out(target);
                ASSERT_TRUE(out.write("new", 3));
                EXPECT_TRUE(out.commit()) << out.error();
            }
            EXPECT_EQ(readText(file), "new");
            struct stat st {};
            ASSERT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, user);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        }
    }
}

namespace {

struct stat statOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A tmpfs of `size` at `at` for the test's life; false where the process
// may not mount one.
class SmallDisk
{
public:
    SmallDisk(const std::string& at, const char* size) : mPoint(at)
    {
        const std::string options = std::string("size=") + size + ",mode=0755";
        mMounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        for (auto m = mBound.rbegin(); m != mBound.rend(); ++m)
            ::umount2(m->c_str(), MNT_DETACH);
        if (mMounted)
            ::umount2(mPoint.c_str(), MNT_DETACH);
    }
    // Shows the folder `from` of this disk at `at` as well: a second mount
    // of the same disk, across which no file can be renamed.
    bool bind(const std::string& from, const std::string& at)
    {
        if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mBound.push_back(at);
        return true;
    }
    explicit operator bool() const { return mMounted; }

private:
    std::string mPoint;
    std::vector<std::string> mBound;
    bool mMounted = false;
};

}  // namespace

// A move that fails leaves the file exactly as it was: its content, owner,
// group and permissions (a take stays its owner's, readable by its owner
// alone, and is offered again at the next start). A folder as the target
// fails the rename; run as root, another user's file on a disk too small for
// the copy fails it, reached from another disk or through another mount of
// the take's own disk (where the rename is tried first and refused).
TEST(ReplacingFile, AFailedMoveLeavesItsFileAsItWas)
{
    const std::string dir = scratchDir("replace-move-fails");
    struct Case { const char* name; bool root; };
    for (const Case& c : {Case{"into a folder", false}, Case{"another user's file on a full disk", true},
                          Case{"another user's file through another mount of the disk", true}}) {
        SCOPED_TRACE(c.name);
        if (c.root && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        std::string from = dir + "take.wav";
        std::string target = dir + "folder";
        std::string failure = std::strerror(EISDIR);
        std::unique_ptr<SmallDisk> disk;
        if (c.root) {
            const std::string place = scratchDir("replace-move-fails-disk");
            const bool bound = std::string(c.name).find("another mount") != std::string::npos;
            // Room for the take, or for it and the target, not for a copy.
            disk = std::make_unique<SmallDisk>(place, bound ? "160k" : "100k");
            if (!*disk) {
                std::cout << "skipped, cannot mount a small tmpfs here (" << std::strerror(errno) << ")\n";
                continue;
            }
            std::string theirs = place + "theirs/";
            ASSERT_TRUE(hfile::makePath(theirs));
            if (bound) {
                // The take on the small disk, its target in another mount of
                // that disk.
                from = place + "take.wav";
                const std::string other = scratchDir("replace-move-fails-bound");
                ASSERT_TRUE(disk->bind(theirs, other)) << std::strerror(errno);
                theirs = other;
            }
            target = theirs + "theirs.wav";
            writeFile(target, "old");
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
            failure = std::strerror(ENOSPC);
        } else {
            ASSERT_TRUE(hfile::makePath(target));
            writeFile(target + "/inside", "old");
        }
        const std::string audio(100 * 1024, 'a');
        writeFile(from, audio);
        ASSERT_EQ(::chmod(from.c_str(), 0600), 0);
        const struct stat before = statOf(from);
        EXPECT_EQ(hfile::moveReplacing(from, target), failure);
        const struct stat after = statOf(from);
        EXPECT_EQ(readText(from), audio);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        if (c.root) {
            EXPECT_EQ(readText(target), "old");
            EXPECT_EQ(statOf(target).st_uid, 65534u);
            EXPECT_EQ(statOf(target).st_mode & 07777, 0640u);
            EXPECT_EQ(entries(target.substr(0, target.rfind('/') + 1)), 1u) << "no copy is left beside it";
        }
    }
}

// A named pipe or a device under the name is written into, never replaced by
// a file; a recording handed over to one stays where it was, since the pipe
// keeps nothing.
TEST(ReplacingFile, PipesAndDevicesAreWrittenIntoAndStay)
{
    const std::string dir = scratchDir("replace-pipe");
    const std::string pipe = dir + "pipe.wav";
    writeFile(dir + "take.wav", "audio");
    {
        DrainedPipe reader(pipe);
        ASSERT_TRUE(reader.ready());
        EXPECT_EQ(hfile::writeRefusal(pipe), "");
        EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", pipe), "");
        ASSERT_EQ(fileKind(pipe), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(reader.bytes(), "audio");
    }
    EXPECT_EQ(readText(dir + "take.wav"), "audio");

    if (makeNullDevice(dir + "null")) {
        EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", dir + "null"), "");
        EXPECT_EQ(fileKind(dir + "null"), static_cast<mode_t>(S_IFCHR));
        EXPECT_EQ(readText(dir + "take.wav"), "audio");
    }
}

// The reader of a pipe goes away during the save: the save fails with the
// system's reason and the process lives on.
TEST(ReplacingFile, APipeWhoseReaderLeftFailsTheSave)
{
    const std::string dir = scratchDir("replace-broken-pipe");
    const std::string pipe = dir + "pipe.mid";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    hfile::TReplacingFile out(pipe);
    ASSERT_NE(out.file(), nullptr) << out.error();
    ::close(reader);
    const std::string bytes(1 << 20, 'x');
    EXPECT_FALSE(out.write(bytes.data(), bytes.size()) && out.commit());
    EXPECT_EQ(out.error(), std::strerror(EPIPE));
    EXPECT_EQ(fileKind(pipe), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(entries(dir), 0u);
}

// A socket is neither replaced nor written: refused with what it is, before
// and at the save.
TEST(ReplacingFile, SocketsAreRefused)
{
    const std::string dir = scratchDir("replace-socket");
    const std::string path = dir + "socket.mid";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string refusal = "It is a socket, not a file.";
    EXPECT_EQ(hfile::writeRefusal(path), refusal);
    Stream::TMemoryBuffer small;
    small.bytes().assign(10, 'x');
    std::string reason;
    EXPECT_FALSE(small.saveToFile(path, &reason));
    EXPECT_EQ(reason, refusal);
    writeFile(dir + "take.wav", "audio");
    EXPECT_EQ(hfile::moveReplacing(dir + "take.wav", path), refusal);
    EXPECT_EQ(fileKind(path), static_cast<mode_t>(S_IFSOCK));
    EXPECT_EQ(readText(dir + "take.wav"), "audio");
    ::close(fd);
}

// Only a regular file of the user's own is moved: under the take's name a
// link, a named pipe or a device is refused at once, and neither it nor the
// file it was to replace is touched.
TEST(ReplacingFile, AMoveOfWhatIsNoTakeOfOursIsRefused)
{
    const std::string dir = scratchDir("replace-move-no-take");
    writeFile(dir + "real.wav", "audio");
    ASSERT_EQ(::symlink("real.wav", (dir + "link.wav").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "pipe.wav").c_str(), 0600), 0);
    const bool device = makeNullDevice(dir + "null.wav");
    struct Case
    {
        const char* name;
        mode_t kind;
    };
    for (const Case& c : {Case{"link.wav", S_IFLNK}, Case{"pipe.wav", S_IFIFO}, Case{"null.wav", S_IFCHR}}) {
        SCOPED_TRACE(c.name);
        if (c.kind == S_IFCHR && !device)
            continue;
        const std::string target = dir + "saved-" + c.name;
        writeFile(target, "old");
        EXPECT_NE(hfile::moveReplacing(dir + c.name, target), "");
        EXPECT_EQ(fileKind(dir + c.name), c.kind);
        EXPECT_EQ(readText(target), "old");
    }
    EXPECT_EQ(readText(dir + "real.wav"), "audio");
}
