// SPDX-License-Identifier: GPL-3.0-or-later
// Small files the document and window tests open: generated on the spot.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "foundation/binarystream.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "tests/support/synth.h"

namespace ruvo::test {

// A mono 16-bit WAV at 22050 Hz holding an A4 of `seconds`.
inline std::string writeToneWav(const std::string& path, double seconds)
{
    synth::TSignal signal(seconds);
    signal.note(69, 0.0, seconds);
    synth::writeWav16(path, signal);
    return path;
}

// A Standard MIDI File with `count` quarter notes from C2 up.
inline std::string writeMidiSteps(const std::string& path, int count)
{
    TNotes notes;
    for (int i = 0; i < count; ++i)
        notes.InsertNote(i * 11025, (i + 1) * 11025, static_cast<unsigned char>(36 + i), 0, 0, 1, 1);
    Stream::TMemoryOut image;
    Notes::transmid(notes, image);
    EXPECT_TRUE(image.saveToFile(path));
    return path;
}

}  // namespace ruvo::test
