// SPDX-License-Identifier: GPL-3.0-or-later
// Names of pitch classes, General MIDI programs and General MIDI percussion
// notes.
#pragma once

#include <array>
#include <string>

// Pitch-class names, index = pitch class (0 = C). The "H" tables name the two
// upper notes B and H, the "B" tables A#/Bb and B.
extern const char* const NoteNames[12];
extern const char* const NoteFlatNames[12];
extern const char* const NoteNamesB[12];
extern const char* const NoteFlatNamesB[12];

// The naming switch: true (the start value) selects the H naming. Written by
// the GUI thread when the options are applied, read by anyone.
void setUseNoteforSi(bool useH);
bool getUseNoteforSi();

// The name of pitch class i mod 12 (a negative i is taken modulo 12 too),
// from the sharp or the flat table of the current naming.
std::string getNoteName(int i, bool sharp);
std::string getNoteName(int i, bool sharp, bool useH);

// Translated General MIDI names: GMPatchNames()[program] for programs 0..127
// ("0 Acoustic Grand Piano"), GMDrumNames()[note - 35] for percussion notes
// 35..81 ("35 Acoustic Bass Drum"). The tables are filled through LLL on
// first use (not by a static initialiser), so that the first lookup happens
// after the settings store and the translator can be reached; the texts stay
// valid until the program exits.
const std::array<const char*, 128>& GMPatchNames();
const std::array<const char*, 47>& GMDrumNames();
constexpr int GMDrumFirstNote = 35;
