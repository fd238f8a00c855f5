// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/devicecatalogue.h"

#include "platform/audiohw.h"

#include <map>
#include <memory>

namespace audio::devices {

// Stands for "no device" in every default and preferred slot: a new catalogue holds it in all
// four, and each rebuild puts it back into both defaults before filling them.
const std::string InvalidDevice = "Invalid Device";

namespace {

// The device type whose defaults win over those of every other type.
const char* const kPreferredDefaultsType = "Windows Audio";

// One catalogued device: the map key, the type that listed it (so that createObject can find that
// type again), and the JUCE name that createDevice is handed.
struct DeviceRecord
{
    std::string name;
    std::string typeName;
    juce::String deviceName;  // as JUCE reports it
};

struct Catalogue
{
    // Keyed by the std::string form of the name, so std::map's ordering gives the byte order that
    // names() returns; when two types list the same name, the record of the later type stays.
    std::map<std::string, DeviceRecord> inputs, outputs;  // byte order of names
    std::string defaultInput = InvalidDevice;
    std::string defaultOutput = InvalidDevice;
    // The preferred names change only in initialize and in the test hook; rebuilds leave them
    // alone.
    std::string preferredInput = InvalidDevice;
    std::string preferredOutput = InvalidDevice;
    // When set, withTypes builds fresh device types from it on each call instead of using the
    // platform layer's.
    std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)> factory;
};

// A function-local static, created on the first call and shared by every function of the
// catalogue.
Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

// Hands scanned device types to `use`: the platform layer's kept ones (after
// a rescan when asked), or, under test, fresh ones from the test's factory.
void withTypes(bool rescan, const std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)>& use)
{
    Catalogue& c = catalogue();
    // Types from the factory are new on every call, so they are scanned here; they are destroyed
    // when `types` goes out of scope after `use` returns.
    if (c.factory) {
        juce::OwnedArray<juce::AudioIODeviceType> types;
        c.factory(types);
        for (auto* type : types)
            type->scanForDevices();
        use(types);
        return;
    }
    // Only the platform path rescans; factory types are always scanned anyway.
    if (rescan)
        pal::rescanAudioDevices();
    pal::withAudioDeviceTypes(use);
}

void rebuildFrom(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    Catalogue& c = catalogue();
    // Defaults start over on every rebuild, so a device that is gone no longer stays a default.
    c.defaultInput = c.defaultOutput = InvalidDevice;
    c.inputs.clear();
    c.outputs.clear();
    for (auto* type : types) {
        const juce::StringArray outputNames = type->getDeviceNames(false);
        const juce::StringArray inputNames = type->getDeviceNames(true);
        const std::string typeName = type->getTypeName().toStdString();
        const bool winsDefaults = typeName == kPreferredDefaultsType;
        auto pickDefault = [&](const juce::StringArray& names, bool input, std::string& target) {
            // A side's default comes from the first type that has devices on that side, unless a
            // later type is the preferred one, which overwrites it. Types A (default x) then
            // "Windows Audio" (default y) give y; in the other order y also stays, because A finds
            // the slot already set.
            if (names.isEmpty() || (target != InvalidDevice && !winsDefaults))
                return;
            const int index = type->getDefaultDeviceIndex(input);
            // A negative or too-large default index falls back to the type's first name.
            target = names[index >= 0 && index < names.size() ? index : 0].toStdString();
        };
        pickDefault(outputNames, false, c.defaultOutput);
        pickDefault(inputNames, true, c.defaultInput);
        for (const auto& name : outputNames)
            c.outputs[name.toStdString()] = {name.toStdString(), typeName, name};
        for (const auto& name : inputNames)
            c.inputs[name.toStdString()] = {name.toStdString(), typeName, name};
    }
}

void rebuild(bool rescan)
{
    withTypes(rescan, rebuildFrom);
}

std::string byName(const char* name, bool input)
{
    if (!name)
        return InvalidDevice;
    const auto& map = input ? catalogue().inputs : catalogue().outputs;
    // `map` refers to the catalogue's own map, which a rebuild clears and refills in place, so the
    // second count below sees the rescanned devices.
    if (!map.count(name))
        rebuild(true);  // not found: maybe plugged in since the last scan
    return map.count(name) ? std::string(name) : InvalidDevice;
}

std::vector<std::string> names(bool input)
{
    // Always rescans, so the list shown to the user matches the devices present now.
    rebuild(true);
    std::vector<std::string> result;
    for (const auto& entry : input ? catalogue().inputs : catalogue().outputs)
        result.push_back(entry.first);
    return result;
}

juce::AudioIODevice* createObject(const std::string& name, bool input)
{
    const auto& map = input ? catalogue().inputs : catalogue().outputs;
    const auto found = map.find(name);
    if (found == map.end())
        return nullptr;
    const DeviceRecord record = found->second;
    juce::AudioIODevice* device = nullptr;
    // No rescan: the device's type must still list it under the same JUCE name, else the result is
    // null.
    withTypes(false, [&](juce::OwnedArray<juce::AudioIODeviceType>& types) {
        for (auto* type : types) {
            // The first matching type makes the device; later types are skipped once `device` is
            // set.
            if (device || type->getTypeName().toStdString() != record.typeName)
                continue;
            if (!type->getDeviceNames(input).contains(record.deviceName))
                continue;
            // JUCE's createDevice takes the output name first and the input name second; leaving
            // the other side empty makes a one-sided device.
            device = input ? type->createDevice({}, record.deviceName) : type->createDevice(record.deviceName, {});
        }
    });
    return device;
}

}  // namespace

void initialize()
{
    rebuild(false);
    Catalogue& c = catalogue();
    // A preferred name that is not catalogued falls back to the default, which may itself be
    // InvalidDevice when a side has no devices.
    if (!c.outputs.count(c.preferredOutput))
        c.preferredOutput = c.defaultOutput;
    if (!c.inputs.count(c.preferredInput))
        c.preferredInput = c.defaultInput;
}

std::string getInputByName(const char* name) { return byName(name, true); }
std::string getOutputByName(const char* name) { return byName(name, false); }
std::vector<std::string> getInputDevices() { return names(true); }
std::vector<std::string> getOutputDevices() { return names(false); }
std::string getInputName(const std::string& name) { return name; }
std::string getOutputName(const std::string& name) { return name; }
std::string getPreferredInputDevice() { return catalogue().preferredInput; }
std::string getPreferredOutputDevice() { return catalogue().preferredOutput; }

juce::AudioIODevice* createInputDeviceObject(const std::string& name) { return createObject(name, true); }
juce::AudioIODevice* createOutputDeviceObject(const std::string& name) { return createObject(name, false); }

namespace testing {
void setDeviceTypeFactory(std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)> factory)
{
    Catalogue& c = catalogue();
    c.factory = std::move(factory);
    // Reset so that preferred names from an earlier list do not leak into the next test.
    c.preferredInput = c.preferredOutput = InvalidDevice;
}
}  // namespace testing

}  // namespace audio::devices
