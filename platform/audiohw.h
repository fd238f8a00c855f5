// SPDX-License-Identifier: GPL-3.0-or-later
// The audio hardware: device types, the device list with ids, the default
// output.
//
// The devices are those of the program's JUCE device-type list: with
// RUVO_AUDIO_BACKEND=virtual only our "Virtual" type (platform/virtualaudio.h),
// otherwise JUCE's ALSA type followed by its JACK type (which lists the
// clients of a running JACK or PipeWire-JACK server, and nothing when there
// is none). Capture code and the device list use the same list
// (createAudioDeviceTypes), so both see the same devices.
//
// The list is kept. It is scanned on first use and again only when asked
// (rescanAudioDevices), when a lookup by id finds nothing, or when the
// backend chosen by RUVO_AUDIO_BACKEND changed; every other call reads the
// kept list, without opening a device. A rescan keeps what a desktop's
// devices need kept:
// - devices keep their place, so numbers given to them stay the same while
//   nothing was plugged or unplugged (new devices come after the last device
//   of their type);
// - a device keeps the channel counts it had (a busy device, one open
//   elsewhere or by this program, cannot be probed again, and is not);
// - a device this program has open (noteAudioDeviceOpen) stays listed even
//   when its type no longer lists it while it is busy.
//
// Functions here may be called from any thread (a lock guards the kept
// list); they need no Qt or JUCE application object: the layer starts
// JUCE's message manager itself on first use. alsa-lib's and JACK's own
// error printing is silenced for the life of the process.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <memory>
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
    std::string typeName;   // the JUCE device-type name: "ALSA", "JACK", "Virtual"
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

// The kept device list (scanned on first use): per type in list order, its
// output devices then the input devices not already listed, a name listed on
// both sides being one device. Ids are a hash of type and name, so a device
// keeps its id across rescans while it stays present. Status 0; the list is
// empty when there are no devices.
int audioDevices(std::vector<AudioDeviceInfo>& devices);

// Scans the device types again and updates the kept list as described
// above. Status 0.
int rescanAudioDevices();

// The id of the system's default output device: the default output of the
// first device type that has output devices, as of the last scan.
// status::kBadDevice and kNoAudioDevice when there is no output device.
int defaultOutputDevice(AudioDeviceID& id);

// The kept device with `id`; when none has it, rescans once and looks again.
// status::kBadDevice when no device has it.
int findAudioDevice(AudioDeviceID id, AudioDeviceInfo& device);

// A new, unopened JUCE device object for one side of the kept device `id`,
// made by the kept (scanned) device type, or null when there is none. No
// rescan.
std::unique_ptr<juce::AudioIODevice> createAudioDeviceObject(AudioDeviceID id, bool forInput);

// Marks the device as opened (or closed again) by this program; opens are
// counted. A device open here stays in the list while it is open.
void noteAudioDeviceOpen(AudioDeviceID id, bool open);

// JACK applies new connections at a later process cycle: waits until the
// running JACK server has run `cycles` more cycles (at most `timeoutMs`), so
// that what is sent through connections just made is not lost. Returns at
// once when no JACK server answers.
void waitForJackCycles(int cycles, int timeoutMs = 1000);

// After opening a JACK device: JUCE's JACK device decides which of its
// channels are live from the connections it sees at open, and learns of the
// rest only through a message to JUCE's message thread, which nobody runs
// in this program. Waits (up to about a second) until the device counts
// `inputs` and `outputs` live channels, handing JUCE its pending messages
// when called on its message thread. Nothing for other device types.
void settleJackChannels(juce::AudioIODevice& device, int inputs, int outputs);

// How many times the device types have been scanned in this process.
long audioDeviceScanCount();

// Hands the kept, scanned device types to `use` (under the list's lock:
// `use` must not call back into this layer's device list).
void withAudioDeviceTypes(const std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)>& use);

}  // namespace pal
