// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output: the device layer (MIDIUtil: device numbers, names, opening,
// sending to a MIDI destination or to the built-in synthesiser), three small
// MIDI helpers (MacUtils) and the link layer every player uses (NMidiOut:
// reference-counted devices, per-link tables of sounding notes).
//
// Device numbers: 0 is the built-in synthesiser (pal::SoftSynth); i >= 1 is
// MIDI destination i - 1 of pal::midi. Short messages are packed in 32 bits:
// status in bits 0-7, first data byte in bits 8-15, second in bits 16-23.
//
// Threads: links are opened, closed and reset on the main thread; ShortMsg
// may be called on any thread (the live-recognition processing thread sends
// through its link while the main thread opens and closes others). Links
// live in a fixed array of slots that is never reallocated, and ShortMsg
// takes no lock.
#pragma once

#include "platform/midi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The display name of device 0.
extern const char* const InternalMIDISynthesizerName;  // "Built-in Synthesizer"
// The device handle of the built-in synthesiser.
constexpr std::uint32_t InternalMIDISynthDevice = 0xFF00FF00u;

class MIDIUtil
{
public:
    // MIDI destinations + 1.
    static unsigned getDeviceCount();
    // Device 0: InternalMIDISynthesizerName; device i >= 1: manufacturer +
    // " " + model + " " + name of destination i - 1; "" when there is none.
    static std::string DeviceToName(unsigned device);
    // The first device whose name equals `name` byte for byte; 0 (the
    // built-in synthesiser) when none does.
    static unsigned NameToDevice(const std::string& name);
    // Device 0: opens the synthesiser, handle InternalMIDISynthDevice.
    // Device i >= 1: makes sure the client and output port exist and gives
    // destination i - 1 (status::kMIDIUnknownEndpoint when there is none).
    static int Open(std::uint32_t& handle, unsigned device);
    // Closes the synthesiser for its handle; nothing for a destination.
    static void Close(std::uint32_t handle);
    // The synthesiser back to its power-on state (the status of that);
    // nothing for a destination (0).
    static int Reset(std::uint32_t handle);
    // Sends the message at once: 2 bytes for program change (0xCn) and
    // channel pressure (0xDn), 3 for every other status.
    static int ShortMsg(std::uint32_t handle, std::uint32_t message);
    // Synthesiser: nothing, 0. Destination: the bytes as one message.
    static int LongMsg(std::uint32_t handle, const std::uint8_t* bytes, std::size_t length);
    // What the person is told of a failed status, in the interface's
    // language with what to do about it (devices/devicefailure.h): for the
    // status of the synthesiser's last failed open, which of its parts
    // failed; else what the MIDI layer's status means for the output. ""
    // for 0. (MacUtils::getMIDIErrorText keeps the layer's own words.)
    static std::string getErrorText(int status);

    // The built-in synthesiser. Opening plays on the audio output named in
    // the options (the default output once GlobalShutdown is set), then sends
    // B0 00 00 and C0 00.
    static int OpenInternalSynth();
    static void CloseInternalSynth();
    static int ResetInternalSynth();
    // A note-on with non-zero velocity sounds with velocity 120; the rest as
    // sent.
    static int SendShortMIDIToInternalSynth(std::uint32_t message);

    static std::atomic<bool> isInternalSynthStarted;
};

namespace MacUtils {
enum class MIDIProperty { Manufacturer, Model, Name };
// The property of a destination or source; "" when missing or longer than
// 127 bytes.
std::string getMIDIStringProperty(pal::midi::Endpoint endpoint, MIDIProperty property);
// The texts of the MIDI statuses -10830 to -10843, else "Unknown MIDI error".
std::string getMIDIErrorText(int status);
// Makes the client "RUVO" on first use; status. The client is the layer's.
int getMIDIClient();
}  // namespace MacUtils

// One link: a caller's use of an opened device.
struct TMIDIOutLink
{
    std::uint32_t handle = 0;
    unsigned device = 0;
    std::atomic<bool> free{true};
    bool notes[16][128] = {};  // sounding notes through this link, [channel][note]
};

// One opened device.
struct TMIDIOutControl
{
    std::uint32_t handle = 0;
    long long refCount = 0;
};

class TMIDIOutDevices
{
public:
    static constexpr int kMaxLinks = 256;

    ~TMIDIOutDevices();  // NMidiOut::Shutdown() unless it already ran

    std::map<unsigned, TMIDIOutControl> devices;  // by device number
    // Link slots; only the first `linkCount` are in use (free or not), and
    // the last of those is never free: the table shrinks when its last link
    // closes, past every free slot before it. The array never moves, so a
    // send on one link is safe while another opens.
    std::array<TMIDIOutLink, kMaxLinks> links;
    std::atomic<int> linkCount{0};
    std::atomic<bool> closing{false};
    // Guards devices and the slots' structure against concurrent opens and
    // closes; senders never take it.
    std::recursive_mutex mutex;
};

class NMidiOut
{
public:
    static unsigned GetDeviceCount();
    static std::string DeviceToName(unsigned device);
    static unsigned NameToDevice(const std::string& name);

    // Opens a link on the device (sharing an opened device); the link id is
    // the slot index. -10830 while shutting down or when every slot is taken;
    // the device's status when it cannot be opened.
    static int Open(int& link, unsigned device);
    // Silences this link's own sounding notes; the last link of a device
    // also closes the device after 100 ms. The link's slot is free for the
    // next Open; the table shrinks to its last link in use. Nothing for an
    // unknown or free link or while shutting down.
    static void Close(int link);
    // CC 121 then CC 123 on all channels, then the device reset; the
    // sounding table stays.
    static void Reset(int link);
    // -10830 while shutting down or for an unknown id, -10834 for a free
    // link; program changes are swallowed (0) while blocked; else the
    // device's status, the sounding table updated on success.
    static int ShortMsg(int link, std::uint32_t message);
    static int LongMsg(int link, const std::uint8_t* bytes, std::size_t length);
    static std::string result2string(int status);
    static void setBlockProgramChange(bool block);

    // The end of the program: marks the layer closing, silences every
    // link's notes, waits 100 ms and closes every device. Runs once; call
    // after the event loop has ended, while the audio layer still runs.
    static void Shutdown();

    static std::atomic<bool> block_MIDI_PROGRAMCHANGE;

private:
    static void internalClose(std::map<unsigned, TMIDIOutControl>::iterator position);
};

// The note-offs (velocity 0) of every note marked in the link, sent straight
// to the device, notes outer and channels inner; the marks are cleared.
void clearNotes(TMIDIOutLink& link);

// The one instance.
extern TMIDIOutDevices MIDIOutDevices;
