// SPDX-License-Identifier: GPL-3.0-or-later
// What live recognition asks of the parts above it (the equalizer module,
// the options and recognition settings dialogs). The application shell sets
// these at start-up; an empty function means the part is not there and the
// request does nothing (a dialog that is not there counts as cancelled).
// Main thread.
#pragma once

#include <functional>

class TEqualizerListener;

namespace rtshell {

// Registers a listener of equalizer changes (once per listener).
extern std::function<void(TEqualizerListener*)> addEqualizerListener;
// The options dialog on its devices page, modally; true when accepted.
extern std::function<bool()> showOptionsDevices;
// The recognition settings dialog on its MIDI page, modally; its result
// (1 = accepted).
extern std::function<int()> showSettingsMidi;
// The equalizer window, modally.
extern std::function<void()> showEqualizer;
// The equalizer's current 84 gains 0..1000 (the live window starts from
// them); empty: those of Data::AlgorithmSettings.
extern std::function<void(int* gains)> readEqualizerGains;

}  // namespace rtshell
