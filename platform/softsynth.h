// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in software synthesiser: FluidSynth with a General MIDI SoundFont,
// rendered through an AudioOutputUnit on a chosen output device, followed by
// our own peak limiter.
//
// The SoundFont is the file named by RUVO_SOUNDFONT, else
// /usr/share/sounds/sf2/FluidR3_GM.sf2, else .../TimGM6mb.sf2, else
// .../default-GM.sf2. It is loaded on the first open and kept for the life of
// the process; close, open and reset never load it again. A SoundFont that
// could not be loaded (missing, or not a SoundFont) is tried again at the
// next open.
//
// The program has one synthesiser (the MIDI output's device 0); make one
// SoftSynth. Its methods are called from any thread (the main thread and the
// live-recognition processing thread both send); FluidSynth's thread-safe
// interface serialises them against the render thread.
#pragma once

#include "platform/audiohw.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pal {

class SoftSynth
{
public:
    // The rate the synthesiser renders at; the output unit resamples when the
    // device lacks it.
    static constexpr double kSampleRate = 44100;
    // The limiter's ceiling, full scale 1 (-1 dBFS).
    static constexpr float kLimiterCeiling = 0.891f;

    SoftSynth();
    ~SoftSynth();  // close()
    SoftSynth(const SoftSynth&) = delete;
    SoftSynth& operator=(const SoftSynth&) = delete;

    // Loads the SoundFont if this is the first open, puts the synthesiser in
    // its power-on state (all notes off, controllers and programs reset),
    // then opens and starts an output unit on `device` (0 = the system's
    // default output). An open synthesiser is closed first. Status 0;
    // status::kUnitInvalidFile when no SoundFont can be loaded ("SoundFont
    // not found: PATH ..." naming the packages that provide one, or
    // "SoundFont could not be loaded: PATH", in lastErrorText);
    // status::kUnitFailedInitialization when FluidSynth cannot be made; the
    // output unit's status when the device cannot be opened or started
    // (status::kBadDevice and "No audio output device" when there is none).
    int open(AudioDeviceID device);
    // What went wrong in the last open, in words; "" after a successful one
    // or when there is nothing more to say than the status.
    std::string lastErrorText() const;
    // Which part failed in the last open: none; no audio output at all; the
    // output device (it cannot be opened or started); the SoundFont; the
    // synthesiser itself.
    enum class Failure { None, NoOutput, Output, SoundFont, Engine };
    Failure lastFailure() const;
    // Stops and closes the output; the synthesiser and its SoundFont stay.
    void close();
    bool isOpen() const;

    // Back to the power-on state without touching the device or the
    // SoundFont: all sound off, controllers and programs reset.
    int reset();

    // One channel message: status byte (0x80..0xEF) and its data bytes.
    // Other statuses are ignored. Status 0, or status::kUnitCannotDoInCurrentContext
    // while closed.
    int shortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    // The SoundFont file that is (or would be) loaded.
    static std::string soundFontPath();

private:
    class Private;
    std::unique_ptr<Private> d;
};

}  // namespace pal
