// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/midi.h"

#include "platform/audiohw.h"
#include "platform/clock.h"
#include "platform/status.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace pal::midi {

namespace {

// Also the name probed on the JACK server and matched by isOwnClient.
constexpr const char* kClientName = "RUVO";
constexpr const char* kOutputPortName = "RUVO Output port";
constexpr const char* kInputPortName = "RUVO Input port";

// Endpoint references. RtMidi ports: kDestinationTag | n and kSourceTag | n,
// n counting the ports seen (n < 0x10000). Virtual: destinations 0x20001
// and 0x20002, source 0x30001.
constexpr Endpoint kDestinationTag = 0x10000;
// endpointInfo tests this bit to pick the sources table. Destination references (0x10000 | n, with
// n < 0x10000) never carry it.
constexpr Endpoint kSourceTag = 0x40000;
constexpr Endpoint kVirtualDestination = 0x20000;
constexpr Endpoint kVirtualSource = 0x30000;
constexpr int kVirtualDestinations = 2;
constexpr int kVirtualSources = 1;

// Installed in chooseLocked so ALSA library errors print nothing.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...)
{
}

void silentJackMessage(const char*)
{
}

// RtMidi reports through this instead of printing or throwing; the flag is
// read right after the call that may have failed (under the state's lock).
thread_local bool rtMidiFailed = false;
// Warnings are ignored; errors set the flag. Each thread has its own flag, and callers clear it
// just before the RtMidi call they check.
void rtMidiError(RtMidiError::Type type, const std::string&, void*)
{
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        rtMidiFailed = true;
}

// One connection of an input port to a source.
struct Connection
{
    // Checked by onRtInput, together with `source`, to see that this connection is still
    // registered.
    int portId = 0;
    Endpoint source = 0;
    // Null on the virtual backend. Otherwise its callback context is this Connection, which keeps
    // its address because it lives behind a unique_ptr.
    std::unique_ptr<RtMidiIn> in;
};

struct PortEntry
{
    // Shared so that a copy taken under the lock keeps the handler alive while it runs outside the
    // lock, even if the port closes meanwhile.
    std::shared_ptr<PacketHandler> handler;
    // At most one connection per source, keyed by its reference.
    std::map<Endpoint, std::unique_ptr<Connection>> connections;
};

// Ports of one direction, as RtMidi names them, with their references.
struct EndpointTable
{
    std::map<std::string, Endpoint> byKey;   // RtMidi's port name -> reference
    std::map<Endpoint, std::string> keyOf;
    Endpoint next = 1;

    // The same name gets the same reference for as long as the table lives. A new name takes the
    // next number: the first destination named gets 0x10001, the second 0x10002.
    Endpoint referenceFor(const std::string& key, Endpoint tag)
    {
        auto it = byKey.find(key);
        if (it != byKey.end())
            return it->second;
        const Endpoint e = tag | (next++ & 0xFFFF);
        byKey[key] = e;
        keyOf[e] = key;
        return e;
    }
    void clear()
    {
        byKey.clear();
        keyOf.clear();
        // Numbering restarts, so a reference from before a clear may name a different port
        // afterwards.
        next = 1;
    }
};

// The layer's state. Made on first use and never destroyed, so that the
// MIDI output's shutdown at program exit can still send through it.
struct State
{
    std::mutex mutex;  // guards everything below except what says otherwise
    // Held while a handler runs on the virtual backend; taken by disconnect
    // and close so that no handler runs after they return. Recursive: a
    // handler may disconnect.
    std::recursive_mutex dispatch;

    // Set by chooseLocked; ready() chooses only while it is false.
    bool chosen = false;
    Backend backend = Backend::None;
    // Used only to list ports and to find a port's current number by name.
    std::unique_ptr<RtMidiOut> destinationLister;
    std::unique_ptr<RtMidiIn> sourceLister;
    EndpointTable destinations, sources;
    // Opened on first use and kept until the backend changes.
    std::map<Endpoint, std::unique_ptr<RtMidiOut>> outputs;  // connected destinations

