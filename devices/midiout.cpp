// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/midiout.h"

#include "devices/audiodevices.h"
#include "devices/devicefailure.h"
#include "devices/waveplayer.h"
#include "foundation/translation.h"
#include "model/options.h"
#include "platform/softsynth.h"
#include "platform/status.h"
#include "platform/syslog.h"

#include <chrono>
#include <thread>

namespace st = pal::status;

const char* const InternalMIDISynthesizerName = "Built-in Synthesizer";

// Set to true only at the end of a successful OpenInternalSynth, after the two initial messages.
// Close and CloseInternalSynth clear it.
std::atomic<bool> MIDIUtil::isInternalSynthStarted{false};
// Read by NMidiOut::ShortMsg on any thread without the table lock, hence atomic.
std::atomic<bool> NMidiOut::block_MIDI_PROGRAMCHANGE{false};

// Every NMidiOut call works on this table. Its destructor runs Shutdown during static destruction,
// and does nothing more if Shutdown already ran.
TMIDIOutDevices MIDIOutDevices;

namespace {

// The one synthesiser. Never destroyed: the shutdown sequence may run from
// a static destructor and must still find it.
pal::SoftSynth& synth()
{
    // Built on the first call, which C++ initialises once even with concurrent callers, and
    // deleted by nothing.
    static pal::SoftSynth* s = new pal::SoftSynth;
    return *s;
}

// Why the last open of the synthesiser failed, in words, with its status;
// empty after a successful open.
std::mutex synthErrorMutex;
// Written only by setSynthError after each synthesiser open and read by getErrorText, both under
// synthErrorMutex.
std::string synthErrorText;
int synthErrorStatus = st::kOk;

void setSynthError(int status, const std::string& text)
{
    std::lock_guard<std::mutex> lock(synthErrorMutex);
    synthErrorStatus = status;
    // A successful open empties the text, so getErrorText falls back to the general output text
    // for every status.
    synthErrorText = status != st::kOk ? text : std::string();
}

// The link layer's own results reuse two MIDI statuses. kClosing covers shutdown, an unknown id
// and a full table. kFreeLink covers a slot no caller holds.
constexpr int kClosing = st::kMIDIInvalidClient;   // -10830
constexpr int kFreeLink = st::kMIDIUnknownEndpoint;  // -10834

void sleep100ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The slot of a link id: kClosing while shutting down or for an unknown id,
// kFreeLink for a free slot, else kOk with `slot` set.
int findLink(int link, TMIDIOutLink*& slot)
{
    TMIDIOutDevices& d = MIDIOutDevices;
    // Ids at or past linkCount are unknown. For example, with linkCount 3, link 3 gives kClosing
    // even when slot 3 once held a link.
    if (d.closing || link < 0 || link >= d.linkCount)
        return kClosing;
    slot = &d.links[static_cast<std::size_t>(link)];
    // A slot below linkCount can still be free after a link in the middle of the table was closed.
    return slot->free ? kFreeLink : st::kOk;
}

}  // namespace

// --- MacUtils ------------------------------------------------------------------

std::string MacUtils::getMIDIStringProperty(pal::midi::Endpoint endpoint, MIDIProperty property)
{
    pal::midi::EndpointInfo info;
    if (!pal::midi::endpointInfo(endpoint, info))
        return {};
    // Any property other than Manufacturer and Model reads the name.
    const std::string& value = property == MIDIProperty::Manufacturer ? info.manufacturer
                               : property == MIDIProperty::Model      ? info.model
                                                                      : info.name;
    // A 128-byte buffer with its terminating NUL held the value.
    return value.size() > 127 ? std::string() : value;
}

