// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/options.h"

#include "foundation/binarystream.h"
#include "foundation/translation.h"

#include <stdexcept>

namespace Data {

namespace {

// The version written after the signature; readFrom rejects any stored version above it.
constexpr std::uint32_t kVersion = 10;

// Scalars are written raw, little-endian (the program runs on little-endian
// machines only, as the record format assumes).
template <typename T>
void put(Stream::TBinaryOut& out, const T& value)
{
    // Writes the value's bytes exactly as they lie in memory, so a field takes sizeof of its type
    // in the record.
    out.write(reinterpret_cast<const char*>(&value), sizeof value, true);
}

template <typename T>
void get(Stream::TBinaryIn& in, T& value)
{
    // Loads raw bytes straight into the object. Bool members are read with getBool instead, so a
    // stored byte other than 0 or 1 still becomes a valid bool.
    in.read(reinterpret_cast<char*>(&value), sizeof value);
}

void putBytes(Stream::TBinaryOut& out, const unsigned char* bytes, unsigned long n)
{
    out.write(reinterpret_cast<const char*>(bytes), n, true);
}

// A stored flag byte; any non-zero byte reads as true.
void getBool(Stream::TBinaryIn& in, bool& value)
{
    unsigned char b = 0;
    in.read(reinterpret_cast<char*>(&b), 1);
    value = b != 0;
}

void getBytes(Stream::TBinaryIn& in, unsigned char* bytes, unsigned long n)
{
    in.read(reinterpret_cast<char*>(bytes), n);
}

// A stored value outside [low, high] takes the default: a damaged or
// hand-made record must not reach a division or a huge allocation.
void keepInRange(std::int32_t& value, std::int32_t low, std::int32_t high, std::int32_t fallback)
{
    // Example: a stored slowAudioSpeed of 10 is below 25, so it becomes the default 50; a stored
    // 100 stays as it is.
    if (value < low || value > high)
        value = fallback;
}

void putString(Stream::TBinaryOut& out, const std::string& s)
{
    // readFrom reads strings back with operator>> on TBinaryIn, so this form and that operator
    // must stay paired.
    out.write(s.data(), s.size(), false);
}

}  // namespace

TOptions::TNoteEditor::TStave::TStave()
    : kind(0), flags1to4{1, 1, 1, 1}, flags5and6{1, 1}, flag7(0), value(4)
{
}

TOptions::TNoteEditor::TNoteEditor()
    : flags1to8{1, 0, 0, 1, 1, 0, 0, 0},
      value1(50),
      flags9to14{1, 1, 1, 0, 1, 1},
      value2(30),
      flags15to22{0, 1, 1, 1, 1, 1, 1, 0}
{
}

TOptions::TOptions()
    : midiOutputDevice("MIDI Mapper"),
      audioOutputDevice("Wave Mapper"),
      audioInputDevice("Wave Mapper")
{
    noteEditor.flags15to22[7] = 0;
}

void TOptions::writeTo(Stream::TBinaryOut& out) const
{
    out.write("Options", 8, true);  // the signature and its NUL
    put(out, kVersion);

    // The array's order is the stored order. readFrom's loop maps indices 0 to 6 to the same seven
    // bools, 7 to reserved1, 8 to largeIcons and 9 to reserved2, so reordering one side breaks the
    // other.
    const unsigned char flags[10] = {autoSaveInterface,
                                     autoSaveRecognitionSettings,
                                     askToClosePreviousWave,
                                     askToSaveUnsavedWave,
                                     askToSaveUnsavedMidi,
                                     autoOpenNoteEditor,
                                     autoOpenCompositionAnalysis,
                                     reserved1,
                                     largeIcons,
                                     reserved2};
    putBytes(out, flags, sizeof flags);
    putString(out, midiOutputDevice);
    putString(out, midiInputDevice);
    putString(out, audioOutputDevice);
    putString(out, audioInputDevice);
    // These bools are read back by getBool, one byte each.
    put(out, neverSendProgramChange);
    put(out, recordToTemporaryFiles);
    put(out, createSlowAudioImmediately);
    put(out, slowAudioSpeed);
    put(out, useHForSi);
    put(out, reserved4);
    // tempFolder is the last member but is stored here, between reserved4 and startUpWithWizard.
    putString(out, tempFolder);
    put(out, startUpWithWizard);
    put(out, showNews);
    put(out, reserved3);
    put(out, waveLatency);
    put(out, midiLatency);

    const TNoteEditor& e = noteEditor;
    putBytes(out, e.flags1to8, sizeof e.flags1to8);
    put(out, e.value1);
    putBytes(out, e.flags9to14, sizeof e.flags9to14);
    put(out, e.value2);
    putBytes(out, e.flags15to22, sizeof e.flags15to22);
    // notThree is derived from kind and written before it. readFrom reads it and discards it, so
    // its value never affects a loaded record.
    const unsigned char notThree = e.stave.kind != 3 ? 1 : 0;
    put(out, notThree);
    put(out, e.stave.kind);
    putBytes(out, e.stave.flags1to4, sizeof e.stave.flags1to4);
    putBytes(out, e.stave.flags5and6, sizeof e.stave.flags5and6);
    put(out, e.stave.flag7);
    put(out, e.stave.value);
}

void TOptions::readFrom(Stream::TBinaryIn& in)
{
    const std::uint32_t version = static_cast<std::uint32_t>(in.checkSignatureAndGetVersion("Options"));
    if (version > kVersion)
        throw std::runtime_error(LLL("Unknown data format version", 10197));

    // Versions 0 to 10 share this layout. Each item goes straight into its
    // member, so a short record leaves a mix of new and old values.
    unsigned char flags[10];
    // Only the seven true bool flags are listed, in stored order. Indices 7 to 9 are handled below
    // because the reserved bytes are kept verbatim and largeIcons is not adjacent to the others.
    bool* const flagMembers[] = {&autoSaveInterface,    &autoSaveRecognitionSettings, &askToClosePreviousWave,
                                 &askToSaveUnsavedWave, &askToSaveUnsavedMidi,        &autoOpenNoteEditor,
                                 &autoOpenCompositionAnalysis};
    for (int i = 0; i < 10; ++i) {
        getBytes(in, &flags[i], 1);
        // Bool flags become true for any non-zero byte, while reserved1 and reserved2 keep the
        // exact stored byte so that writeTo reproduces it.
        if (i < 7)
            *flagMembers[i] = flags[i] != 0;
        else if (i == 7)
            reserved1 = flags[i];
        else if (i == 8)
            largeIcons = flags[i] != 0;
        else
            reserved2 = flags[i];
    }
    in >> midiOutputDevice >> midiInputDevice >> audioOutputDevice >> audioInputDevice;
    getBool(in, neverSendProgramChange);
    getBool(in, recordToTemporaryFiles);
    getBool(in, createSlowAudioImmediately);
    get(in, slowAudioSpeed);
    // The fallback comes from a default-constructed TOptions, so the default of 50 is defined in
    // one place only. Example: a stored 200 is above 100 and becomes 50.
    keepInRange(slowAudioSpeed, kMinSlowAudioSpeed, kMaxSlowAudioSpeed, TOptions().slowAudioSpeed);
    getBool(in, useHForSi);
    get(in, reserved4);
    in >> tempFolder;
    getBool(in, startUpWithWizard);
    getBool(in, showNews);
    get(in, reserved3);
    get(in, waveLatency);
    // A stored -5 or 1000 ms falls outside 0 to 500 and becomes 0.
    keepInRange(waveLatency, 0, kMaxLatency, 0);
    get(in, midiLatency);
    keepInRange(midiLatency, 0, kMaxLatency, 0);

    TNoteEditor& e = noteEditor;
    getBytes(in, e.flags1to8, sizeof e.flags1to8);
    get(in, e.value1);
    getBytes(in, e.flags9to14, sizeof e.flags9to14);
    get(in, e.value2);
    getBytes(in, e.flags15to22, sizeof e.flags15to22);
    unsigned char notThree = 0;  // derived from the kind; read and dropped
    get(in, notThree);
    // kind goes into a local first; the member is only set at the end.
    std::int32_t kind = 0;
    get(in, kind);
    getBytes(in, e.stave.flags1to4, sizeof e.stave.flags1to4);
    getBytes(in, e.stave.flags5and6, sizeof e.stave.flags5and6);
    get(in, e.stave.flag7);
    get(in, e.stave.value);
    // kind is assigned only after every later field has been read. A record that is cut short
    // after kind throws before this line and leaves the previous kind in place.
    e.stave.kind = kind;
}

// Constructed with the defaults during static initialisation; a later readFrom overwrites it field
// by field.
TOptions Options;

}  // namespace Data