    std::map<int, PortEntry> ports;  // by InputPort id
    // Only increases, so ids of closed ports are not reused.
    int nextPortId = 1;
    // Connections closed from inside their own handler: destroyed later, on
    // another thread (destroying one joins the thread running the handler).
    std::vector<std::unique_ptr<Connection>> closedInHandler;

    // Virtual backend only: the latest kRecordedMessagesKept sends, oldest first.
    std::deque<SentMessage> sent;
    FILE* log = nullptr;  // open on logPath
    std::string logPath;
};

// How many handlers are running on this thread. destroy uses it to avoid joining the thread it
// runs on.
thread_local int insideHandler = 0;

State& state()
{
    static State* s = new State;
    return *s;
}

RtMidi::Api rtApi(Backend b)
{
    // Called only for ALSA and JACK; any other value maps to ALSA.
    return b == Backend::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// Makes an RtMidi object of the backend's API with our error callback, or
// null when the API cannot be used.
template <typename T>
std::unique_ptr<T> makeRt(Backend b)
{
    // RtMidi constructors throw RtMidiError when the API cannot be used. The error callback is set
    // after construction, so later errors go to the flag instead.
    try {
        auto rt = std::make_unique<T>(rtApi(b), kClientName);
        rt->setErrorCallback(rtMidiError, nullptr);
        return rt;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// Whether a client of the ALSA sequencer can be made. RtMidi prints to the
// terminal before it throws when it cannot, and no sequencer is an ordinary
// machine (a container, a system without snd-seq): asked first, quietly.
bool alsaSequencerOpens()
{
    snd_seq_t* sequencer = nullptr;
    // Opened without blocking and closed straight away, only to test.
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return false;
    snd_seq_close(sequencer);
    return true;
}

// `attempts` tries, 50 ms apart: a server busy starting another client may
// turn one away.
bool jackServerRuns(int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jack_status_t status{};
        // JackNoStartServer makes this only test for a running server, never launch one. The test
        // client is closed at once.
        if (jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status)) {
            jack_client_close(client);
            return true;
        }
    }
    return false;
}

// Sets up `b` (state locked, nothing open). False when it cannot be used.
// `asked`: chosen by name, so worth a second try.
bool startLocked(State& s, Backend b, bool asked)
{
    // Starts as None, so a failure leaves no backend chosen.
    s.backend = Backend::None;
    if (b == Backend::Virtual || b == Backend::None) {
        s.backend = b;
        return true;
    }
    // Chosen by name, five tries with 50 ms between them; automatic, one try.
    if (b == Backend::Jack && !jackServerRuns(asked ? 5 : 1))
        return false;
    if (b == Backend::Alsa && !alsaSequencerOpens())
        return false;
    s.destinationLister = makeRt<RtMidiOut>(b);
    s.sourceLister = makeRt<RtMidiIn>(b);
    // Both listers are needed. If either cannot be made, both are dropped.
    if (!s.destinationLister || !s.sourceLister) {
        s.destinationLister.reset();
        s.sourceLister.reset();
        return false;
    }
    s.backend = b;
    return true;
}

Backend fromEnvironment()
{
    const char* name = std::getenv("RUVO_MIDI_BACKEND");
    const std::string v = name ? name : "";
    if (v == "virtual")
        return Backend::Virtual;
    if (v == "alsa")
        return Backend::Alsa;
    if (v == "jack")
        return Backend::Jack;
    // Unset or unknown values mean automatic.
    return Backend::Automatic;
}

void chooseLocked(State& s, Backend wanted)
{
    // Installed before any backend is probed, so the probes print nothing.
    snd_lib_error_set_handler(silentAlsaErrors);
    jack_set_error_function(silentJackMessage);
    jack_set_info_function(silentJackMessage);
    s.chosen = true;
    // Automatic tries ALSA, then JACK, then settles on None. Virtual is used only when named.
    if (wanted == Backend::Automatic) {
        if (!startLocked(s, Backend::Alsa, false) && !startLocked(s, Backend::Jack, false))
            startLocked(s, Backend::None, false);
        return;
    }
    // A named backend that fails leaves None chosen. selectBackend reports that.
    startLocked(s, wanted, true);
}

State& ready()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The first call from any entry point chooses from the environment; later calls keep that
    // choice.
    if (!s.chosen)
        chooseLocked(s, fromEnvironment());
    return s;
}

bool isRtBackend(Backend b)
{
    return b == Backend::Alsa || b == Backend::Jack;
}

// "client:port" (JACK) or "client:port C:P" (ALSA, with the sequencer
// address) -> client and port names.
void splitPortName(Backend b, const std::string& key, std::string& client, std::string& port)
{
    std::string name = key;
    // ALSA names end in the sequencer address after the last space, which is cut off. For example,
    // "Synth:Port 1 20:0" gives client "Synth" and port "Port 1".
    if (b == Backend::Alsa) {
        const std::size_t space = name.rfind(' ');
        if (space != std::string::npos)
            name.resize(space);
    }
    const std::size_t colon = name.find(':');
    // With no colon, the client is empty and the whole name is the port.
    client = colon == std::string::npos ? std::string() : name.substr(0, colon);
    port = colon == std::string::npos ? name : name.substr(colon + 1);
}

// The program's own clients: "RUVO", and "RUVO-01"... as JACK renames them.
bool isOwnClient(const std::string& client)
{
    const std::string own = kClientName;
    if (client == own)
        return true;
    // "RUVO-01" passes; "RUVO-", "RUVO-x" and "RUVOX" do not.
    if (client.compare(0, own.size() + 1, own + "-") != 0 || client.size() == own.size() + 1)
        return false;
    for (std::size_t i = own.size() + 1; i < client.size(); ++i)
        if (client[i] < '0' || client[i] > '9')
            return false;
    return true;
}

// The ports of one direction now, in RtMidi's order, our own excluded
// (state locked).
std::vector<Endpoint> listLocked(State& s, bool sources)
{
    std::vector<Endpoint> list;
    if (!isRtBackend(s.backend))
        return list;
    RtMidi* lister = sources ? static_cast<RtMidi*>(s.sourceLister.get()) : s.destinationLister.get();
    EndpointTable& table = sources ? s.sources : s.destinations;
    // RtMidi numbers ports by their position now, which shifts as ports come and go. References
    // are kept by name instead.
    const unsigned count = lister->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string key = lister->getPortName(i);
        if (key.empty())
            continue;
        std::string client, port;
        splitPortName(s.backend, key, client, port);
        // The program's own ports are left out so it does not list or connect to itself.
        if (isOwnClient(client))
            continue;
        // Listing is what gives a port its reference. An endpoint must have been listed before it
        // can be opened or connected.
        list.push_back(table.referenceFor(key, sources ? kSourceTag : kDestinationTag));
    }
    return list;
}

