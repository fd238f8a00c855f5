// SPDX-License-Identifier: GPL-3.0-or-later
// The note beside a take in the temporary folder that tells how much was
// recorded into it.
//
// The wave recorder makes the note when it opens the take's file (where it
// opens files anyway), fills it in through the descriptor when the take
// ends, without looking up any path on a disk that may not answer then, and
// removes it once the take's file is complete. A note that is still there at the next start
// belongs to a take whose end never reached the disk (the program ended
// while the disk held it back): the offer of left takes compares what the
// note says with what the file holds and tells the difference.
//
// The note is "<take>.recorded", one line of text: "recorded <sample bytes>
// <bytes per second>". Nothing throws; any thread, one call per take at a
// time.
#pragma once

#include <cstdint>

#include "foundation/hfilename.h"

namespace takenote {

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
// The note of a take; false when there is none or it is not one.
bool read(const hfilename& take, TRecorded& recorded);
// Removes the note, when there is one.
void remove(const hfilename& take);
// Whether a file is a take's note (by its name).
bool isNote(const hfilename& path);

}  // namespace takenote
