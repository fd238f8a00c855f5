// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told of an audio file that is not read whole: where its
// audio ends early (a reader's readableEnd), the parts its decoder passed
// over (TWaveReader::passedOver) and the damaged stretches its reads met
// (TWaveReader::damage), in the interface language. The audio window says it
// in one box, batch conversion in its closing note, the benchmarks on their
// error output. A file read whole says nothing.
//
// Times are frames at the rate given with them. Nothing throws; any thread
// that may look up texts.
#pragma once

#include "platform/audiofile.h"

#include <cstdint>
#include <string>
#include <vector>

class TWaveReader;

// The parts of a file its decoder passed over (at `rate`), in words: one
// line a part, with the time at which the audio after it follows on (at most
// eight lines, then how many more); empty when there are none.
std::string passedOverText(const std::vector<pal::AudioPassedOver>& parts, double rate);

// `parts` and `damage` (frames at `from` Hz) at `to` Hz; a count that is not
// known (-1) stays so.
std::vector<pal::AudioPassedOver> passedOverAtRate(std::vector<pal::AudioPassedOver> parts, double from, double to);
std::vector<pal::AudioDamage> damageAtRate(std::vector<pal::AudioDamage> damage, double from, double to);

struct TAudioNote
{
    enum class Kind
    {
        Nothing,     // the file was read whole
        EndsEarly,   // only that the audio ends at `end`
        PassedOver,  // only parts passed over (`lines`)
        Damaged,     // damage inside the file, or several of these (`lines`)
    };
    Kind kind = Kind::Nothing;
    // EndsEarly: where the audio ends, in seconds.
    double endSeconds = 0;
    // PassedOver and Damaged: one line a part or stretch, in the order of
    // their place in the audio (at most eight, then how many more).
    std::string lines;

    bool empty() const { return kind == Kind::Nothing; }
    // The audio window's box: its title, and the text it and the
    // benchmarks give ("" for Nothing).
    std::string title() const;
    std::string text() const;
};

// The note on a file: `readableEnd` (-1: the audio does not end early) at
// `endRate`, `parts` and `damage` at `rate`. A damaged stretch after which
// no audio follows is where the audio ends, said once with readableEnd;
// stretches beyond that end are not said. A file whose audio only ends
// early, or whose parts are only passed over, is said in the words those
// alone had before stretches inside a file were said. A list of stretches
// as long as a decoder keeps (kMostDamagedStretches) may have been cut: how
// many more there are is said as "at least".
TAudioNote audioNote(std::int64_t readableEnd, double endRate, const std::vector<pal::AudioPassedOver>& parts,
                     const std::vector<pal::AudioDamage>& damage, double rate);
// The note on what `reader` has met so far.
TAudioNote audioNote(const TWaveReader& reader);
