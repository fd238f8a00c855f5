// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV writer: header fields, sample bytes, size patching, failures.
#include "model/wavewriter.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::uint32_t u32(const std::vector<char>& b, std::size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8
           | static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::vector<char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
std::string text(const std::vector<char>& b, std::size_t at, std::size_t n)
{
    return std::string(b.begin() + at, b.begin() + at + n);
}

// A writer whose count can be put near the limit a WAV file can describe.
class NearlyFullWriter : public TWaveFileWriter
{
public:
    void setBytesWritten(std::uint64_t n) { bytesWritten = n; }
};

}  // namespace

TEST(WaveFileWriter, HeaderOfEmptyAndFilledFiles)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-header");
    struct Case
    {
        unsigned long rate;
        unsigned short channels, bits;
        std::vector<unsigned char> samples;
        std::uint16_t blockAlign;
        std::uint32_t bytesPerSecond;
    };
    std::vector<unsigned char> thousand(1000);
    for (std::size_t i = 0; i < thousand.size(); ++i)
        thousand[i] = static_cast<unsigned char>(i * 7);
    const Case cases[] = {
        {22050, 2, 16, {}, 4, 88200},
        {8000, 1, 8, {0, 1, 128, 255, 17}, 1, 8000},
        {44100, 2, 16, thousand, 4, 176400},
        {48000, 6, 8, thousand, 6, 288000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels) + "/" + std::to_string(c.bits));
        const std::string path = dir + "h.wav";
        TWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path, c.rate, c.channels, c.bits));
        EXPECT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.GetLastError() == nullptr) << writer.GetLastError();
        if (!c.samples.empty()) {
            ASSERT_TRUE(writer.Write(c.samples.data(), c.samples.size()));
        }
        writer.Close();
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_TRUE(writer.GetLastError() == nullptr) << writer.GetLastError();
        EXPECT_EQ(writer.GetBytesWritten(), c.samples.size());  // kept after Close

        const std::vector<char> b = ruvo::test::readFile(path);
        ASSERT_EQ(b.size(), 46 + c.samples.size());
        EXPECT_EQ(text(b, 0, 4), "RIFF");
        EXPECT_EQ(u32(b, 4), 38 + c.samples.size());
        EXPECT_EQ(text(b, 8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(b, 16), 18u);
        EXPECT_EQ(u16(b, 20), 1);
        EXPECT_EQ(u16(b, 22), c.channels);
        EXPECT_EQ(u32(b, 24), c.rate);
        EXPECT_EQ(u32(b, 28), c.bytesPerSecond);
        EXPECT_EQ(u16(b, 32), c.blockAlign);
        EXPECT_EQ(u16(b, 34), c.bits);
        EXPECT_EQ(u16(b, 36), 0);
        EXPECT_EQ(text(b, 38, 4), "data");
        EXPECT_EQ(u32(b, 42), c.samples.size());
        // 8-bit samples unchanged; 16-bit ones little-endian (the same bytes
        // on a little-endian machine).
        EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), b.begin() + 46,
                               [](unsigned char x, char y) { return x == static_cast<unsigned char>(y); }));
    }
}

TEST(WaveFileWriter, SixteenBitSamplesAreLittleEndianAndWhole)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-16");
    TWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(dir + "s.wav", 22050, 1, 16));
    const std::int16_t samples[] = {0x1234, -2};
    ASSERT_TRUE(writer.Write(samples, 4));
    // A last odd byte is neither written nor counted, so the header matches.
    ASSERT_TRUE(writer.Write(samples, 3));
    EXPECT_EQ(writer.GetBytesWritten(), 6u);
    writer.Close();
    const std::vector<char> b = ruvo::test::readFile(dir + "s.wav");
    ASSERT_EQ(b.size(), 52u);
    EXPECT_EQ(static_cast<unsigned char>(b[46]), 0x34);
    EXPECT_EQ(static_cast<unsigned char>(b[47]), 0x12);
    EXPECT_EQ(static_cast<unsigned char>(b[48]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(b[49]), 0xFF);
    EXPECT_EQ(u32(b, 42), 6u);
    EXPECT_EQ(u32(b, 4), 44u);
}

TEST(WaveFileWriter, OpenChecksInOrder)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-open");
    struct Case { unsigned long rate; unsigned short channels, bits; const char* error; };
    const Case cases[] = {
        {22050, 2, 12, "Invalid bits per sample."},
        {22050, 2, 64, "Invalid bits per sample."},
        {22050, 2, 0, "Invalid bits per sample."},
        {22050, 0, 24, "Invalid channel count."},
        {0, 0, 24, "Invalid samples per second."},
    };
    for (const Case& c : cases) {
        TWaveFileWriter writer;
        EXPECT_FALSE(writer.Open(dir + "x.wav", c.rate, c.channels, c.bits));
        ASSERT_NE(writer.GetLastError(), nullptr);
        EXPECT_STREQ(writer.GetLastError(), c.error);
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(dir + "x.wav"));
    }

    TWaveFileWriter writer;
    EXPECT_FALSE(writer.Open(dir + "no/such/folder/x.wav", 22050, 1, 16));
    EXPECT_STREQ(writer.GetLastError(), "Cannot open file");
    EXPECT_FALSE(writer.Open(dir, 22050, 1, 16));  // a folder
    EXPECT_STREQ(writer.GetLastError(), "Cannot open file");
    EXPECT_FALSE(writer.Write("ab", 2));  // not open: fails through the stream

    // A second Open keeps the first file open and untouched.
    ASSERT_TRUE(writer.Open(dir + "first.wav", 22050, 1, 8));
    EXPECT_FALSE(writer.Open(dir + "second.wav", 44100, 2, 16));
    EXPECT_STREQ(writer.GetLastError(), "File is already opened.");
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir + "second.wav"));
    ASSERT_TRUE(writer.Write("abc", 3));
    writer.Close();
    EXPECT_EQ(ruvo::test::readFile(dir + "first.wav").size(), 49u);
}

