// SPDX-License-Identifier: GPL-3.0-or-later
// The "Virtual" audio device type: in-process audio devices for machines
// without a sound card (tests, CI), selected by RUVO_AUDIO_BACKEND=virtual.
//
// Devices: "Virtual Input" (two input channels) and "Virtual Output" (two
// output channels). Their sample rates come from RUVO_VIRTUAL_RATES, a comma
// list of rates in Hz ("44100,48000" when unset; set but empty, the devices
// offer no rate at all). Buffer sizes 256, 512 (the default), 1024, 2048.
//
// Once started, a device calls its callback on its own thread one buffer at a
// time, paced in real time; RUVO_VIRTUAL_SPEED (a factor, default 1) > 1
// runs faster.
// - "Virtual Input" plays the audio file named by RUVO_VIRTUAL_INPUT (read
//   when the device is opened; any format the audio file layer reads,
//   resampled to the device rate when its rate differs). Device channel c
//   carries file channel c, a mono file carries its channel on both; after
//   the file's end, and without a file, the input is silence. The first
//   callback after start gets the file's first frames. 16-bit samples s
//   arrive as s / 32768 exactly.
// - "Virtual Output" discards what the callback writes, or, when
//   RUVO_VIRTUAL_OUTPUT names a file, writes it there as a 16-bit PCM WAV
//   (one channel per active output channel, rounded x * 32768 clipped, so
//   16-bit input comes back bit for bit). The file is made when the device
//   is opened and finished when it is closed.
// The environment is read each time a device is opened.
//
// For tests, testing::setVirtualInputGate holds "Virtual Input" back to the
// pace of whatever consumes it.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace pal {

// The device-type name and the device names.
extern const char* const kVirtualTypeName;    // "Virtual"
extern const char* const kVirtualInputName;   // "Virtual Input"
extern const char* const kVirtualOutputName;  // "Virtual Output"

std::unique_ptr<juce::AudioIODeviceType> createVirtualAudioDeviceType();

namespace testing {
// While set: before each block of "Virtual Input", its device thread waits
// until `ready` returns true (asked again every millisecond; stopping the
// device ends the wait), so that the input cannot run ahead of what `ready`
// watches, a capture's consumer say: on a slow or busy machine the input
// slows down instead of overrunning it. The real-time pace (and
// RUVO_VIRTUAL_SPEED) still holds as the fastest. Taken when a device starts;
// `ready` runs on the device's thread. Null (the default): the clock alone.
void setVirtualInputGate(std::function<bool()> ready);
}  // namespace testing

}  // namespace pal
