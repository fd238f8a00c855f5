// The catalogue of audio input and output devices, by name.
//
// Built on the program's JUCE device-type list (pal::createAudioDeviceTypes:
// ALSA on a user's machine, only "Virtual" with RUVO_AUDIO_BACKEND=virtual).
// Every lookup and list call rescans the hardware (JUCE's ALSA type opens
// each PCM device to probe it): meant for user actions and device opening,
// never for polling. Main thread only; no lock.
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

// Rescans; `name` when a device of that side has exactly that name (byte
// comparison), else InvalidDevice.
std::string getInputByName(const char* name);
std::string getOutputByName(const char* name);

// Rescans; the names in byte order.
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
