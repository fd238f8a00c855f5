#include "platform/audiohw.h"

#include "platform/status.h"
#include "platform/virtualaudio.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pal {

namespace {

bool virtualBackend()
{
    const char* backend = std::getenv("RUVO_AUDIO_BACKEND");
    return backend && std::strcmp(backend, "virtual") == 0;
}

// FNV-1a over "type\nname", moved off the two reserved values.
AudioDeviceID hashId(const std::string& type, const std::string& name)
{
    std::uint32_t h = 2166136261u;
    auto add = [&h](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 16777619u;
        }
    };
    add(type);
    add("\n");
    add(name);
    if (h == 0)
        h = 1;
    if (h == kNoAudioDevice)
        h = kNoAudioDevice - 1;
    return h;
}

// Channel count of one side of a device: the number of channel names of a
// device object made for that side alone.
int countChannels(juce::AudioIODeviceType& type, const juce::String& name, bool input, int& status)
{
    std::unique_ptr<juce::AudioIODevice> device(
        input ? type.createDevice({}, name) : type.createDevice(name, {}));
    if (!device) {
        status = status::kBadDevice;
        return 0;
    }
    status = status::kOk;
    return (input ? device->getInputChannelNames() : device->getOutputChannelNames()).size();
}

}  // namespace

void ensureJuceInitialised()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
}

void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    ensureJuceInitialised();
    if (virtualBackend()) {
        types.add(createVirtualAudioDeviceType().release());
        return;
    }
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add(alsa);
}

AudioDeviceManager::AudioDeviceManager()
{
    ensureJuceInitialised();
}

void AudioDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    pal::createAudioDeviceTypes(types);
}

int audioDevices(std::vector<AudioDeviceInfo>& devices)
{
    devices.clear();
    juce::OwnedArray<juce::AudioIODeviceType> types;
    createAudioDeviceTypes(types);
    for (auto* type : types) {
        type->scanForDevices();
        const std::string typeName = type->getTypeName().toStdString();
        const std::size_t first = devices.size();
        auto entry = [&](const juce::String& name) -> AudioDeviceInfo& {
            const std::string utf8 = name.toStdString();
            for (std::size_t i = first; i < devices.size(); ++i)
                if (devices[i].name == utf8)
                    return devices[i];
            AudioDeviceInfo info;
            info.name = utf8;
            info.typeName = typeName;
            info.id = hashId(typeName, utf8);
            // Two names with the same hash: step to the next free id.
            for (bool clash = true; clash;) {
                clash = false;
                for (const auto& d : devices)
                    if (d.id == info.id) {
                        clash = true;
                        info.id = (info.id + 1 == kNoAudioDevice) ? 1 : info.id + 1;
                    }
            }
            devices.push_back(info);
            return devices.back();
        };
        for (const auto& name : type->getDeviceNames(false)) {
            AudioDeviceInfo& d = entry(name);
            d.outputChannels = countChannels(*type, name, false, d.outputStatus);
        }
        for (const auto& name : type->getDeviceNames(true)) {
            AudioDeviceInfo& d = entry(name);
            d.inputChannels = countChannels(*type, name, true, d.inputStatus);
        }
    }
    return status::kOk;
}

int defaultOutputDevice(AudioDeviceID& id)
{
    id = kNoAudioDevice;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    createAudioDeviceTypes(types);
    for (auto* type : types) {
        type->scanForDevices();
        const juce::StringArray names = type->getDeviceNames(false);
        if (names.isEmpty())
            continue;
        const int index = type->getDefaultDeviceIndex(false);
        const juce::String name = names[index >= 0 && index < names.size() ? index : 0];
        // The id as audioDevices() gives it, clash steps included.
        std::vector<AudioDeviceInfo> devices;
        audioDevices(devices);
        for (const auto& d : devices)
            if (d.typeName == type->getTypeName().toStdString() && d.name == name.toStdString()) {
                id = d.id;
                return status::kOk;
            }
        return status::kBadDevice;
    }
    return status::kBadDevice;
}

int findAudioDevice(AudioDeviceID id, AudioDeviceInfo& device)
{
    std::vector<AudioDeviceInfo> devices;
    const int status = audioDevices(devices);
    if (status != status::kOk)
        return status;
    for (const auto& d : devices)
        if (d.id == id) {
            device = d;
            return status::kOk;
        }
    return status::kBadDevice;
}

}  // namespace pal
