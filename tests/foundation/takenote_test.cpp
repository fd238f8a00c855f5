// SPDX-License-Identifier: GPL-3.0-or-later
// The note beside a take: made empty, filled in, replaced, read back and
// removed; notes that are damaged or are no regular file tell nothing.
#include "foundation/takenote.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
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

// Numbers no take can have (beyond 64 bits, negative, beyond what a WAV
// file holds, an absurd rate) and anything but the note's own form make a
// note that tells nothing.
TEST(TakeNote, NumbersNoTakeCanHaveTellNothing)
{
    const struct
    {
        const char* text;
        bool read;
    } cases[] = {
        {"recorded 18446744073709551615 1", false},
        {"recorded 18446744073709551616 1\n", false},
        {"recorded -1 -1\n", false},
        {"recorded 4294967296 176400\n", false},
        {"recorded 4410 100000001\n", false},
        {"recorded +4410 176400\n", false},
        {"recorded 4410 176400\nmore\n", false},
        {"recorded 4410 176400 7\n", false},
        {"recorded\t4410 176400\n", false},
        {"recorded 4294967295 176400\n", true},
        {"recorded                 4410     176400\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        takenote::TRecorded recorded;
        EXPECT_EQ(takenote::parse(c.text, std::strlen(c.text), recorded), c.read);
    }
}

// A file note is made whole, its lines replaced in place as the recorder
// writes, and read back; damaged ones tell nothing.
TEST(TakeNote, FileNotesAreReplacedInPlaceAndReadStrictly)
{
    takenote::TFileNote note;
    note.headerBefore = note.header = 0;
    note.recorded.bytesPerSecond = 176400;
    note.device = 2049;
    note.inode = 18446744073709551615ull;
    note.path = "/home/me/take\nwith a newline.wav";
    const std::string dir = ruvo::test::scratchDir("filenote");
    const std::string path = dir + "Take1.note";
    ruvo::test::writeFile(path, takenote::fileNoteText(note));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(takenote::putHeader(fd, 352800, 705600));
    ASSERT_TRUE(takenote::putRecorded(fd, {900000, 176400}));
    ::close(fd);
    const std::vector<char> bytes = ruvo::test::readFile(path);
    const std::string text(bytes.begin(), bytes.end());
    takenote::TFileNote read;
    ASSERT_TRUE(takenote::parseFileNote(text.data(), text.size(), read)) << text;
    EXPECT_EQ(read.headerBefore, 352800u);
    EXPECT_EQ(read.header, 705600u);
    EXPECT_EQ(read.recorded.bytes, 900000u);
    EXPECT_EQ(read.recorded.bytesPerSecond, 176400u);
    EXPECT_EQ(read.device, 2049u);
    EXPECT_EQ(read.inode, note.inode);
    EXPECT_EQ(read.path, note.path);

    const std::string damaged[] = {
        text.substr(0, takenote::kHeaderLine),
        "header          1 4294967296\n" + text.substr(takenote::kHeaderLine),
        text.substr(0, takenote::kHeaderLine + takenote::kRecordedLine) + "1 2\nrelative.wav",
        text.substr(0, takenote::kHeaderLine + takenote::kRecordedLine) + "-1 2\n/x.wav",
        text.substr(0, takenote::kHeaderLine + takenote::kRecordedLine) + "1 2\n",
    };
    for (const std::string& d : damaged) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(takenote::parseFileNote(d.data(), d.size(), read));
    }
}
