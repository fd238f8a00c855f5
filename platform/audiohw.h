// The audio hardware: device types, the device list with ids, the default
// output.
//
// The devices are those of the program's JUCE device-type list: with
// RUVO_AUDIO_BACKEND=virtual only our "Virtual" type (platform/virtualaudio.h),
// otherwise JUCE's ALSA type. Capture code and the device list use the same
// list (createAudioDeviceTypes), so both see the same devices.
//
// Functions here may be called from any one thread at a time (the program
// calls them on the main thread); they need no Qt or JUCE application object:
// the layer starts JUCE's message manager itself on first use.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pal {

// A 32-bit device id. Never 0 (which callers use for "the default output")
// and never kNoAudioDevice (0xFFFFFFFF, "not found").
using AudioDeviceID = std::uint32_t;
constexpr AudioDeviceID kNoAudioDevice = 0xFFFFFFFFu;

struct AudioDeviceInfo
{
    AudioDeviceID id = 0;
    std::string name;       // the device name as its type lists it (UTF-8)
    std::string typeName;   // the JUCE device-type name, e.g. "ALSA", "Virtual"
    int inputChannels = 0;  // channels on the input side, 0 for none
    int outputChannels = 0; // channels on the output side, 0 for none
    // Status of reading each side's channels: 0, or status::kBadDevice when
    // the device object for that side could not be made (its count is 0).
    int inputStatus = 0;
    int outputStatus = 0;
};

// Starts JUCE's message manager once for the life of the process (calls that
// post messages need one); later calls do nothing. The first caller's thread
// becomes JUCE's message thread.
void ensureJuceInitialised();

// Adds the program's device types to `types`, in order (see above).
void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types);

// A JUCE device manager whose device types are ours.
class AudioDeviceManager : public juce::AudioDeviceManager
{
public:
    AudioDeviceManager();
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

// Rescans every device type and lists every device: per type in list order,
// its output devices then the input devices not already listed, a name listed
// on both sides being one device. Ids are a hash of type and name, so a device
// keeps its id across rescans while it stays present. Status 0; the list is
// empty when there are no devices.
int audioDevices(std::vector<AudioDeviceInfo>& devices);

// The id of the system's default output device: the default output of the
// first device type that has output devices. status::kBadDevice and
// kNoAudioDevice when there is no output device.
int defaultOutputDevice(AudioDeviceID& id);

// Rescans and gives the device with `id`; status::kBadDevice when no
// device has it.
int findAudioDevice(AudioDeviceID id, AudioDeviceInfo& device);

}  // namespace pal
