// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audiohw.h"

#include "platform/status.h"
#include "platform/virtualaudio.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace pal {

namespace {

bool virtualBackend()
{
    const char* backend = std::getenv("RUVO_AUDIO_BACKEND");
    return backend && std::strcmp(backend, "virtual") == 0;
}

void silentAlsaErrors(const char*, int, const char*, int, const char*, ...)
{
}

void silentJackMessage(const char*)
{
}

// alsa-lib and libjack print their errors on stderr unless told otherwise;
// the layer reports failures through its statuses instead.
void silenceLibraryMessages()
{
    snd_lib_error_set_handler(silentAlsaErrors);
    jack_set_error_function(silentJackMessage);
    jack_set_info_function(silentJackMessage);
}

// JUCE's ALSA type puts alsa-lib's default error printing back when it is
// destroyed; this wrapper silences it again afterwards. Everything else is
// the wrapped type's.
class QuietAlsaType final : public juce::AudioIODeviceType
{
public:
    explicit QuietAlsaType(juce::AudioIODeviceType* alsa) : juce::AudioIODeviceType(alsa->getTypeName()), inner_(alsa)
    {
    }
    ~QuietAlsaType() override
    {
        inner_.reset();
        silenceLibraryMessages();
    }
    void scanForDevices() override { inner_->scanForDevices(); }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return inner_->getDeviceNames(wantInputNames);
    }
    int getDefaultDeviceIndex(bool forInput) const override { return inner_->getDefaultDeviceIndex(forInput); }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return inner_->getIndexOfDevice(device, asInput);
    }
    bool hasSeparateInputsAndOutputs() const override { return inner_->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        return inner_->createDevice(outputName, inputName);
    }

private:
    std::unique_ptr<juce::AudioIODeviceType> inner_;
};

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
// device object made for that side alone (JUCE's ALSA type opens the PCM to
// read them; a busy PCM gives none).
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

