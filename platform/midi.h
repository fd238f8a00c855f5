// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI destinations and sources: the program's MIDI client "RUVO" with its
// output port "RUVO Output port" (and an input port "RUVO Input port" for
// receivers), sending complete messages at once, without a queue.
//
// Backends (one at a time):
// - ALSA: RtMidi's ALSA sequencer API. Destinations are the writable ports
//   of other clients, sources the readable ones (the system client and the
//   program's own ports excluded). An endpoint is named {manufacturer: the
//   client's name, model: "", name: the port's name}.
// - JACK: RtMidi's JACK API, on a running JACK (or PipeWire-JACK) server:
//   destinations are the MIDI input ports of other clients, sources their
//   MIDI output ports, named {client, "", port} likewise.
// - Virtual (tests): two destinations {"Virtual", "MIDI", "Out 1"} and
//   {..., "Out 2"} and one source {"Virtual", "MIDI", "In 1"}. Every message
//   sent is recorded (recordedMessages keeps the latest kRecordedMessagesKept)
//   and, when RUVO_VIRTUAL_MIDI_LOG names a file, appended to it as a line
//   "<host ns> <destination index> <hex bytes>". injectInput delivers bytes
//   as if they came from the source.
// - None: no destinations and no sources (the program's built-in
//   synthesiser, which is not part of this layer, still plays).
// The backend is chosen on first use by RUVO_MIDI_BACKEND ("alsa", "jack",
// "virtual"); unset (automatic), ALSA when the sequencer can be opened, else
// JACK when a JACK server runs, else none. The virtual backend is never
// chosen automatically. selectBackend changes it while the program runs.
// Endpoints keep their references while the backend stays: a port seen again
// after it went away gets its old reference back.
//
// Threads: every function may be called from any thread. send is meant for
// the audio processing thread too: it takes a short lock (the connection to
// a destination is made by openDestination, or by the first send to it).
// Input handlers run on the backend's input thread (ALSA, JACK) or on the
// thread calling injectInput (virtual).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pal::midi {

// An endpoint reference: never 0 (no endpoint) and never 0xFF00FF00 (the
// program's handle of its built-in synthesiser).
using Endpoint = std::uint32_t;

struct EndpointInfo
{
    std::string manufacturer;  // UTF-8; empty when the endpoint has none
    std::string model;
    std::string name;
};

enum class Backend { Automatic, None, Alsa, Jack, Virtual };

// The backend in use (never Automatic).
Backend backend();
// The backend's name: "ALSA", "JACK", "Virtual", or "" for none.
std::string backendName();
// Chooses the backend (Automatic: as on first use). Every connection of the
// previous backend is closed and its endpoints are forgotten; input ports
// must be closed first. Status 0, or status::kMIDIServerStartErr when that
// backend cannot be used (none is in use then).
int selectBackend(Backend backend);

// True when the virtual backend is in use.
bool isVirtual();

// Destinations in the backend's order, read afresh on each call.
int destinationCount();
// The destination at `index`, 0 when there is none.
Endpoint destination(int index);
// Sources, likewise.
int sourceCount();
Endpoint source(int index);
// Properties of a destination or source; false (info cleared) when the
// endpoint names nothing.
bool endpointInfo(Endpoint endpoint, EndpointInfo& info);

// Status 0 when a backend is in use, status::kMIDIServerStartErr when
// there is none (no sequencer, no JACK server).
int ensureClient();
// Status 0 when a backend is in use, status::kMIDIInvalidPort otherwise.
int ensureOutputPort();
// Connects the output port to the destination now (sends connect on first
// use otherwise). Status 0; status::kMIDIUnknownEndpoint for an endpoint
// that is not a destination; status::kMIDINoConnection when the connection
// fails.
int openDestination(Endpoint destination);

// Sends one complete message (a short message of 1 to 3 bytes, or a system
// exclusive message) to the destination at once. Status 0;
// status::kMIDIUnknownEndpoint for an endpoint that is not a destination;
// status::kMIDINoConnection when the destination cannot be connected;
// status::kMIDIMessageSendErr when the backend refuses the message;
// status::kParam for no bytes.
int send(Endpoint destination, const std::uint8_t* bytes, std::size_t length);

// Receiving: bytes of one packet from a connected source, with their host
// time in nanoseconds (pal::hostTimeNanos scale). Channel messages arrive
// one per packet; a system exclusive message may arrive in several.
using PacketHandler = std::function<void(std::uint64_t hostNanos, const std::uint8_t* bytes, std::size_t length)>;

// One input port ("RUVO Input port") with one handler, connectable to
// sources. Methods from one controlling thread.
class InputPort
{
public:
    InputPort() = default;
    ~InputPort();  // close()
    InputPort(const InputPort&) = delete;
    InputPort& operator=(const InputPort&) = delete;

    // Makes the port ready. Status 0 or status::kMIDIInvalidPort.
    int open(PacketHandler handler);
    // Connects the source; status 0, status::kMIDIObjectNotFound when it is
    // not a source, status::kMIDINoConnection when the connection fails.
    int connect(Endpoint source);
    // Disconnects; after it returns, the handler is not called for this
    // source any more.
    void disconnect(Endpoint source);
    // Disconnects everything and removes the port; the handler is not called
    // after it returns.
    void close();

private:
    int id_ = -1;  // the layer's port number; -1 when closed
};

// --- Virtual backend -------------------------------------------------------

// The recorded messages kept: the latest ones, so that a long run does not
// grow without bound.
constexpr std::size_t kRecordedMessagesKept = 100000;

struct SentMessage
{
    std::uint64_t hostNanos = 0;
    int destination = 0;  // index of the destination
    std::vector<std::uint8_t> bytes;
};

// What has been sent so far, the latest kRecordedMessagesKept in order
// (virtual backend; empty otherwise).
std::vector<SentMessage> recordedMessages();
void clearRecordedMessages();
// Delivers the bytes as one packet from source `sourceIndex` to every port
// connected to it, on the calling thread. False when there is no such
// source or the backend is not virtual.
bool injectInput(int sourceIndex, const std::uint8_t* bytes, std::size_t length, std::uint64_t hostNanos);

}  // namespace pal::midi
