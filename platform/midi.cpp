#include "platform/midi.h"

#include "platform/clock.h"
#include "platform/status.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace pal::midi {

namespace {

// Endpoint references. ALSA: 0x10000 | client << 8 | port (clients < 192,
// ports < 256). Virtual: destinations 0x20001 and 0x20002, source 0x30001.
constexpr Endpoint kAlsaTag = 0x10000;
constexpr Endpoint kVirtualDestination = 0x20000;
constexpr Endpoint kVirtualSource = 0x30000;
constexpr int kVirtualDestinations = 2;
constexpr int kVirtualSources = 1;

Endpoint alsaEndpoint(int client, int port)
{
    return kAlsaTag | (static_cast<Endpoint>(client) << 8) | static_cast<Endpoint>(port);
}

bool splitAlsa(Endpoint e, int& client, int& port)
{
    if ((e & 0xFFFF0000u) != kAlsaTag)
        return false;
    client = static_cast<int>((e >> 8) & 0xFF);
    port = static_cast<int>(e & 0xFF);
    return true;
}

void silentAlsaErrors(const char*, int, const char*, int, const char*, ...)
{
}

struct PortEntry
{
    std::shared_ptr<PacketHandler> handler;
    int alsaPort = -1;
    std::set<Endpoint> sources;
};

// The layer's state. Made on first use and never destroyed, so that the
// MIDI output's shutdown at program exit can still send through it.
struct State
{
    bool isVirtual = false;
    std::mutex mutex;  // guards everything below except what says otherwise
    // Held while a handler runs; taken by disconnect and close so that no
    // handler runs after they return. Recursive: a handler may disconnect.
    std::recursive_mutex dispatch;

    snd_seq_t* seq = nullptr;
    int clientId = -1;
    int outputPort = -1;
    snd_midi_event_t* encoder = nullptr;
    snd_midi_event_t* decoder = nullptr;  // input thread only

    std::map<int, PortEntry> ports;  // by InputPort id
    int nextPortId = 1;
    std::thread inputThread;

    std::vector<SentMessage> sent;
    FILE* log = nullptr;  // open on logPath
    std::string logPath;
};

State& state()
{
    static State* s = [] {
        auto* st = new State;
        const char* backend = std::getenv("RUVO_MIDI_BACKEND");
        if (backend && std::strcmp(backend, "virtual") == 0) {
            st->isVirtual = true;
        } else {
            snd_lib_error_set_handler(silentAlsaErrors);
            if (snd_seq_open(&st->seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
                st->seq = nullptr;
                st->isVirtual = true;
            } else {
                snd_seq_set_client_name(st->seq, "RUVO");
                st->clientId = snd_seq_client_id(st->seq);
                snd_midi_event_new(1024, &st->encoder);
                snd_midi_event_new(1024, &st->decoder);
                if (st->encoder)
                    snd_midi_event_no_status(st->encoder, 1);
                if (st->decoder)
                    snd_midi_event_no_status(st->decoder, 1);
            }
        }
        return st;
    }();
    return *s;
}

// Ports of other clients with all `caps`, in client then port order.
std::vector<Endpoint> alsaPorts(unsigned caps)
{
    State& s = state();
    std::vector<Endpoint> list;
    std::lock_guard<std::mutex> lock(s.mutex);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(s.seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM || id == s.clientId)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(s.seq, port) >= 0)
            if ((snd_seq_port_info_get_capability(port) & caps) == caps)
                list.push_back(alsaEndpoint(id, snd_seq_port_info_get_port(port)));
    }
    return list;
}

constexpr unsigned kDestinationCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

bool isAlsaPortWith(Endpoint e, unsigned caps)
{
    for (Endpoint x : alsaPorts(caps))
        if (x == e)
            return true;
    return false;
}

// Hands one packet to the handlers of the ports connected to `source`.
void dispatch(Endpoint source, int onlyAlsaPort, std::uint64_t nanos, const std::uint8_t* bytes, std::size_t n)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> running(s.dispatch);
    std::vector<std::shared_ptr<PacketHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto& [id, entry] : s.ports)
            if ((onlyAlsaPort < 0 || entry.alsaPort == onlyAlsaPort) && entry.sources.count(source))
                handlers.push_back(entry.handler);
    }
    for (auto& h : handlers)
        if (*h)
            (*h)(nanos, bytes, n);
}