// The program's own JACK clients ("RUVO", and "RUVO-01"... as JACK renames
// further ones, MIDI connections among them) are not devices.
bool isOwnJackClient(const std::string& type, const std::string& name)
{
    if (type != "JACK" || name.compare(0, 4, "RUVO") != 0)
        return false;
    if (name.size() == 4)
        return true;
    if (name[4] != '-' || name.size() == 5)
        return false;
    for (std::size_t i = 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// One device as the latest scan found it.
struct Found
{
    AudioDeviceInfo info;
    bool output = false;  // listed by its type on that side
    bool input = false;
};

// The process-wide kept list. Never destroyed: output units may close
// devices from static destructors.
struct KeptList
{
    std::recursive_mutex mutex;
    bool scanned = false;
    bool builtVirtual = false;
    juce::OwnedArray<juce::AudioIODeviceType> types;    // scanned, current
    juce::OwnedArray<juce::AudioIODeviceType> retired;  // earlier JACK types: devices they made may be open
    std::vector<AudioDeviceInfo> devices;
    AudioDeviceID defaultOutput = kNoAudioDevice;
    std::map<AudioDeviceID, int> open;  // opens by this program
    long scans = 0;
};

KeptList& kept()
{
    static KeptList* k = new KeptList;
    return *k;
}

const AudioDeviceInfo* findIn(const std::vector<AudioDeviceInfo>& list, const std::string& type,
                              const std::string& name)
{
    for (const auto& d : list)
        if (d.typeName == type && d.name == name)
            return &d;
    return nullptr;
}

void scanLocked(KeptList& k)
{
    ++k.scans;
    juce::OwnedArray<juce::AudioIODeviceType> fresh;
    createAudioDeviceTypes(fresh);
    std::vector<Found> found;
    std::string defaultType, defaultName;
    for (auto* type : fresh) {
        type->scanForDevices();
        const std::string typeName = type->getTypeName().toStdString();
        const std::size_t first = found.size();
        auto entry = [&](const juce::String& name) -> Found& {
            const std::string utf8 = name.toStdString();
            for (std::size_t i = first; i < found.size(); ++i)
                if (found[i].info.name == utf8)
                    return found[i];
            Found f;
            f.info.name = utf8;
            f.info.typeName = typeName;
            found.push_back(f);
            return found.back();
        };
        juce::StringArray outputs = type->getDeviceNames(false);
        for (const auto& name : outputs)
            if (!isOwnJackClient(typeName, name.toStdString()))
                entry(name).output = true;
        for (const auto& name : type->getDeviceNames(true))
            if (!isOwnJackClient(typeName, name.toStdString()))
                entry(name).input = true;
        if (defaultName.empty() && !outputs.isEmpty()) {
            const int index = type->getDefaultDeviceIndex(false);
            defaultType = typeName;
            defaultName = outputs[index >= 0 && index < outputs.size() ? index : 0].toStdString();
        }
        // Channel counts: kept for devices already known with them (a busy
        // device cannot be probed), read for the others.
        for (std::size_t i = first; i < found.size(); ++i) {
            Found& f = found[i];
            const AudioDeviceInfo* old = findIn(k.devices, f.info.typeName, f.info.name);
            const juce::String name = juce::String::fromUTF8(f.info.name.c_str());
            if (f.output) {
                if (old && old->outputChannels > 0)
                    f.info.outputChannels = old->outputChannels;
                else
                    f.info.outputChannels = countChannels(*type, name, false, f.info.outputStatus);
            }
            if (f.input) {
                if (old && old->inputChannels > 0)
                    f.info.inputChannels = old->inputChannels;
                else
                    f.info.inputChannels = countChannels(*type, name, true, f.info.inputStatus);
            }
        }
    }

    // Known devices keep their places and ids; gone ones leave unless this
    // program has them open; new ones follow the last device of their type.
    std::vector<AudioDeviceInfo> result;
    for (const auto& old : k.devices) {
        auto it = std::find_if(found.begin(), found.end(), [&](const Found& f) {
            return f.info.typeName == old.typeName && f.info.name == old.name;
        });
        if (it != found.end()) {
            AudioDeviceInfo info = it->info;
            info.id = old.id;
            result.push_back(info);
        } else if (k.open.count(old.id)) {
            result.push_back(old);
        }
    }
    for (auto& f : found) {
        if (findIn(result, f.info.typeName, f.info.name))
            continue;
        AudioDeviceInfo info = f.info;
        info.id = hashId(info.typeName, info.name);
        // Two names with the same hash: step to the next free id.
        for (bool clash = true; clash;) {
            clash = false;
            for (const auto& d : result)
                if (d.id == info.id) {
                    clash = true;
                    info.id = (info.id + 1 == kNoAudioDevice) ? 1 : info.id + 1;
                }
        }
        auto after = result.end();
        for (auto it = result.begin(); it != result.end(); ++it)
            if (it->typeName == info.typeName)
                after = it + 1;
        result.insert(after, info);
    }

    AudioDeviceID defaultId = kNoAudioDevice;
    if (const AudioDeviceInfo* d = findIn(result, defaultType, defaultName))
        defaultId = d->id;
    else if (k.open.count(k.defaultOutput) && std::any_of(result.begin(), result.end(), [&](const AudioDeviceInfo& d) {
                 return d.id == k.defaultOutput;
             }))
        defaultId = k.defaultOutput;  // busy in our own hands, so not listed by its type now

    k.devices = std::move(result);
    k.defaultOutput = defaultId;
    // A JACK device calls back into the type that made it, so JACK types
    // are kept while devices they made may be open; the others go.
    while (!k.types.isEmpty()) {
        juce::AudioIODeviceType* old = k.types.removeAndReturn(0);
        if (old->getTypeName() == "JACK")
            k.retired.add(old);
        else
            delete old;
    }
    while (!fresh.isEmpty())
        k.types.add(fresh.removeAndReturn(0));
    k.scanned = true;
    k.builtVirtual = virtualBackend();
}

// Scans when the list was never made or the backend changed.
void ensureScannedLocked(KeptList& k)
{
    if (!k.scanned || k.builtVirtual != virtualBackend()) {
        if (k.builtVirtual != virtualBackend()) {
            k.devices.clear();  // another backend: nothing to keep
            k.defaultOutput = kNoAudioDevice;
        }
        scanLocked(k);
    }
}

}  // namespace

void ensureJuceInitialised()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
}

