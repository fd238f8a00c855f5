// SPDX-License-Identifier: GPL-3.0-or-later
// The note frequency table: keys 0..83 (C1..B7, key 0 = MIDI note 24) in Hz,
// equal temperament from A4 = 440 Hz (key 45), rounded to 0.01 Hz.
#pragma once

extern const double NotesF[84];
