// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of WAV files their writers never completed, set to the whole
// frames they hold: headers behind or ahead of the audio, a torn frame,
// chunks before the data, and files that are no WAV (left alone).
#include "foundation/wavesizes.h"

#include "tests/foundation/noted_take.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using ruvo::test::readLe32;

TEST(WaveSizes, HeadersTellTheWholeFramesTheFileHolds)
{
    const std::string dir = ruvo::test::scratchDir("wavesizes");
    const std::string samples(1000, '\x11');
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t dataStart;
        std::int64_t data;  // what the header says afterwards
    } cases[] = {
        // The header of a patch two seconds before the end.
        {"behind", riff(formatChunk(2, true) + "data" + le32(400) + samples, 438), 46, 1000},
        // A header that claims more than the file holds (a cut copy).
        {"ahead", riff(formatChunk(2, true) + "data" + le32(4000) + samples, 4038), 46, 1000},
        // Never patched at all, and a torn stereo frame at the end.
        {"torn", riff(formatChunk(2, true) + "data" + le32(0) + samples + "\x01\x02\x03", 38), 46, 1000},
        // A 44-byte header, mono, an odd-sized chunk (with its pad byte)
        // before the data.
        {"chunks", riff(formatChunk(1, false) + "LIST" + le32(5) + "abcde" + '\0' + "data" + le32(2) + samples + "\x01", 4),
         58, 1000},
        {"empty", riff(formatChunk(1, true) + "data" + le32(100), 138), 46, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".wav";
        ruvo::test::writeFile(path, c.bytes);
        EXPECT_EQ(wavesizes::heldDataBytes(path), c.data);
        EXPECT_EQ(ruvo::test::readText(path), c.bytes) << "only looked at";
        EXPECT_EQ(wavesizes::mendWaveSizes(path), c.data);
        const std::string mended = ruvo::test::readText(path);
        ASSERT_EQ(mended.size(), c.dataStart + std::size_t(c.data));
        EXPECT_EQ(readLe32(mended, 4), mended.size() - 8);
        EXPECT_EQ(readLe32(mended, c.dataStart - 4), std::uint32_t(c.data));
        EXPECT_EQ(mended.substr(8, c.dataStart - 12), c.bytes.substr(8, c.dataStart - 12)) << "nothing else changed";
        EXPECT_EQ(mended.substr(c.dataStart), c.bytes.substr(c.dataStart, std::size_t(c.data)));
    }
}

TEST(WaveSizes, FilesThatAreNoWaveAreLeftAlone)
{
    const std::string dir = ruvo::test::scratchDir("wavesizes-not");
    const std::string samples(100, '\x22');
    const std::string cases[] = {
        "",
        "RIFF",
        "RIFX" + le32(0) + "WAVE" + formatChunk(1, true) + "data" + le32(0) + samples,
        riff("data" + le32(0) + samples + formatChunk(1, true), 0),  // no format before the data
        riff(formatChunk(1, true), 0),                                  // no data chunk
        riff("fmt " + le32(4) + "abcd" + "data" + le32(0) + samples, 0),  // a format too short
        riff(formatChunk(1, true) + "junk" + le32(0xFFFFFFF0u) + "data" + le32(0) + samples, 0),  // a chunk past the end
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir + std::to_string(i) + ".wav";
        ruvo::test::writeFile(path, cases[i]);
        EXPECT_EQ(wavesizes::heldDataBytes(path), -1);
        EXPECT_EQ(wavesizes::mendWaveSizes(path), -1);
        EXPECT_EQ(ruvo::test::readText(path), cases[i]);
    }
    EXPECT_EQ(wavesizes::mendWaveSizes(dir + "missing.wav"), -1);
    EXPECT_EQ(wavesizes::mendWaveSizes(dir), -1) << "a folder";
}

// The take the recorder left is mended in place, never shortened.
TEST(WaveSizes, ANotedTakeIsMendedWithoutCuttingIt)
{
    const std::string dir = ruvo::test::scratchDir("notedtake");
    const std::string path = dir + "my take.wav";
    ruvo::test::writeFile(path, leftTake(44100, 88200));
    takenote::TFileNote note = noteOf(path, 44100);
    note.headerBefore = 0;  // killed while the header was being updated
    const wavesizes::TMended mended = wavesizes::mendNotedTake(note);
    EXPECT_EQ(mended.dataBytes, 88200);
    EXPECT_TRUE(mended.changed);
    const std::string bytes = ruvo::test::readText(path);
    ASSERT_EQ(bytes.size(), 46u + 88200 + 1) << "the torn byte stays: the user's file is never cut";
    EXPECT_EQ(readLe32(bytes, 4), 38u + 88200);
    EXPECT_EQ(readLe32(bytes, 42), 88200u);

    const wavesizes::TMended again = wavesizes::mendNotedTake(noteOf(path, 88200));
    EXPECT_EQ(again.dataBytes, 88200) << "still the take: what it holds";
    EXPECT_FALSE(again.changed);
}

