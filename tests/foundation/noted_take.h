// SPDX-License-Identifier: GPL-3.0-or-later
// A take into a file of the user's as the recorder leaves it when the
// process is killed (leftTake, made of the WAV pieces below), and its note,
// as the recorder leaves it when the take's header last told `told` bytes of
// 44,100 bytes a second (noteOf): the tests of mending and of left takes
// write them.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/takenote.h"

inline std::string le32(std::uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

inline std::string le16(std::uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

// A 16-bit PCM format chunk of `channels`, with a zero extension size as
// the program's writer makes it (18 bytes) or without (16).
inline std::string formatChunk(std::uint16_t channels, bool extension)
{
    std::string body = le16(1) + le16(channels) + le32(22050) + le32(22050u * 2 * channels) + le16(2 * channels) + le16(16);
    if (extension)
        body += le16(0);
    return "fmt " + le32(std::uint32_t(body.size())) + body;
}

inline std::string riff(const std::string& chunks, std::uint32_t claimedRiff)
{
    return "RIFF" + le32(claimedRiff) + "WAVE" + chunks;
}

// A take the recorder left in a file of the user's, mono 16-bit at 22050 Hz
// (44100 bytes a second): its header tells `told` sample bytes, the file
// holds `held` of them and a torn byte (its note: noteOf).
inline std::string leftTake(std::uint32_t told, std::uint32_t held)
{
    return riff(formatChunk(1, true) + "data" + le32(told) + std::string(held, '\x05') + '\x7f', 38 + told);
}

inline takenote::TFileNote noteOf(const std::string& path, std::uint32_t told = 44100)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    takenote::TFileNote note;
    note.headerBefore = note.header = told;
    note.recorded.bytesPerSecond = 44100;
    note.device = static_cast<std::uint64_t>(info.st_dev);
    note.inode = static_cast<std::uint64_t>(info.st_ino);
    note.path = path;
    return note;
}
