// SPDX-License-Identifier: GPL-3.0-or-later
// What processes that ended left in their folders: links and named pipes in
// the places of takes, notes and length notes change nothing and hold no
// start up; a folder of a process that is ending is told as such.
#include "foundation/hfile.h"
#include "foundation/takenote.h"
#include "foundation/wavesizes.h"

#include "tests/foundation/noted_take.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using ruvo::test::readText;
using ruvo::test::writeFile;

// Runs `work`; a run that never returns (a start held up by a pipe) ends
// the test program with a message instead of hanging it.
template <typename T>
T withWatchdog(std::function<T()> work)
{
    std::packaged_task<T()> task(std::move(work));
    std::future<T> result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "the start-up check of left takes is held up\n");
        std::_Exit(1);
    }
    return result.get();
}

}  // namespace

TEST(LeftTakes, LinksAndPipesInAnEndedProcessFolderChangeNothingAndHoldNothingUp)
{
    const std::string temp = ruvo::test::scratchDir("lefttakes");
    const std::string mine = temp + "mine/";
    ASSERT_TRUE(hfile::makePath(mine));
    hfile::setTempDir(temp);
    const std::string ended = ruvo::test::endedProcessFolder(temp, "ruvo-999999-1");

    // A killed take of the user's whose note is a link to a note elsewhere,
    // and another whose note names a link to it.
    const std::string linkedNoteTake = mine + "linked note.wav";
    writeFile(linkedNoteTake, leftTake(44100, 88200));
    writeFile(mine + "Take1.note", takenote::fileNoteText(noteOf(linkedNoteTake)));
    ASSERT_EQ(::symlink((mine + "Take1.note").c_str(), (ended + "Take1.note").c_str()), 0);
    const std::string target = mine + "another writable.wav";
    writeFile(target, leftTake(44100, 88200));
    ::chmod(target.c_str(), 0666);
    ASSERT_EQ(::symlink(target.c_str(), (mine + "link.wav").c_str()), 0);
    takenote::TFileNote throughLink = noteOf(target);
    throughLink.path = mine + "link.wav";
    writeFile(ended + "Take2.note", takenote::fileNoteText(throughLink));
    // A pipe as a note; pipes as a take with its length note; a take that
    // is a link to a writable file, with its length note.
    ASSERT_EQ(::mkfifo((ended + "Take3.note").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((ended + "Record1.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((ended + "Record1.wav.recorded").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(target.c_str(), (ended + "Record2.wav").c_str()), 0);
    writeFile(ended + "Record2.wav.recorded", "recorded                88200      44100\n");
    const std::string before = readText(target);

    const std::vector<hfile::TMendedTake> mended =
        withWatchdog<std::vector<hfile::TMendedTake>>([] { return hfile::tidyEndedProcessFolders(); });
    EXPECT_TRUE(mended.empty()) << mended.front().file.str();
    const std::vector<hfilename> left =
        withWatchdog<std::vector<hfilename>>([] { return hfile::findLeftRecordings(); });
    EXPECT_TRUE(left.empty()) << "neither a pipe nor a link is a take to offer";
    takenote::TRecorded recorded;
    EXPECT_FALSE(withWatchdog<bool>([&] { return takenote::read(ended + "Record1.wav", recorded); }));
    EXPECT_EQ(withWatchdog<std::int64_t>([&] { return wavesizes::heldDataBytes(ended + "Record1.wav"); }), -1);
    EXPECT_EQ(withWatchdog<std::int64_t>([&] { return wavesizes::heldDataBytes(ended + "Record2.wav"); }), -1);

    EXPECT_EQ(readText(linkedNoteTake), leftTake(44100, 88200)) << "its note was a link";
    EXPECT_EQ(readText(target), before) << "reached through a link";
    struct stat info {};
    EXPECT_EQ(::lstat((ended + "Record1.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it is";
    EXPECT_EQ(::lstat((ended + "Record2.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A folder whose process still runs is ending while it carries the mark;
// once its lock is free, it has ended.
TEST(LeftTakes, AnEndingProcessIsToldUntilItHasEnded)
{
    const std::string temp = ruvo::test::scratchDir("endingtakes");
    hfile::setTempDir(temp);
    const std::string running = ruvo::test::endedProcessFolder(temp, "ruvo-999998-1");
    const std::string ending = ruvo::test::endedProcessFolder(temp, "ruvo-999997-1");
    writeFile(ending + ".ending", "");
    int locks[2];
    locks[0] = ::open((running + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    locks[1] = ::open((ending + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    for (int fd : locks) {
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(hfile::endingProcessFolders(), std::vector<std::string>{ending});
    EXPECT_FALSE(hfile::hasEnded(ending));
    ::close(locks[1]);
    EXPECT_TRUE(hfile::hasEnded(ending));
    EXPECT_TRUE(hfile::endingProcessFolders().empty());
    ::close(locks[0]);
}

// The takes a process left are mended and offered in the order it made
// them: its numbered files by their number, the tenth after the ninth.
TEST(LeftTakes, TakesComeInTheOrderTheyWereMade)
{
    const std::string temp = ruvo::test::scratchDir("orderedtakes");
    const std::string mine = temp + "mine/";
    ASSERT_TRUE(hfile::makePath(mine));
    hfile::setTempDir(temp);
    const std::string ended = ruvo::test::endedProcessFolder(temp, "ruvo-999996-1");
    const std::vector<std::string> numbers{"2", "9", "10", "11", "100"};
    std::vector<std::string> takes, recordings;
    for (const std::string& n : numbers) {
        takes.push_back(mine + "take " + n + ".wav");
        writeFile(takes.back(), leftTake(44100, 88200));
        writeFile(ended + "Take" + n + ".note", takenote::fileNoteText(noteOf(takes.back())));
        recordings.push_back(ended + "Record" + n + ".wav");
        writeFile(recordings.back(), leftTake(88200, 88200));
    }

    std::vector<std::string> mended;
    for (const hfile::TMendedTake& take : hfile::tidyEndedProcessFolders())
        mended.push_back(take.file.str());
    EXPECT_EQ(mended, takes);
    std::vector<std::string> offered;
    for (const hfilename& take : hfile::findLeftRecordings())
        offered.push_back(take.str());
    EXPECT_EQ(offered, recordings);
}
