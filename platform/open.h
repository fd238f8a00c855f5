// SPDX-License-Identifier: GPL-3.0-or-later
// Handing links, files and folders to the desktop, and starting the audio
// set-up utility.
#pragma once

#include <string>
#include <vector>

namespace pal {

// The program that opens targets: $RUVO_OPEN_PROGRAM when set and not
// empty (tests point it at a recorder), else "xdg-open".
std::string openProgram();

// Starts the open program with `utf8` (a link exactly as given, or a file or
// folder path) as its one and only argument. No shell is involved, so spaces,
// quotes, semicolons and other special characters reach the program as they
// are. The program is started detached and not waited for: without a
// desktop, xdg-open may fall back to a text-mode browser and never return.
// Returns status::kOk when the program was started, status::kFileNotFound
// when it could not be. Its own exit status is not looked at. Any thread.
int openTarget(const std::string& utf8);

// The programs audioSetupProgram() looks for, in its order:
// $RUVO_AUDIO_SETUP_PROGRAM alone when set (none when it is empty), else
// pavucontrol, pavucontrol-qt and qasmixer.
std::vector<std::string> audioSetupCandidates();

// The audio and MIDI set-up utility: $RUVO_AUDIO_SETUP_PROGRAM when set (an
// empty value means there is none), else the first of pavucontrol,
// pavucontrol-qt and qasmixer found on the PATH. Empty when there is none.
std::string audioSetupProgram();

// Starts audioSetupProgram() detached, without arguments. status::kOk when it
// was started; status::kFileNotFound when there is none or it cannot start.
int openAudioSetup();

}  // namespace pal
