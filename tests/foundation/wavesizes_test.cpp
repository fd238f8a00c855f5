// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of WAV files their writers never completed, set to the whole
// frames they hold: headers behind or ahead of the audio, a torn frame,
// chunks before the data, and files that are no WAV (left alone).
#include "foundation/wavesizes.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string le32(std::uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string le16(std::uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

std::uint32_t read32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
           | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// A 16-bit PCM format chunk of `channels`, with a zero extension size as
// the program's writer makes it (18 bytes) or without (16).
std::string formatChunk(std::uint16_t channels, bool extension)
{
    std::string body = le16(1) + le16(channels) + le32(22050) + le32(22050u * 2 * channels) + le16(2 * channels) + le16(16);
    if (extension)
        body += le16(0);
    return "fmt " + le32(std::uint32_t(body.size())) + body;
}

std::string riff(const std::string& chunks, std::uint32_t claimedRiff)
{
    return "RIFF" + le32(claimedRiff) + "WAVE" + chunks;
}

}  // namespace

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
        EXPECT_EQ(read32(mended, 4), mended.size() - 8);
        EXPECT_EQ(read32(mended, c.dataStart - 4), std::uint32_t(c.data));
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