// RtMidi's current number of the port named `key`, or -1.
int portNumberLocked(RtMidi& lister, const std::string& key)
{
    const unsigned count = lister.getPortCount();
    // The number is looked up afresh by name each time, because positions shift.
    for (unsigned i = 0; i < count; ++i)
        if (lister.getPortName(i) == key)
            return static_cast<int>(i);
    return -1;
}

// The output connected to `dest`, connecting it first when needed (state
// locked). Status as openDestination.
int outputLocked(State& s, Endpoint dest, RtMidiOut*& out)
{
    out = nullptr;
    auto found = s.outputs.find(dest);
    if (found != s.outputs.end()) {
        out = found->second.get();
        return status::kOk;
    }
    auto key = s.destinations.keyOf.find(dest);
    // A reference never listed under this backend, or one from before the last clear.
    if (key == s.destinations.keyOf.end())
        return status::kMIDIUnknownEndpoint;
    const int number = portNumberLocked(*s.destinationLister, key->second);
    // The port has gone since it was listed.
    if (number < 0)
        return status::kMIDIUnknownEndpoint;
    auto rt = makeRt<RtMidiOut>(s.backend);
    if (!rt)
        return status::kMIDINoConnection;
    // Cleared just before openPort so only this call's errors count.
    rtMidiFailed = false;
    rt->openPort(static_cast<unsigned>(number), kOutputPortName);
    if (rtMidiFailed || !rt->isPortOpen())
        return status::kMIDINoConnection;
    if (s.backend == Backend::Jack)
        waitForJackCycles(3);  // the first message must not beat the connection
    out = rt.get();
    // Kept so later sends to the same destination reuse it.
    s.outputs[dest] = std::move(rt);
    return status::kOk;
}

