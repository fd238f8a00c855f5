// SPDX-License-Identifier: GPL-3.0-or-later
// What the person is told when an audio or MIDI device fails: what went
// wrong, then what to do about it, in the interface's language. Advice that
// sends the person somewhere names the whole way there, as the menus and
// pages are called ("Options, General Options, Devices").
//
// The platform layer's status texts (pal::audioStatusText and the MIDI
// status table of MacUtils) stay the program's own English words for the
// system log; the players, the capture and the MIDI outputs hand these to
// the windows instead.
//
// Every function looks its texts up when called (any thread).
#pragma once

#include <string>

namespace devicefailure {

// The chosen audio output is not among the devices.
std::string outputNotAvailable();
// The audio output is listed but cannot be opened or started: another
// program holds it, it went away since the list was read, or it offers
// nothing the audio can be played at.
std::string outputCannotOpen();

// No audio input can be used: none is chosen, or the chosen one is gone.
std::string inputNotAvailable();
// The audio input is listed but cannot be opened or started (also when it
// offers no sample rate, as a device held by another program does).
std::string inputCannotOpen();

// The MIDI output's failure with status `status` (a pal status of the MIDI
// layer, or of the built-in synthesiser's output unit); "" for 0.
std::string midiOutputFailure(int status);

// The built-in synthesiser (MIDI output 0), which plays through the audio
// output chosen in the options: there is no audio output at all; its audio
// output cannot be opened or started; its SoundFont (the file `soundFont`)
// cannot be read; the synthesiser itself cannot be made.
std::string synthNoOutput();
std::string synthOutputCannotOpen();
std::string synthNoSounds(const std::string& soundFont);
std::string synthCannotStart();

}  // namespace devicefailure