// Files at a take's path that are not what the recorder left there keep
// every byte: another WAV under the same inode, one whose header tells the
// note's size but whose data a tag chunk follows, one far longer than the
// recorder can have written beyond its header (over 4 GiB, sparse), one
// shorter than its header, a link to the take, a named pipe.
TEST(WaveSizes, AFileThatIsNotTheNotedTakeIsLeftAlone)
{
    const std::string dir = ruvo::test::scratchDir("notnotedtake");
    const std::string path = dir + "take.wav";
    const std::string elsewhere = dir + "elsewhere.wav";
    const auto check = [&](const char* name, const takenote::TFileNote& note, const std::string& file) {
        SCOPED_TRACE(name);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const std::string bytes = before.st_size < (1 << 24) ? ruvo::test::readText(file) : std::string();
        const wavesizes::TMended mended = wavesizes::mendNotedTake(note);
        EXPECT_EQ(mended.dataBytes, -1);
        EXPECT_FALSE(mended.changed);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        if (!bytes.empty()) {
            EXPECT_EQ(ruvo::test::readText(file), bytes);
        }
    };

    // Deleted and copied over: another file under the take's name, with the
    // take's note as it was; then as if the new file had got the take's
    // inode again (ext4 gives a freed inode again).
    ruvo::test::writeFile(path, leftTake(44100, 88200));
    takenote::TFileNote note = noteOf(path, 44100);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ruvo::test::writeFile(path, riff(formatChunk(2, false) + "data" + le32(4000) + std::string(4000, 'a'), 4036));
    check("another WAV", note, path);
    const takenote::TFileNote copied = noteOf(path, 44100);
    note.device = copied.device;
    note.inode = copied.inode;
    check("another WAV under the take's inode", note, path);

    // The note's header size, then a tag list after the data.
    ruvo::test::writeFile(path, riff(formatChunk(1, true) + "data" + le32(44100) + std::string(44100, 'b') + "LIST"
                                         + le32(26) + "INFOINAM" + le32(14) + std::string("A song title\0\0", 14),
                                     38 + 44100));
    check("a tag chunk after the data", noteOf(path, 44100), path);

    // The note's header, and then over 4 GiB.
    ruvo::test::writeFile(path, leftTake(44100, 44100));
    ASSERT_EQ(::truncate(path.c_str(), 5ll << 30), 0);
    check("over 4 GiB", noteOf(path, 44100), path);
    ::unlink(path.c_str());

    // Shorter than its header; a RIFF size that is not the recorder's.
    ruvo::test::writeFile(path, leftTake(44100, 1000));
    check("shorter", noteOf(path, 44100), path);
    std::string wrongRiff = leftTake(44100, 88200);
    wrongRiff[4] = 1;
    ruvo::test::writeFile(path, wrongRiff);
    check("another RIFF size", noteOf(path, 44100), path);

    // A link at the take's path to the take itself, elsewhere.
    ruvo::test::writeFile(elsewhere, leftTake(44100, 88200));
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    note = noteOf(elsewhere, 44100);
    note.path = path;
    check("a link", note, elsewhere);
    ::unlink(path.c_str());

    // A named pipe: nothing waits for a writer.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    note.path = path;
    EXPECT_EQ(wavesizes::mendNotedTake(note).dataBytes, -1);
    EXPECT_EQ(wavesizes::heldDataBytes(path), -1);
    EXPECT_EQ(wavesizes::mendWaveSizes(path), -1);
}

// The writer sets the RIFF size, then the data size: a take killed between
// the two tells the new RIFF size with the old data size, and is mended
// when the note allows both sizes; a note that tells only the new one
// leaves the file alone.
TEST(WaveSizes, ATakeKilledBetweenItsHeadersTwoSizesIsMended)
{
    const std::string dir = ruvo::test::scratchDir("halfheader");
    struct Case
    {
        const char* name;
        std::uint32_t noteBefore, noteNow;  // the note's header line
        std::uint32_t held;                 // sample bytes in the file
        std::int64_t data;                  // what the header tells afterwards; -1: left alone
    } cases[] = {
        {"during the update", 44100, 88200, 88200, 88200},
        {"written on after it", 44100, 88200, 100000, 100000},
        {"a note without the old size", 88200, 88200, 88200, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".wav";
        std::string bytes = leftTake(44100, c.held);
        bytes.replace(4, 4, le32(38 + 88200));  // the new RIFF size, the old data size
        ruvo::test::writeFile(path, bytes);
        takenote::TFileNote note = noteOf(path);
        note.headerBefore = c.noteBefore;
        note.header = c.noteNow;
        const wavesizes::TMended mended = wavesizes::mendNotedTake(note);
        EXPECT_EQ(mended.dataBytes, c.data);
        const std::string after = ruvo::test::readText(path);
        ASSERT_EQ(after.size(), bytes.size()) << "never cut";
        if (c.data < 0) {
            EXPECT_EQ(after, bytes);
            continue;
        }
        EXPECT_TRUE(mended.changed);
        EXPECT_EQ(readLe32(after, 4), 38u + std::uint32_t(c.data));
        EXPECT_EQ(readLe32(after, 42), std::uint32_t(c.data));
        EXPECT_EQ(after.substr(46), bytes.substr(46)) << "the audio as it was";
    }
}