// Hands one packet to `handler` (virtual backend: under the dispatch lock).
void deliver(const std::shared_ptr<PacketHandler>& handler, std::uint64_t nanos, const std::uint8_t* bytes,
             std::size_t n)
{
    // The count rises around the call so a handler that closes its own connection has it deferred
    // by destroy. An empty handler is skipped.
    ++insideHandler;
    if (*handler)
        (*handler)(nanos, bytes, n);
    --insideHandler;
}

// RtMidi's input callback (its input thread).
void onRtInput(double, std::vector<unsigned char>* message, void* context)
{
    if (!message || message->empty())
        return;
    // The time is taken on arrival; RtMidi's delta-time argument is not used.
    const std::uint64_t now = hostTimeNanos();
    auto* connection = static_cast<Connection*>(context);
    State& s = state();
    std::shared_ptr<PacketHandler> handler;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto port = s.ports.find(connection->portId);
        // The connection may have been disconnected while this message waited. If its port or its
        // source is no longer registered, the message is dropped.
        if (port == s.ports.end() || !port->second.connections.count(connection->source))
            return;
        // Copied under the lock and called after the lock is released, so the handler may call
        // functions that take s.mutex.
        handler = port->second.handler;
    }
    deliver(handler, now, message->data(), message->size());
}

// Destroys connections outside every lock (that joins their input threads);
// from inside a handler they are kept for later instead.
void destroy(std::vector<std::unique_ptr<Connection>> connections)
{
    State& s = state();
    // Destroying a connection from its own handler would join the thread running it, so it is
    // parked in closedInHandler instead.
    if (insideHandler) {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto& c : connections)
            s.closedInHandler.push_back(std::move(c));
        return;
    }
    std::vector<std::unique_ptr<Connection>> earlier;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Connections parked earlier are taken under the lock and destroyed with these, outside
        // it.
        earlier.swap(s.closedInHandler);
    }
    connections.clear();
    earlier.clear();
}

std::string hex(const std::uint8_t* bytes, std::size_t n)
{
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        // The bytes 0x90 0x3C 0x7F give "90 3C 7F". Four chars fit a space, two digits and the
        // terminator.
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        out += b;
    }
    return out;
}

}  // namespace

Backend backend()
{
    return ready().backend;
}

std::string backendName()
{
    switch (backend()) {
    case Backend::Alsa: return "ALSA";
    case Backend::Jack: return "JACK";
    case Backend::Virtual: return "Virtual";
    // None and Automatic give an empty name.
    default: return "";
    }
}