// The ALSA input thread: reads events for our input ports until the last
// port closes.
void inputLoop()
{
    State& s = state();
    const int count = snd_seq_poll_descriptors_count(s.seq, POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 1));
    snd_seq_poll_descriptors(s.seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    std::uint8_t buffer[1024];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.ports.empty())
                return;
        }
        if (poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        while (snd_seq_event_input_pending(s.seq, 1) > 0) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(s.seq, &ev) < 0 || !ev)
                break;
            const std::uint64_t now = hostTimeNanos();
            const Endpoint from = alsaEndpoint(ev->source.client, ev->source.port);
            if (ev->type == SND_SEQ_EVENT_SYSEX) {
                dispatch(from, ev->dest.port, now, static_cast<const std::uint8_t*>(ev->data.ext.ptr),
                         ev->data.ext.len);
                continue;
            }
            snd_midi_event_reset_decode(s.decoder);
            const long n = snd_midi_event_decode(s.decoder, buffer, sizeof buffer, ev);
            if (n > 0)
                dispatch(from, ev->dest.port, now, buffer, static_cast<std::size_t>(n));
        }
    }
}

std::string hex(const std::uint8_t* bytes, std::size_t n)
{
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        out += b;
    }
    return out;
}

}  // namespace

bool isVirtual()
{
    return state().isVirtual;
}

int destinationCount()
{
    if (isVirtual())
        return kVirtualDestinations;
    return static_cast<int>(alsaPorts(kDestinationCaps).size());
}

Endpoint destination(int index)
{
    if (isVirtual())
        return index >= 0 && index < kVirtualDestinations ? kVirtualDestination + 1 + static_cast<Endpoint>(index) : 0;
    const std::vector<Endpoint> list = alsaPorts(kDestinationCaps);
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : 0;
}

int sourceCount()
{
    if (isVirtual())
        return kVirtualSources;
    return static_cast<int>(alsaPorts(kSourceCaps).size());
}

Endpoint source(int index)
{
    if (isVirtual())
        return index >= 0 && index < kVirtualSources ? kVirtualSource + 1 + static_cast<Endpoint>(index) : 0;
    const std::vector<Endpoint> list = alsaPorts(kSourceCaps);
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : 0;
}

bool endpointInfo(Endpoint endpoint, EndpointInfo& info)
{
    info = EndpointInfo();
    State& s = state();
    if (s.isVirtual) {
        if (endpoint > kVirtualDestination && endpoint <= kVirtualDestination + kVirtualDestinations) {
            info = {"Virtual", "MIDI", "Out " + std::to_string(endpoint - kVirtualDestination)};
            return true;
        }
        if (endpoint > kVirtualSource && endpoint <= kVirtualSource + kVirtualSources) {
            info = {"Virtual", "MIDI", "In " + std::to_string(endpoint - kVirtualSource)};
            return true;
        }
        return false;
    }
    int client = 0, port = 0;
    if (!splitAlsa(endpoint, client, port))
        return false;
    std::lock_guard<std::mutex> lock(s.mutex);
    snd_seq_client_info_t* ci;
    snd_seq_port_info_t* pi;
    snd_seq_client_info_alloca(&ci);
    snd_seq_port_info_alloca(&pi);
    if (snd_seq_get_any_client_info(s.seq, client, ci) < 0 || snd_seq_get_any_port_info(s.seq, client, port, pi) < 0)
        return false;
    info.manufacturer = snd_seq_client_info_get_name(ci);
    info.name = snd_seq_port_info_get_name(pi);
    return true;
}

int ensureClient()
{
    State& s = state();
    return s.isVirtual || s.seq ? status::kOk : status::kMIDIServerStartErr;
}

int ensureOutputPort()
{
    State& s = state();
    if (s.isVirtual)
        return status::kOk;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.outputPort < 0)
        s.outputPort = snd_seq_create_simple_port(s.seq, "RUVO Output port", kSourceCaps,
                                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return s.outputPort >= 0 ? status::kOk : status::kMIDIInvalidPort;
}

int send(Endpoint dest, const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return status::kParam;
    State& s = state();
    if (s.isVirtual) {
        if (dest <= kVirtualDestination || dest > kVirtualDestination + kVirtualDestinations)
            return status::kMIDIUnknownEndpoint;
        SentMessage m;
        m.hostNanos = hostTimeNanos();
        m.destination = static_cast<int>(dest - kVirtualDestination - 1);
        m.bytes.assign(bytes, bytes + length);
        std::lock_guard<std::mutex> lock(s.mutex);
        // The log follows RUVO_VIRTUAL_MIDI_LOG as it stands at each send.
        const char* path = std::getenv("RUVO_VIRTUAL_MIDI_LOG");
        if (!path)
            path = "";
        if (s.logPath != path) {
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
        s.sent.push_back(std::move(m));
        return status::kOk;
    }
    int client = 0, port = 0;
    if (!splitAlsa(dest, client, port))
        return status::kMIDIUnknownEndpoint;
    if (const int st = ensureOutputPort())
        return st;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.encoder)
        return status::kMIDIMessageSendErr;
    snd_midi_event_reset_encode(s.encoder);
    std::size_t done = 0;
    while (done < length) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        const long used = snd_midi_event_encode(s.encoder, bytes + done, static_cast<long>(length - done), &ev);
        if (used <= 0)
            return status::kParam;
        done += static_cast<std::size_t>(used);
        if (ev.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&ev, s.outputPort);
        snd_seq_ev_set_dest(&ev, client, port);
        snd_seq_ev_set_direct(&ev);
        const int r = snd_seq_event_output_direct(s.seq, &ev);
        if (r < 0)
            return r == -ENOENT || r == -ENXIO || r == -EINVAL ? status::kMIDIUnknownEndpoint
                                                                 : status::kMIDIMessageSendErr;
    }
    return status::kOk;
}

