// MIDI destinations and sources: the program's one MIDI client "RUVO" with
// its output port "RUVO Output port" (and an input port for receivers),
// sending short messages at once, without a queue.
//
// Backends:
// - ALSA sequencer (alsa-lib): destinations are the writable, subscribable
//   ports of other clients, sources the readable ones (the system client
//   excluded). An endpoint is named {manufacturer: the client's name, model:
//   "", name: the port's name}.
// - Virtual, when RUVO_MIDI_BACKEND=virtual or when the machine has no
//   sequencer: two destinations {"Virtual", "MIDI", "Out 1"} and {...,
//   "Out 2"} and one source {"Virtual", "MIDI", "In 1"}. Every message sent
//   is recorded (recordedMessages) and, when RUVO_VIRTUAL_MIDI_LOG names a
//   file, appended to it as a line "<host ns> <destination index> <hex
//   bytes>". injectInput delivers bytes as if they came from the source.
// The backend is chosen once, on first use.
//
// Threads: every function may be called from any thread. send is meant for
// the audio processing thread too: it takes a short lock and does not
// allocate on the ALSA backend. Input handlers run on the layer's input
// thread (ALSA) or on the thread calling injectInput (virtual).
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

// Makes the client "RUVO" on first use and keeps it until exit. Status 0, or
// status::kMIDIServerStartErr when the sequencer cannot be opened.
int ensureClient();
// Makes the output port "RUVO Output port" once. Status 0 or
// status::kMIDIInvalidPort.
int ensureOutputPort();

// Sends one complete message (a short message of 1 to 3 bytes, or a system
// exclusive message) to the destination at once. Status 0;
// status::kMIDIUnknownEndpoint for an endpoint that is not a destination
// (now); status::kMIDIMessageSendErr when the sequencer refuses it;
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

    // Creates the port. Status 0 or status::kMIDIInvalidPort.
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

struct SentMessage
{
    std::uint64_t hostNanos = 0;
    int destination = 0;  // index of the destination
    std::vector<std::uint8_t> bytes;
};

// What has been sent so far (virtual backend; empty otherwise).
std::vector<SentMessage> recordedMessages();
void clearRecordedMessages();
// Delivers the bytes as one packet from source `sourceIndex` to every port
// connected to it, on the calling thread. False when there is no such
// source or the backend is not virtual.
bool injectInput(int sourceIndex, const std::uint8_t* bytes, std::size_t length, std::uint64_t hostNanos);

}  // namespace pal::midi
