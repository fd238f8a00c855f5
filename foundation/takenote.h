// SPDX-License-Identifier: GPL-3.0-or-later
// The notes the wave recorder keeps beside its takes while it writes them.
//
// A take in the temporary folder has a length note, "<take>.recorded", one
// line of text: "recorded <sample bytes> <bytes per second>". The recorder
// makes it when it opens the take's file (where it opens files anyway),
// fills it in through the descriptor when the take ends, without looking up
// any path on a disk that may not answer then, and removes it once the
// take's file is complete. A note that is still there at the next start
// belongs to a take whose end never reached the disk (the program ended
// while the disk held it back): the offer of left takes compares what the
// note says with what the file holds and tells the difference.
//
// A take into a file of the user's has a file note in the process's folder
// (hfile::noteTakeFile) that says what the recorder last wrote into the
// file, so that a start after the process ended can mend that very file and
// nothing else (wavesizes::mendNotedTake). Its text, fixed widths first so
// that each part is replaced in place:
//   "header <data size before> <data size now>\n"        (kHeaderLine bytes)
//   "recorded <sample bytes> <bytes per second>\n"         (kRecordedLine bytes)
//   "<device> <inode>\n<absolute path>"
// The header line holds the data sizes the file's header told before and
// after the recorder's last update of it (the same two while no update is
// under way); the recorded line holds 0 sample bytes until the take ends.
//
// Numbers are read strictly: decimal digits only, within what a take can
// hold; any other note tells nothing. Nothing throws; any thread, one call
// per take at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/hfilename.h"

namespace takenote {

// The most sample bytes a take holds (what a WAV header can tell), and the
// most bytes per second any input gives.
constexpr std::uint64_t kMostBytes = 0xFFFFFFFFull;
constexpr std::uint64_t kMostBytesPerSecond = 100000000ull;
// The recorder brings a take's header up to date at least this often
// while the disk takes what it writes: what a file holds beyond its header
// is never more than this many seconds of audio (and a buffer).
constexpr unsigned kMostSecondsBeyondHeader = 8;

struct TRecorded
{
    std::uint64_t bytes = 0;        // sample bytes recorded into the take
    unsigned bytesPerSecond = 0;
};

// The note's path for a take.
hfilename pathOf(const hfilename& take);
// Makes an empty note (one that tells nothing yet): its descriptor, or -1.
int create(const hfilename& take);
// Fills in the note made by create; false when it could not be written.
bool put(int fd, const TRecorded& recorded);
// Closes the note's descriptor (when >= 0) and removes the note.
void finish(int fd, const hfilename& take);
// The note of a take; false when there is none or it is not one (a link, a
// pipe, another user's file, numbers no take can have).
bool read(const hfilename& take, TRecorded& recorded);
// The same for a note's text.
bool parse(const char* text, std::size_t size, TRecorded& recorded);
// Removes the note, when there is one.
void remove(const hfilename& take);
// Whether a file is a take's note (by its name).
bool isNote(const hfilename& path);

// A file note (above).
struct TFileNote
{
    std::uint32_t headerBefore = 0;  // data sizes the header told before
    std::uint32_t header = 0;        // and after the last update
    TRecorded recorded;              // bytes 0 until the take ended
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path;
};
constexpr std::size_t kHeaderLine = 29;
constexpr std::size_t kRecordedLine = 41;
// The whole text of a file note.
std::string fileNoteText(const TFileNote& note);
// Replaces the header line of the file note open at `fd` (nothing for -1).
bool putHeader(int fd, std::uint32_t before, std::uint32_t now);
// Replaces its recorded line.
bool putRecorded(int fd, const TRecorded& recorded);
// Reads a file note's text; false when it is not one.
bool parseFileNote(const char* text, std::size_t size, TFileNote& note);

}  // namespace takenote
