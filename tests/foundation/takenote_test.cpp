// SPDX-License-Identifier: GPL-3.0-or-later
// The note beside a take: made empty, filled in, replaced, read back and
// removed; notes that are damaged or are no regular file tell nothing.
#include "foundation/takenote.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(TakeNote, TellsWhatWasRecordedUntilTheTakeIsComplete)
{
    const std::string dir = ruvo::test::scratchDir("takenote");
    const hfilename take(dir + "Record7.wav");
    EXPECT_EQ(takenote::pathOf(take).str(), dir + "Record7.wav.recorded");
    EXPECT_TRUE(takenote::isNote(takenote::pathOf(take)));
    EXPECT_FALSE(takenote::isNote(take));
    EXPECT_FALSE(takenote::isNote(hfilename(dir + "mine.wav.recorded"))) << "not a take's";

    takenote::TRecorded recorded;
    const int fd = takenote::create(take);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(takenote::read(take, recorded)) << "an empty note tells nothing";
    ASSERT_TRUE(takenote::put(fd, {123456789012ull, 176400}));
    ASSERT_TRUE(takenote::put(fd, {4410, 176400}));  // replaced whole
    ASSERT_TRUE(takenote::read(take, recorded));
    EXPECT_EQ(recorded.bytes, 4410u);
    EXPECT_EQ(recorded.bytesPerSecond, 176400u);
    takenote::finish(fd, take);
    struct stat info;
    EXPECT_NE(::lstat(takenote::pathOf(take).c_str(), &info), 0) << "the note is gone";
    EXPECT_FALSE(takenote::read(take, recorded));
}

TEST(TakeNote, DamagedNotesAndOtherFilesTellNothing)
{
    const std::string dir = ruvo::test::scratchDir("takenote-damaged");
    const std::string cases[] = {"", "recorded", "recorded 12", "recorded 12 0\n", "recorded x 4\n",
                                 std::string(100000, 'r')};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const hfilename take(dir + "Record" + std::to_string(i + 1) + ".wav");
        ruvo::test::writeFile(takenote::pathOf(take).str(), cases[i]);
        takenote::TRecorded recorded;
        EXPECT_FALSE(takenote::read(take, recorded));
    }
    // A pipe and a link to an endless device in a note's place: nothing
    // waits, nothing is read without end, and no note is made through the
    // link.
    const hfilename piped(dir + "Record20.wav");
    ASSERT_EQ(::mkfifo(takenote::pathOf(piped).c_str(), 0600), 0);
    const hfilename linked(dir + "Record21.wav");
    ASSERT_EQ(::symlink("/dev/zero", takenote::pathOf(linked).c_str()), 0);
    takenote::TRecorded recorded;
    EXPECT_FALSE(takenote::read(piped, recorded));
    EXPECT_FALSE(takenote::read(linked, recorded));
    EXPECT_LT(takenote::create(linked), 0);
}
