// SPDX-License-Identifier: GPL-3.0-or-later
// The two size fields of a RIFF WAVE file set to what the file holds.
//
// A WAV file whose writer never completed it (the program was killed, the
// disk filled up) holds more audio than its header says, or a torn last
// frame: readers that trust the header lose the end. mendWaveSizes makes the
// header tell the whole frames that follow the data chunk's start.
//
// Files that ended processes left are opened without following links or
// waiting (hfile::openOwnFile): only regular files of this user's are read
// or changed. A writer mending the file it has just written
// (mendWrittenWave) opens it as it did. Reads the file's first chunks only
// (at most kMaxChunks of them), whatever they claim. Nothing throws: -1
// tells a failure. Any thread, one call per file at a time.
#pragma once

#include <cstdint>

#include "foundation/hfilename.h"
#include "foundation/takenote.h"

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
// The same for the file a writer has just written at `path`, through links
// as the writer reached it, whoever owns it.
std::int64_t mendWrittenWave(const hfilename& path);

// A take the recorder left in a file of the user's (takenote::TFileNote),
// mended only while the file is what the recorder left: the very file
// (device and inode, a regular file of this user's, reached without a link),
// its header telling one of the note's data sizes (and the RIFF size the
// recorder writes for one of them: an update killed between the two sizes
// leaves the new RIFF size with the old data size), at least that long, and
// what follows those data no other chunk and no more than the recorder can
// have written since its last header update. The sizes are then set to the
// whole frames from the data chunk's start to the end of the file; the file
// is never shortened (a torn last frame stays outside the RIFF chunk).
struct TMended
{
    std::int64_t dataBytes = -1;  // what the header tells now; -1: left alone
    bool changed = false;
};
TMended mendNotedTake(const takenote::TFileNote& note);

// The data bytes mendWaveSizes would set, without changing the file; -1 as
// there.
std::int64_t heldDataBytes(const hfilename& path);

}  // namespace wavesizes
