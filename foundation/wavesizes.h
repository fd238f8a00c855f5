// SPDX-License-Identifier: GPL-3.0-or-later
// The two size fields of a RIFF WAVE file set to what the file holds.
//
// A WAV file whose writer never completed it (the program was killed, the
// disk filled up) holds more audio than its header says, or a torn last
// frame: readers that trust the header lose the end. mendWaveSizes makes the
// header tell the whole frames that follow the data chunk's start.
//
// Reads the file's first chunks only (at most kMaxChunks of them), whatever
// they claim. Nothing throws: -1 tells a failure. Any thread, one call per
// file at a time.
#pragma once

#include <cstdint>

#include "foundation/hfilename.h"

namespace wavesizes {

// Chunks looked at before the data chunk; a file with more is left alone.
constexpr int kMaxChunks = 64;

// Sets the RIFF size and the data chunk's size of the WAV file at `path` to
// the whole frames (the format chunk's block align) from the data chunk's
// start to the end of the file, at most what 32-bit sizes can tell; bytes
// beyond them (a torn frame) are cut off. Nothing else in the file changes.
// The data bytes it now says it holds; -1 when the file is no RIFF WAVE with
// a format chunk before its data chunk, or cannot be read or changed.
std::int64_t mendWaveSizes(const hfilename& path);

// The data bytes mendWaveSizes would set, without changing the file; -1 as
// there.
std::int64_t heldDataBytes(const hfilename& path);

}  // namespace wavesizes