void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    ensureJuceInitialised();
    silenceLibraryMessages();
    if (virtualBackend()) {
        types.add(createVirtualAudioDeviceType().release());
        return;
    }
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add(new QuietAlsaType(alsa));
    if (auto* jack = juce::AudioIODeviceType::createAudioIODeviceType_JACK())
        types.add(jack);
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
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    ensureScannedLocked(k);
    devices = k.devices;
    return status::kOk;
}

int rescanAudioDevices()
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    if (k.builtVirtual != virtualBackend()) {
        k.devices.clear();
        k.defaultOutput = kNoAudioDevice;
    }
    scanLocked(k);
    return status::kOk;
}

int defaultOutputDevice(AudioDeviceID& id)
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    ensureScannedLocked(k);
    id = k.defaultOutput;
    return id == kNoAudioDevice ? status::kBadDevice : status::kOk;
}

int findAudioDevice(AudioDeviceID id, AudioDeviceInfo& device)
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    ensureScannedLocked(k);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const auto& d : k.devices)
            if (d.id == id) {
                device = d;
                return status::kOk;
            }
        if (id == 0 || id == kNoAudioDevice)
            break;
        if (attempt == 0)
            scanLocked(k);
    }
    return status::kBadDevice;
}

std::unique_ptr<juce::AudioIODevice> createAudioDeviceObject(AudioDeviceID id, bool forInput)
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    ensureScannedLocked(k);
    for (const auto& d : k.devices) {
        if (d.id != id)
            continue;
        const juce::String name = juce::String::fromUTF8(d.name.c_str());
        for (auto* type : k.types)
            if (type->getTypeName().toStdString() == d.typeName)
                return std::unique_ptr<juce::AudioIODevice>(forInput ? type->createDevice({}, name)
                                                                     : type->createDevice(name, {}));
    }
    return nullptr;
}

void noteAudioDeviceOpen(AudioDeviceID id, bool open)
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    if (open) {
        ++k.open[id];
    } else {
        auto it = k.open.find(id);
        if (it != k.open.end() && --it->second <= 0)
            k.open.erase(it);
    }
}

void waitForJackCycles(int cycles, int timeoutMs)
{
    silenceLibraryMessages();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("RUVO", JackNoStartServer, &status);
    if (!client)
        return;
    const jack_nframes_t period = jack_get_buffer_size(client);
    const jack_nframes_t start = jack_last_frame_time(client);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (static_cast<jack_nframes_t>(jack_last_frame_time(client) - start)
               < static_cast<jack_nframes_t>(cycles) * period
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack_client_close(client);
}

void settleJackChannels(juce::AudioIODevice& device, int inputs, int outputs)
{
    if (device.getTypeName() != "JACK")
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messages && messages->isThisTheMessageThread();
    for (int attempt = 0; attempt < 50; ++attempt) {
        waitForJackCycles(2, 100);
        if (onMessageThread)
            messages->runDispatchLoopUntil(1);
        if (device.getActiveInputChannels().countNumberOfSetBits() >= inputs
            && device.getActiveOutputChannels().countNumberOfSetBits() >= outputs)
            return;
    }
}

long audioDeviceScanCount()
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    return k.scans;
}

void withAudioDeviceTypes(const std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)>& use)
{
    KeptList& k = kept();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    ensureScannedLocked(k);
    use(k.types);
}

}  // namespace pal
