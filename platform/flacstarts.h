// SPDX-License-Identifier: GPL-3.0-or-later
// Where a reading of a FLAC file can start as from the file's start, as the
// FLAC decoder's reading from the start noted them: the first frames of parts
// of another rate (FlacPartStart lists, noteFlacPartStart), and the frames a
// reading of a file read whole at the open can start from (FlacRestarts).
// Each decoder has its own; it is used by the thread that reads the file.
#pragma once

#include "platform/flacscan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pal::audiofile_internal {

// The places a reading may start from, kept for seeks in a file read whole
// at the open (at least a window of bytes apart, and the first frame read
// after each damaged stretch), and the parts of another rate kept.
constexpr std::size_t kFlacMostStarts = 8192;

// Where a file can be read from as from its start, as a reading from the
// start reads on there: a frame that reading took whole, at a window of
// bytes from the one before or right after damage, or the first frame of a
// part of another rate than the part before, right after it (the resamplers
// start afresh there).
struct FlacPartStart
{
    std::int64_t offset;    // of the frame
    std::int64_t at;        // the sample delivered first from there
    std::int64_t expected;  // the frame's place by the numbering
    std::int64_t shift;     // the numbering's shift there
    std::int64_t credit;    // what the reading had of bytes given again (see FlacFrameDecoder::credit)
    std::int64_t givenTo;   // and how far it had given libFLAC bytes
    // How far the reading had looked at the frames after a frame whose
    // number did not fit (see FlacDecoder's streamGoesOnAfter).
    std::int64_t walkedTo = 0;
};

// Notes in `parts` (by sample, ascending) the start of a part of another
// rate than the frames before it, up to kFlacMostStarts of them. A place
// where nothing has been delivered yet is none: a reading from the file's
// start gets there as it is, and a seek to the start that began there would
// pass over the damage before it.
void noteFlacPartStart(std::vector<FlacPartStart>& parts, const FlacPartStart& start);

// Where readings of a file read whole at the open start from (by sample,
// ascending), noted by the open's reading.
class FlacRestarts
{
public:
    // Notes a frame a reading can start from: the first frame after damage,
    // otherwise one at least a window of bytes (more, see below) after the
    // one before, or after the stream's first frame at `firstFrame`. Past
    // kFlacMostStarts every other one is dropped and the bytes between them
    // doubled. As for parts, no place where nothing has been delivered yet.
    void note(const FlacPartStart& start, bool afterDamage, std::int64_t firstFrame);
    const std::vector<FlacPartStart>& starts() const { return mStarts; }
    // The places another reading of the file noted.
    void recall(const std::vector<FlacPartStart>& starts) { mStarts = starts; }
    void clear() { mStarts.clear(); }

private:
    std::vector<FlacPartStart> mStarts;
    // The bytes between the places noted at least.
    std::int64_t mApart = static_cast<std::int64_t>(kFlacWindow);
};

}  // namespace pal::audiofile_internal