int selectBackend(Backend wanted)
{
    State& s = state();
    std::vector<std::unique_ptr<Connection>> closing;
    std::map<Endpoint, std::unique_ptr<RtMidiOut>> outputs;
    std::unique_ptr<RtMidiOut> destinationLister;
    std::unique_ptr<RtMidiIn> sourceLister;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Everything open is moved out under the lock and destroyed after it, because destroying
        // connections joins their input threads. InputPort objects keep their ids, but their
        // entries are gone, so connect then fails until the port is opened again.
        for (auto& [id, entry] : s.ports)
            for (auto& [source, connection] : entry.connections)
                closing.push_back(std::move(connection));
        s.ports.clear();
        outputs.swap(s.outputs);
        destinationLister = std::move(s.destinationLister);
        sourceLister = std::move(s.sourceLister);
        s.destinations.clear();
        s.sources.clear();
    }
    // Connections go first, then outputs, then the listers.
    destroy(std::move(closing));
    outputs.clear();
    destinationLister.reset();
    sourceLister.reset();
    std::lock_guard<std::mutex> lock(s.mutex);
    chooseLocked(s, wanted == Backend::Automatic ? Backend::Automatic : wanted);
    // Only a backend chosen by name can fail. Automatic reports success even when it ends with
    // None.
    if (wanted != Backend::Automatic && s.backend != wanted)
        return status::kMIDIServerStartErr;
    return status::kOk;
}

bool isVirtual()
{
    return backend() == Backend::Virtual;
}

int destinationCount()
{
    State& s = ready();
    // Fixed counts; nothing is listed.
    if (s.backend == Backend::Virtual)
        return kVirtualDestinations;
    std::lock_guard<std::mutex> lock(s.mutex);
    // Asks RtMidi afresh each time, which may also give new ports their references.
    return static_cast<int>(listLocked(s, false).size());
}

Endpoint destination(int index)
{
    State& s = ready();
    if (s.backend == Backend::Virtual)
        return index >= 0 && index < kVirtualDestinations ? kVirtualDestination + 1 + static_cast<Endpoint>(index) : 0;
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::vector<Endpoint> list = listLocked(s, false);
    // Indexes into the listing made now. Out of range gives 0.
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : 0;
}

int sourceCount()
{
    State& s = ready();
    if (s.backend == Backend::Virtual)
        return kVirtualSources;
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(listLocked(s, true).size());
}

Endpoint source(int index)
{
    State& s = ready();
    if (s.backend == Backend::Virtual)
        return index >= 0 && index < kVirtualSources ? kVirtualSource + 1 + static_cast<Endpoint>(index) : 0;
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::vector<Endpoint> list = listLocked(s, true);
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : 0;
}

bool endpointInfo(Endpoint endpoint, EndpointInfo& info)
{
    info = EndpointInfo();
    State& s = ready();
    if (s.backend == Backend::Virtual) {
        if (endpoint > kVirtualDestination && endpoint <= kVirtualDestination + kVirtualDestinations) {
            // The first virtual destination is named "Out 1". Virtual sources are named "In 1" and
            // up.
            info = {"Virtual", "MIDI", "Out " + std::to_string(endpoint - kVirtualDestination)};
            return true;
        }
        if (endpoint > kVirtualSource && endpoint <= kVirtualSource + kVirtualSources) {
            info = {"Virtual", "MIDI", "In " + std::to_string(endpoint - kVirtualSource)};
            return true;
        }
        return false;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    const EndpointTable& table = (endpoint & kSourceTag) ? s.sources : s.destinations;
    auto key = table.keyOf.find(endpoint);
    if (key == table.keyOf.end())
        return false;
    // The manufacturer gets the client part of the name and the name gets the port part.
    splitPortName(s.backend, key->second, info.manufacturer, info.name);
    return true;
}

int ensureClient()
{
    const Backend b = backend();
    // Only having no backend fails; nothing is opened here.
    return b == Backend::None ? status::kMIDIServerStartErr : status::kOk;
}

int ensureOutputPort()
{
    const Backend b = backend();
    return b == Backend::None ? status::kMIDIInvalidPort : status::kOk;
}

int openDestination(Endpoint dest)
{
    State& s = ready();
    // Virtual destinations need nothing opened; only the reference is checked.
    if (s.backend == Backend::Virtual)
        return dest > kVirtualDestination && dest <= kVirtualDestination + kVirtualDestinations
                   ? status::kOk
                   : status::kMIDIUnknownEndpoint;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isRtBackend(s.backend))
        return status::kMIDIUnknownEndpoint;
    RtMidiOut* out = nullptr;
    // Connects now, so the first send does not have to.
    return outputLocked(s, dest, out);
}