TEST(WaveFileWriter, ResetAndDestructionLeaveCompleteFiles)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-reset");
    {
        TWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(dir + "reset.wav", 8000, 1, 8));
        ASSERT_TRUE(writer.Write("abcd", 4));
        writer.Reset();
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(writer.GetBytesWritten(), 0u);
        // Opened again after Close.
        ASSERT_TRUE(writer.Open(dir + "again.wav", 8000, 1, 8));
        ASSERT_TRUE(writer.Write("xy", 2));
    }  // destroyed while open
    const std::vector<char> reset = ruvo::test::readFile(dir + "reset.wav");
    ASSERT_EQ(reset.size(), 50u);
    EXPECT_EQ(u32(reset, 42), 4u);
    const std::vector<char> again = ruvo::test::readFile(dir + "again.wav");
    ASSERT_EQ(again.size(), 48u);
    EXPECT_EQ(u32(again, 4), 40u);
    EXPECT_EQ(u32(again, 42), 2u);
}

// More data than the header's 32-bit sizes can describe is refused, and the
// sizes written at Close are the largest a WAV file can hold, not wrapped.
TEST(WaveFileWriter, RefusesDataBeyondWhatAWavFileCanDescribe)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-limit");
    NearlyFullWriter writer;
    ASSERT_TRUE(writer.Open(dir + "big.wav", 8000, 1, 8));
    writer.setBytesWritten(TWaveFileWriter::kMaxDataBytes - 4);
    EXPECT_FALSE(writer.Write("abcdefgh", 8));
    EXPECT_STREQ(writer.GetLastError(), "Cannot write file");
    EXPECT_EQ(writer.GetBytesWritten(), TWaveFileWriter::kMaxDataBytes - 4);
    EXPECT_TRUE(writer.Write("abcd", 4));
    EXPECT_EQ(writer.GetBytesWritten(), TWaveFileWriter::kMaxDataBytes);
    EXPECT_FALSE(writer.Write("a", 1));
    writer.Close();
    const std::vector<char> b = ruvo::test::readFile(dir + "big.wav");
    EXPECT_EQ(u32(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, 42), 0xFFFFFFFFu - 38);
}

// A write that fails half-way (the disk fills up at 4096 bytes) leaves the
// whole frames that reached the file: Close sets the count, the header and
// the file's length to them, for a file reached through a link (where the
// user chose to record) as for one named directly.
TEST(WaveFileWriter, AFailedWriteLeavesTheWholeFramesOnDisk)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-full");
    const std::string file = dir + "take.wav";
    const std::string link = dir + "link to take.wav";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::vector<char> samples(20000, 3);
    for (const std::string& path : {file, link}) {
        SCOPED_TRACE(path);
        std::remove(file.c_str());
        TWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path, 44100, 2, 16));
        ASSERT_TRUE(writer.Write(samples.data(), 4000));
        {
            struct rlimit old {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
            struct Limit
            {
                rlimit old;
                void (*handler)(int);
                ~Limit()
                {
                    ::setrlimit(RLIMIT_FSIZE, &old);
                    std::signal(SIGXFSZ, handler);
                }
            } limit{old, std::signal(SIGXFSZ, SIG_IGN)};
            struct rlimit small = old;
            small.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            EXPECT_FALSE(writer.Write(samples.data(), samples.size()));
            writer.Close();
        }
        EXPECT_STREQ(writer.GetLastError(), "Cannot write file");
        // 4050 sample bytes reached the file: 1012 stereo frames and a torn one.
        EXPECT_EQ(writer.GetBytesWritten(), 4048u);
        const std::vector<char> b = ruvo::test::readFile(file);
        ASSERT_EQ(b.size(), 46u + 4048);
        EXPECT_EQ(u32(b, 4), 38u + 4048);
        EXPECT_EQ(u32(b, 42), 4048u);
    }
}

// The recorder's writer completes the header in place at the end: a named
// pipe under the name (read or not) is refused at once and stays a pipe; a
// character device is written into, stays a device, and the write is not
// reported as failed for a sync the device has no use for.
TEST(WaveFileWriter, PipesAreRefusedAndDevicesWrittenInto)
{
    const std::string dir = ruvo::test::scratchDir("wavewriter-pipe");
    const std::string pipe = dir + "take.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader, so that an open for writing does not wait.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    TWaveFileWriter writer;
    EXPECT_FALSE(writer.Open(pipe, 22050, 1, 16));
    EXPECT_STREQ(writer.GetLastError(), "Audio is written into files, not into named pipes, sockets or disk devices.");
    EXPECT_EQ(ruvo::test::fileKind(pipe), static_cast<mode_t>(S_IFIFO));
    ::close(reader);
    if (!ruvo::test::makeNullDevice(dir + "null.wav"))
        GTEST_SKIP() << "only root makes a device";
    ASSERT_TRUE(writer.Open(dir + "null.wav", 22050, 1, 16)) << writer.GetLastError();
    const std::int16_t samples[4] = {1, 2, 3, 4};
    EXPECT_TRUE(writer.Write(samples, sizeof samples));
    writer.Close();
    EXPECT_TRUE(writer.GetLastError() == nullptr) << writer.GetLastError();
    EXPECT_EQ(ruvo::test::fileKind(dir + "null.wav"), static_cast<mode_t>(S_IFCHR));
}