std::string MacUtils::getMIDIErrorText(int status)
{
    // Statuses outside -10830 to -10843 fall to the default text.
    switch (status) {
    case -10830: return "An invalid MIDIClientRef was passed.";
    case -10831: return "An invalid MIDIPortRef was passed.";
    case -10832: return "A source endpoint was passed to a function expecting a destination, or vice versa.";
    case -10833: return "Attempt to close a non-existant connection.";
    case -10834: return "An invalid MIDIEndpointRef was passed.";
    case -10835: return "Attempt to query a property not set on the object.";
    case -10836: return "Attempt to set a property with a value not of the correct type.";
    case -10837: return "Internal error; there is no current MIDI setup object.";
    case -10838: return "Communication with MIDIServer failed.";
    case -10839: return "Unable to start MIDIServer.";
    case -10840: return "Unable to read the saved state.";
    case -10841:
        return "A driver is calling a non-I/O function in the server from a thread other than the server's main "
               "thread.";
    case -10842: return "The requested object does not exist.";
    case -10843: return "Attempt to set a non-unique kMIDIPropertyUniqueID on an object.";
    default: return "Unknown MIDI error";
    }
}

int MacUtils::getMIDIClient()
{
    // Open treats any non-zero result as a failure and returns it unchanged.
    return pal::midi::ensureClient();
}

// --- MIDIUtil --------------------------------------------------------------------

unsigned MIDIUtil::getDeviceCount()
{
    // The extra 1 counts device 0, the synthesiser. With 2 destinations, the devices are 0, 1 and
    // 2.
    return static_cast<unsigned>(pal::midi::destinationCount()) + 1;
}

std::string MIDIUtil::DeviceToName(unsigned device)
{
    if (device == 0)
        return InternalMIDISynthesizerName;
    // Device numbers are shifted by one: device 3 is destination 2. A missing destination gives an
    // empty name.
    const pal::midi::Endpoint e = pal::midi::destination(static_cast<int>(device - 1));
    if (!e)
        return {};
    using P = MacUtils::MIDIProperty;
    // A missing property becomes an empty part, so the spaces stay. With no manufacturer, the name
    // starts with " ".
    return MacUtils::getMIDIStringProperty(e, P::Manufacturer) + " " + MacUtils::getMIDIStringProperty(e, P::Model)
           + " " + MacUtils::getMIDIStringProperty(e, P::Name);
}

unsigned MIDIUtil::NameToDevice(const std::string& name)
{
    const unsigned count = getDeviceCount();
    // Linear search, first match wins. Two destinations with equal names both resolve to the lower
    // number.
    for (unsigned i = 0; i < count; ++i)
        if (DeviceToName(i) == name)
            return i;
    return 0;
}

int MIDIUtil::Open(std::uint32_t& handle, unsigned device)
{
    // handle is written only when the synthesiser opened. On failure it keeps the caller's value.
    if (device == 0) {
        const int s = OpenInternalSynth();
        if (s == st::kOk)
            handle = InternalMIDISynthDevice;
        return s;
    }
    // The client and the output port must exist before a destination can be sent to. Their
    // statuses go back as they are.
    if (const int s = MacUtils::getMIDIClient())
        return s;
    if (const int s = pal::midi::ensureOutputPort())
        return s;
    const pal::midi::Endpoint e = pal::midi::destination(static_cast<int>(device - 1));
    if (!e)
        return st::kMIDIUnknownEndpoint;
    if (const int s = pal::midi::openDestination(e))
        return s;
    // The endpoint itself becomes the handle. ShortMsg and LongMsg tell it apart from the
    // synthesiser only by comparing with InternalMIDISynthDevice.
    handle = e;
    return st::kOk;
}

void MIDIUtil::Close(std::uint32_t handle)
{
    // Only the synthesiser is closed here. A destination needs nothing.
    if (handle == InternalMIDISynthDevice)
        CloseInternalSynth();
}

int MIDIUtil::Reset(std::uint32_t handle)
{
    if (handle != InternalMIDISynthDevice)
        return st::kOk;
    return ResetInternalSynth();
}