int send(Endpoint dest, const std::uint8_t* bytes, std::size_t length)
{
    // A null or empty message is refused before any backend is chosen.
    if (!bytes || length == 0)
        return status::kParam;
    State& s = ready();
    if (s.backend == Backend::Virtual) {
        if (dest <= kVirtualDestination || dest > kVirtualDestination + kVirtualDestinations)
            return status::kMIDIUnknownEndpoint;
        SentMessage m;
        m.hostNanos = hostTimeNanos();
        // The destination index, 0 or 1.
        m.destination = static_cast<int>(dest - kVirtualDestination - 1);
        m.bytes.assign(bytes, bytes + length);
        std::lock_guard<std::mutex> lock(s.mutex);
        // The log follows RUVO_VIRTUAL_MIDI_LOG as it stands at each send,
        // also to a file of the same name made anew.
        const char* path = std::getenv("RUVO_VIRTUAL_MIDI_LOG");
        if (!path)
            path = "";
        // The log is reopened when the variable names another path, when the named file is gone,
        // or when it is now a different file (another inode or device). An empty path closes the
        // log.
        bool reopen = s.logPath != path;
        if (!reopen && s.log) {
            struct stat named, held;
            reopen = ::stat(path, &named) != 0 || ::fstat(::fileno(s.log), &held) != 0 || named.st_ino != held.st_ino
                     || named.st_dev != held.st_dev;
        }
        if (reopen) {
            if (s.log)
                std::fclose(s.log);
            s.logPath = path;
            s.log = *path ? std::fopen(path, "a") : nullptr;
        }
        if (s.log) {
            std::fprintf(s.log, "%llu %d %s\n", static_cast<unsigned long long>(m.hostNanos), m.destination,
                         hex(bytes, length).c_str());
            std::fflush(s.log);
        }
        // Bounded: the oldest message is dropped once kRecordedMessagesKept are held.
        if (s.sent.size() >= kRecordedMessagesKept)
            s.sent.pop_front();
        s.sent.push_back(std::move(m));
        return status::kOk;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isRtBackend(s.backend))
        return status::kMIDIUnknownEndpoint;
    RtMidiOut* out = nullptr;
    // Any nonzero status from connecting is returned as it is.
    if (const int st = outputLocked(s, dest, out))
        return st;
    rtMidiFailed = false;
    out->sendMessage(bytes, length);
    // Send failures show only through the error callback's flag.
    return rtMidiFailed ? status::kMIDIMessageSendErr : status::kOk;
}

InputPort::~InputPort()
{
    close();
}

int InputPort::open(PacketHandler handler)
{
    // Any earlier registration and its connections are dropped first.
    close();
    State& s = ready();
    if (s.backend == Backend::None)
        return status::kMIDIInvalidPort;
    PortEntry entry;
    entry.handler = std::make_shared<PacketHandler>(std::move(handler));
    std::lock_guard<std::mutex> lock(s.mutex);
    id_ = s.nextPortId++;
    s.ports.emplace(id_, std::move(entry));
    return status::kOk;
}

