// SPDX-License-Identifier: GPL-3.0-or-later
// The note of a take into a file of the user's, as the recorder leaves it
// when its header last told `told` bytes of 44,100 bytes a second: the
// tests of mending and of left takes write it beside their files.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/takenote.h"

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