int MIDIUtil::ShortMsg(std::uint32_t handle, std::uint32_t message)
{
    if (handle == InternalMIDISynthDevice)
        return SendShortMIDIToInternalSynth(message);
    // Unpacks the low three bytes. For example, 0x7F3C90 becomes 90 3C 7F.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message & 0xFF),
                                   static_cast<std::uint8_t>((message >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((message >> 16) & 0xFF)};
    const unsigned kind = bytes[0] & 0xF0u;
    // Program change and channel pressure carry one data byte.
    const std::size_t length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    return pal::midi::send(handle, bytes, length);
}

int MIDIUtil::LongMsg(std::uint32_t handle, const std::uint8_t* bytes, std::size_t length)
{
    // Long messages to the synthesiser are dropped and reported as success.
    if (handle == InternalMIDISynthDevice)
        return st::kOk;
    return pal::midi::send(handle, bytes, length);
}

std::string MIDIUtil::getErrorText(int status)
{
    {
        std::lock_guard<std::mutex> lock(synthErrorMutex);
        // The synthesiser's own text is given only for the exact status of its last failed open.
        // Any other failure gets the general text.
        if (status != st::kOk && status == synthErrorStatus && !synthErrorText.empty())
            return synthErrorText;
    }
    // The person is told what failed and what to do, in the interface's
    // language; the MIDI layer's own words are for the log.
    return devicefailure::midiOutputFailure(status);
}

int MIDIUtil::OpenInternalSynth()
{
    // A running synthesiser is closed first, so every open starts from a closed one and picks up
    // the audio output named now.
    if (isInternalSynthStarted) {
        synth().close();
        isInternalSynthStarted = false;
    }
    // The audio output named in the options: its number among the outputs
    // (an unknown name, "Wave Mapper" among them, gives the first output),
    // then its id; id 0 means the system's default output. Once the program
    // is ending, the default output.
    pal::AudioDeviceID device = 0;
    if (!GlobalShutdown) {
        const unsigned index = TWavePlayer::NameToDevice(Data::Options.audioOutputDevice.c_str());
        device = AudioDevices_ns::findDeviceByIdx(static_cast<unsigned short>(index));
    }
    // On failure the synthesiser's lastFailure picks which sentence the person is shown.
    const int s = synth().open(device);
    // What failed is said in the interface's language, with what to do
    // about it.
    std::string said;
    if (s != st::kOk) {
        using Failure = pal::SoftSynth::Failure;
        switch (synth().lastFailure()) {
        case Failure::NoOutput: said = devicefailure::synthNoOutput(); break;
        case Failure::SoundFont: said = devicefailure::synthNoSounds(pal::SoftSynth::soundFontPath()); break;
        case Failure::Engine: said = devicefailure::synthCannotStart(); break;
        default: said = devicefailure::synthOutputCannotOpen(); break;
        }
        // The log gets the synthesiser's own error text when it has one, else the audio layer's
        // text for the status.
        pal::systemLogText("Built-in synthesizer: " + (synth().lastErrorText().empty()
                                                            ? AudioDevices_ns::getAudioErrorText(s)
                                                            : synth().lastErrorText()));
    }
    // Called on success too, so an earlier failure's text is dropped.
    setSynthError(s, said);
    if (s != st::kOk)
        return s;
    SendShortMIDIToInternalSynth(0x0000B0);
    SendShortMIDIToInternalSynth(0x0000C0);
    // A failed open returns above and leaves the flag false; any earlier running synthesiser was
    // closed at the start.
    isInternalSynthStarted = true;
    return st::kOk;
}

void MIDIUtil::CloseInternalSynth()
{
    synth().close();
    isInternalSynthStarted = false;
}

int MIDIUtil::ResetInternalSynth()
{
    // The synthesiser is put back to the state a fresh open gives, without
    // reopening its output device or reloading its SoundFont.
    const int s = synth().reset();
    // A failed reset skips the initial control change and program change.
    if (s != st::kOk)
        return s;
    SendShortMIDIToInternalSynth(0x0000B0);
    SendShortMIDIToInternalSynth(0x0000C0);
    return st::kOk;
}

int MIDIUtil::SendShortMIDIToInternalSynth(std::uint32_t message)
{
    const std::uint8_t status = message & 0xFF;
    const std::uint8_t data1 = (message >> 8) & 0xFF;
    std::uint8_t data2 = (message >> 16) & 0xFF;
    // Only non-zero velocities are replaced, so a note-on with velocity 0 still ends the note.
    // Example: 0x403C90 sounds note 0x3C at velocity 120 instead of 0x40.
    if ((status & 0xF0) == 0x90 && data2 != 0)
        data2 = 120;
    return synth().shortMessage(status, data1, data2);
}

// --- NMidiOut ------------------------------------------------------------------------

void clearNotes(TMIDIOutLink& link)
{
    // Each note-off keeps its second data byte 0. Example: channel 2, note 60 sends 0x3C82.
    for (unsigned note = 0; note < 128; ++note)
        for (unsigned channel = 0; channel < 16; ++channel)
            if (link.notes[channel][note]) {
                MIDIUtil::ShortMsg(link.handle, 0x80u | channel | (note << 8));
                link.notes[channel][note] = false;
            }
}

TMIDIOutDevices::~TMIDIOutDevices()
{
    // Runs during static destruction. If Shutdown already ran, its exchange on closing makes this
    // return at once.
    NMidiOut::Shutdown();
}

unsigned NMidiOut::GetDeviceCount()
{
    return MIDIUtil::getDeviceCount();
}

std::string NMidiOut::DeviceToName(unsigned device)
{
    return MIDIUtil::DeviceToName(device);
}

unsigned NMidiOut::NameToDevice(const std::string& name)
{
    return MIDIUtil::NameToDevice(name);
}

int NMidiOut::Open(int& link, unsigned device)
{
    TMIDIOutDevices& d = MIDIOutDevices;
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // Once Shutdown has begun, no link can be opened.
    if (d.closing)
        return kClosing;
    const int count = d.linkCount;
    int slot = -1;
    // A free slot inside the table is reused before the table grows.
    for (int i = 0; i < count && slot < 0; ++i)
        if (d.links[static_cast<std::size_t>(i)].free)
            slot = i;
    // The table is full only when all kMaxLinks slots are in use and none is free.
    if (slot < 0 && count >= TMIDIOutDevices::kMaxLinks)
        return kClosing;

    std::uint32_t handle = 0;
    // An already opened device is shared and its count raised. A failed open adds no map entry and
    // takes no slot.
    auto it = d.devices.find(device);
    if (it != d.devices.end()) {
        handle = it->second.handle;
        ++it->second.refCount;
    } else {
        if (const int s = MIDIUtil::Open(handle, device))
            return s;
        d.devices[device] = TMIDIOutControl{handle, 1};
    }

    // A new slot at the end has its notes cleared here. Reused slots were cleared by Close.
    // linkCount grows only after the slot is filled.
    if (slot < 0) {
        slot = count;
        TMIDIOutLink& l = d.links[static_cast<std::size_t>(slot)];
        for (auto& channel : l.notes)
            for (bool& n : channel)
                n = false;
        l.handle = handle;
        l.device = device;
        l.free = false;
        d.linkCount = count + 1;
    } else {
        TMIDIOutLink& l = d.links[static_cast<std::size_t>(slot)];
        l.handle = handle;
        l.device = device;
        l.free = false;  // publishes handle and device to senders
    }
    // The id is the slot index, so it stays valid until this link closes.
    link = slot;
    return st::kOk;
}

void NMidiOut::Close(int link)
{
    TMIDIOutDevices& d = MIDIOutDevices;
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    TMIDIOutLink* slot = nullptr;
    // A free or unknown link, or a closing table, makes Close a no-op. Closing twice does nothing.
    if (findLink(link, slot) != st::kOk)
        return;
    TMIDIOutLink& l = *slot;
    // This link's own notes stop whether or not others still hold the device.
    clearNotes(l);
    auto it = d.devices.find(l.device);
    // The device closes when its last link goes. Its map entry is erased there.
    if (it != d.devices.end() && --it->second.refCount <= 0)
        internalClose(it);
    l.free = true;
    // The table ends at its last link in use: closing the last link also
    // drops the free slots just before it.
    if (link == d.linkCount - 1) {
        // Example: linkCount 5, slots 1 and 3 free, closing link 4. The count moves from 4 to 3,
        // stops at slot 2, which is in use, and linkCount becomes 3.
        int count = link;
        while (count > 0 && d.links[static_cast<std::size_t>(count - 1)].free)
            --count;
        d.linkCount = count;
    }
}

void NMidiOut::internalClose(std::map<unsigned, TMIDIOutControl>::iterator position)
{
    // Lets the note-offs just sent reach the device before it closes.
    sleep100ms();
    // For a destination this closes nothing; only the map entry is removed.
    MIDIUtil::Close(position->second.handle);
    MIDIOutDevices.devices.erase(position);
}

void NMidiOut::Reset(int link)
{
    // Holds the same lock as Open and Close, so the link cannot be closed part way through.
    std::lock_guard<std::recursive_mutex> lock(MIDIOutDevices.mutex);
    TMIDIOutLink* slot = nullptr;
    if (findLink(link, slot) != st::kOk)
        return;
    TMIDIOutLink& l = *slot;
    // In MIDI, controller 121 is reset all controllers and 123 is all notes off. Channel 0 gets
    // 0x79B0 here and 0x7BB0 below.
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        MIDIUtil::ShortMsg(l.handle, 0xB0u | channel | (121u << 8));
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        MIDIUtil::ShortMsg(l.handle, 0xB0u | channel | (123u << 8));
    // The sounding table is not touched, so a later Close still sends note-offs for every marked
    // note.
    MIDIUtil::Reset(l.handle);
}

int NMidiOut::ShortMsg(int link, std::uint32_t message)
{
    TMIDIOutLink* slot = nullptr;
    // Only findLink's checks guard this path; no lock is taken.
    if (const int found = findLink(link, slot); found != st::kOk)
        return found;
    TMIDIOutLink& l = *slot;
    const unsigned kind = message & 0xF0u;
    // A blocked program change reports success without sending, and the table is left as it was.
    if (kind == 0xC0 && block_MIDI_PROGRAMCHANGE)
        return st::kOk;
    const int s = MIDIUtil::ShortMsg(l.handle, message);
    // The table changes only after a successful send.
    if (s != st::kOk)
        return s;
    const unsigned channel = message & 0x0Fu;
    // Masking keeps both indexes in range: channel below 16, note below 128.
    const unsigned note = (message >> 8) & 0x7Fu;
    // Any 0x9n marks the note, velocity 0 included; only 0x8n clears the mark.
    if (kind == 0x80)
        l.notes[channel][note] = false;
    else if (kind == 0x90)
        l.notes[channel][note] = true;
    return st::kOk;
}

int NMidiOut::LongMsg(int link, const std::uint8_t* bytes, std::size_t length)
{
    TMIDIOutLink* slot = nullptr;
    if (const int found = findLink(link, slot); found != st::kOk)
        return found;
    TMIDIOutLink& l = *slot;
    // The synthesiser handle ends in MIDIUtil::LongMsg's drop.
    return MIDIUtil::LongMsg(l.handle, bytes, length);
}

std::string NMidiOut::result2string(int status)
{
    return MIDIUtil::getErrorText(status);
}

void NMidiOut::setBlockProgramChange(bool block)
{
    block_MIDI_PROGRAMCHANGE = block;
}

void NMidiOut::Shutdown()
{
    TMIDIOutDevices& d = MIDIOutDevices;
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // The first call sets closing and goes on. Every later call returns. Open, Close and ShortMsg
    // refuse from then on.
    if (d.closing.exchange(true))
        return;
    // Free slots had their tables cleared when closed, so they send nothing here.
    for (int i = 0; i < d.linkCount; ++i)
        clearNotes(d.links[static_cast<std::size_t>(i)]);
    // One wait covers all devices, instead of internalClose's wait per device.
    sleep100ms();
    for (auto& [device, control] : d.devices)
        MIDIUtil::Close(control.handle);
    d.devices.clear();
    // With linkCount 0, every link id is unknown to findLink.
    d.linkCount = 0;
}
