// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzing entry points: each takes one input and runs it through a reader
// the way the program does, checking what must hold for every input. A
// broken rule aborts (so that libFuzzer, or the regression test, reports
// it); refused input is fine.
//
// The libFuzzer programs (scripts/fuzz.sh) call one of these from
// LLVMFuzzerTestOneInput; test_fuzz runs every saved input of
// tests/data/fuzz-regressions/<harness>/ through the same function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvo::fuzz {

// MIDI file: import, write, import again (the written file must be taken),
// and the document's XML must load back.
int midiReader(const std::uint8_t* data, std::size_t size);
// Audio file: loaded as cached samples at 22050 Hz (the program's loader)
// and read through the window at its start, middle and end.
int audioLoader(const std::uint8_t* data, std::size_t size);
// XML forms of the notes document, the recognition settings, the equalizer,
// the spectrogram and the features: read, write, read again, write again;
// both writes must agree.
int xmlReaders(const std::uint8_t* data, std::size_t size);
// Binary records and base64: whatever the bytes, reads end in the record
// error or in data, never beyond the input.
int binaryRecords(const std::uint8_t* data, std::size_t size);

// The notes the wave recorder leaves beside its takes (length notes and
// file notes): what is read is within what a take can have, and a file note
// written again reads the same.
int takeNotes(const std::uint8_t* data, std::size_t size);

// Aborts with a message when `condition` is false.
void require(bool condition, const char* what);

}  // namespace ruvo::fuzz