InputPort::~InputPort()
{
    close();
}

int InputPort::open(PacketHandler handler)
{
    close();
    State& s = state();
    {
        // A loop that saw no ports (after a close from inside a handler) ends
        // by itself; join it outside the lock it takes.
        std::thread old;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.ports.empty() && s.inputThread.joinable() && s.inputThread.get_id() != std::this_thread::get_id())
                old = std::move(s.inputThread);
        }
        if (old.joinable())
            old.join();
    }
    PortEntry entry;
    entry.handler = std::make_shared<PacketHandler>(std::move(handler));
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.isVirtual) {
        entry.alsaPort = snd_seq_create_simple_port(s.seq, "RUVO Input port", kDestinationCaps,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (entry.alsaPort < 0)
            return status::kMIDIInvalidPort;
    }
    id_ = s.nextPortId++;
    const bool first = s.ports.empty();
    s.ports.emplace(id_, std::move(entry));
    if (!s.isVirtual && first && !s.inputThread.joinable())
        s.inputThread = std::thread(inputLoop);
    return status::kOk;
}

int InputPort::connect(Endpoint src)
{
    State& s = state();
    if (id_ < 0)
        return status::kMIDIInvalidPort;
    if (s.isVirtual) {
        if (src <= kVirtualSource || src > kVirtualSource + kVirtualSources)
            return status::kMIDIObjectNotFound;
    } else if (!isAlsaPortWith(src, kSourceCaps)) {
        return status::kMIDIObjectNotFound;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    PortEntry& entry = s.ports[id_];
    if (!s.isVirtual) {
        int client = 0, port = 0;
        splitAlsa(src, client, port);
        if (snd_seq_connect_from(s.seq, entry.alsaPort, client, port) < 0)
            return status::kMIDINoConnection;
    }
    entry.sources.insert(src);
    return status::kOk;
}

void InputPort::disconnect(Endpoint src)
{
    State& s = state();
    if (id_ < 0)
        return;
    std::lock_guard<std::recursive_mutex> running(s.dispatch);
    std::lock_guard<std::mutex> lock(s.mutex);
    PortEntry& entry = s.ports[id_];
    if (entry.sources.erase(src) && !s.isVirtual) {
        int client = 0, port = 0;
        splitAlsa(src, client, port);
        snd_seq_disconnect_from(s.seq, entry.alsaPort, client, port);
    }
}

void InputPort::close()
{
    if (id_ < 0)
        return;
    State& s = state();
    std::thread ending;
    {
        std::lock_guard<std::recursive_mutex> running(s.dispatch);
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.ports.find(id_);
        if (it != s.ports.end()) {
            if (!s.isVirtual) {
                for (Endpoint src : it->second.sources) {
                    int client = 0, port = 0;
                    splitAlsa(src, client, port);
                    snd_seq_disconnect_from(s.seq, it->second.alsaPort, client, port);
                }
                snd_seq_delete_simple_port(s.seq, it->second.alsaPort);
            }
            s.ports.erase(it);
        }
        if (s.ports.empty() && s.inputThread.joinable() && s.inputThread.get_id() != std::this_thread::get_id())
            ending = std::move(s.inputThread);
    }
    id_ = -1;
    if (ending.joinable())
        ending.join();  // it sees no ports and ends within one poll period
}

std::vector<SentMessage> recordedMessages()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.sent;
}

void clearRecordedMessages()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sent.clear();
}

bool injectInput(int sourceIndex, const std::uint8_t* bytes, std::size_t length, std::uint64_t hostNanos)
{
    if (!isVirtual() || sourceIndex < 0 || sourceIndex >= kVirtualSources)
        return false;
    dispatch(kVirtualSource + 1 + static_cast<Endpoint>(sourceIndex), -1, hostNanos, bytes, length);
    return true;
}

}  // namespace pal::midi
