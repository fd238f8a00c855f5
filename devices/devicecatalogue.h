// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of audio input and output devices, by name.
//
// Built on the platform layer's kept device types (pal::withAudioDeviceTypes:
// ALSA and JACK on a user's machine, only "Virtual" with
// RUVO_AUDIO_BACKEND=virtual). Lookups read the catalogue as last built; the
// name lists (shown to the user) and a name not found rescan the devices
// first. Main thread only; no lock.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <string>
#include <vector>

namespace audio::devices {

// The name given for a name that no device has.
extern const std::string InvalidDevice;  // "Invalid Device"

// Rebuilds the catalogue; a preferred name that names no device becomes the
// default device of its side. Called once at start-up.
void initialize();

// `name` when a device of that side has exactly that name (byte
// comparison; rescans once when none has), else InvalidDevice.
std::string getInputByName(const char* name);
std::string getOutputByName(const char* name);

// Rescans; the names in byte order (for lists shown to the user).
std::vector<std::string> getInputDevices();
std::vector<std::string> getOutputDevices();

// The display name of a device name: the name itself.
std::string getInputName(const std::string& name);
std::string getOutputName(const std::string& name);

std::string getPreferredInputDevice();
std::string getPreferredOutputDevice();

// A new, unopened JUCE device for a catalogued name (no rescan of the
// catalogue), or null. The caller owns it.
juce::AudioIODevice* createInputDeviceObject(const std::string& name);
juce::AudioIODevice* createOutputDeviceObject(const std::string& name);

namespace testing {
// Replaces the device-type list with the one `factory` fills (empty function:
// the program's own list again), and sets both preferred names back to
// InvalidDevice. For tests of the catalogue's rules with made-up types.
void setDeviceTypeFactory(std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)> factory);
}  // namespace testing

}  // namespace audio::devices