int InputPort::connect(Endpoint src)
{
    State& s = ready();
    // Not opened, or closed, including by a backend change.
    if (id_ < 0)
        return status::kMIDIInvalidPort;
    std::lock_guard<std::mutex> lock(s.mutex);
    auto port = s.ports.find(id_);
    if (port == s.ports.end())
        return status::kMIDIInvalidPort;
    // Connecting twice to the same source is a success that adds nothing.
    if (port->second.connections.count(src))
        return status::kOk;
    auto connection = std::make_unique<Connection>();
    connection->portId = id_;
    connection->source = src;
    if (s.backend == Backend::Virtual) {
        // Virtual sources get no RtMidi input; injectInput delivers to them.
        if (src <= kVirtualSource || src > kVirtualSource + kVirtualSources)
            return status::kMIDIObjectNotFound;
    } else {
        auto key = s.sources.keyOf.find(src);
        if (!isRtBackend(s.backend) || key == s.sources.keyOf.end())
            return status::kMIDIObjectNotFound;
        const int number = portNumberLocked(*s.sourceLister, key->second);
        if (number < 0)
            return status::kMIDIObjectNotFound;
        connection->in = makeRt<RtMidiIn>(s.backend);
        if (!connection->in)
            return status::kMIDINoConnection;
        // All three false: SysEx, timing and active-sensing messages are passed through, not
        // filtered.
        connection->in->ignoreTypes(false, false, false);
        // The callback is set before the port opens, so no message arrives without it.
        connection->in->setCallback(onRtInput, connection.get());
        rtMidiFailed = false;
        connection->in->openPort(static_cast<unsigned>(number), kInputPortName);
        if (rtMidiFailed || !connection->in->isPortOpen())
            return status::kMIDINoConnection;
        if (s.backend == Backend::Jack)
            waitForJackCycles(3);
    }
    // Stored only after the port opened. On the early returns above, the new connection is simply
    // dropped.
    port->second.connections[src] = std::move(connection);
    return status::kOk;
}

void InputPort::disconnect(Endpoint src)
{
    State& s = state();
    if (id_ < 0)
        return;
    std::vector<std::unique_ptr<Connection>> closing;
    {
        // The dispatch lock is taken before s.mutex, in the same order as injectInput. A virtual
        // delivery in progress finishes first, and the lock being recursive lets a handler
        // disconnect.
        std::lock_guard<std::recursive_mutex> running(s.dispatch);
        std::lock_guard<std::mutex> lock(s.mutex);
        auto port = s.ports.find(id_);
        if (port == s.ports.end())
            return;
        auto it = port->second.connections.find(src);
        if (it == port->second.connections.end())
            return;
        closing.push_back(std::move(it->second));
        // Once erased, onRtInput's check drops later messages from this source.
        port->second.connections.erase(it);
    }
    // Destroyed after both locks are released.
    destroy(std::move(closing));
}

void InputPort::close()
{
    if (id_ < 0)
        return;
    State& s = state();
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard<std::recursive_mutex> running(s.dispatch);
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.ports.find(id_);
        if (it != s.ports.end()) {
            for (auto& [source, connection] : it->second.connections)
                closing.push_back(std::move(connection));
            s.ports.erase(it);
        }
    }
    // With the id cleared, later calls do nothing until open is called again.
    id_ = -1;
    destroy(std::move(closing));
}

std::vector<SentMessage> recordedMessages()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A copy, oldest first.
    return std::vector<SentMessage>(s.sent.begin(), s.sent.end());
}

void clearRecordedMessages()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sent.clear();
}

bool injectInput(int sourceIndex, const std::uint8_t* bytes, std::size_t length, std::uint64_t hostNanos)
{
    // Only on the virtual backend, and only for source indices 0 to kVirtualSources - 1.
    if (!isVirtual() || sourceIndex < 0 || sourceIndex >= kVirtualSources)
        return false;
    const Endpoint source = kVirtualSource + 1 + static_cast<Endpoint>(sourceIndex);
    State& s = state();
    // Held across the delivery so that disconnect and close wait until it has finished.
    std::lock_guard<std::recursive_mutex> running(s.dispatch);
    std::vector<std::shared_ptr<PacketHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Every port connected to the source gets the message, in order of port id.
        for (auto& [id, entry] : s.ports)
            if (entry.connections.count(source))
                handlers.push_back(entry.handler);
    }
    for (auto& h : handlers)
        deliver(h, hostNanos, bytes, length);
    return true;
}

}  // namespace pal::midi
