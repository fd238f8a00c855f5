// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI input: channel messages from one MIDI source, stamped with their time
// in milliseconds since the recording started, handed to listeners on a
// worker thread of the recorder's own.
//
// Threads: the controlling thread calls Start, Stop and SelectDevice; the
// MIDI layer's input thread runs the packet procedure, which takes the ring
// mutex for each entry; the worker takes that mutex only to wait and to read
// the write index, and calls the listeners without it.
#pragma once

#include "foundation/translation.h"
#include "platform/midi.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Listeners of one kind of message, called in the order they were added.
// With Locked, adding, removing and calling are serialised by a recursive
// lock, so a listener that has been removed is not called any more once
// RemoveListener returns, and a listener may remove itself from its
// callback.
template <typename Message, bool Locked>
class TSpeaker
{
public:
    class TListener
    {
    public:
        virtual ~TListener() = default;
        virtual void OnSpeakerMessage(const Message& message) = 0;
    };

    void AddListener(TListener* listener)
    {
        Guard guard(mutex_);
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
            listeners_.push_back(listener);
    }
    void RemoveListener(TListener* listener)
    {
        Guard guard(mutex_);
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    }

protected:
    void Speak(const Message& message)
    {
        Guard guard(mutex_);
        // By index: a listener may remove itself while it is called.
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            TListener* l = listeners_[i];
            l->OnSpeakerMessage(message);
            if (i < listeners_.size() && listeners_[i] != l)
                --i;
        }
    }

private:
    struct NoLock
    {
        void lock() {}
        void unlock() {}
    };
    using Mutex = std::conditional_t<Locked, std::recursive_mutex, NoLock>;
    using Guard = std::lock_guard<Mutex>;
    Mutex mutex_;
    std::vector<TListener*> listeners_;
};

// One received message: the short message in the low 32 bits (status in bits
// 0-7, first data byte in bits 8-15, second in bits 16-23, 0 for bytes not
// sent), its time in milliseconds since Start in the high 32 bits.
struct TMIDIRecorderMessage
{
    std::uint64_t value = 0;

    std::uint32_t message() const { return static_cast<std::uint32_t>(value); }
    std::uint32_t timeMs() const { return static_cast<std::uint32_t>(value >> 32); }
};

// The MIDI input's texts, looked up when used.
extern const TDeferredText szMIDIDeviceIDOutOfRange;  // "Device ID out of range."
extern const TDeferredText szMIDINoMemory;            // "No memory." (not used)

class TMIDIRecorder : public TSpeaker<TMIDIRecorderMessage, true>
{
public:
    static constexpr std::size_t kRingSize = 4000;

    TMIDIRecorder();
    ~TMIDIRecorder();
    TMIDIRecorder(const TMIDIRecorder&) = delete;
    TMIDIRecorder& operator=(const TMIDIRecorder&) = delete;

    // Sources are numbered from 0 in the MIDI layer's order.
    static unsigned GetDeviceCount();
    // Manufacturer + " " + model + " " + name; empty when there is no such
    // source.
    static std::string DeviceToName(unsigned device);
    // The first source whose DeviceToName equals `name`; 0 when none does.
    static unsigned NameToDevice(const char* name);

    // Selects a source; a running recorder moves to it (false when it cannot
    // start there). A number past the last source: "Device ID out of
    // range.", false.
    bool SelectDevice(unsigned device);
    bool SelectDevice(const char* name);
    unsigned GetDevice() const { return device_; }

    // Connects the selected source and starts the worker; true at once when
    // running. Times count from here.
    bool Start();
    // Disconnects the source, then ends the worker; entries not yet handed
    // to the listeners are dropped.
    void Stop();
    bool IsRunning() const { return worker_.joinable(); }

    // The error text when set, else the MIDI text of the error code; empty
    // when there is neither.
    std::string GetLastErrorText() const;
    int GetLastError() const { return lastErrorCode_; }

    // Makes sure the program's MIDI client and this recorder's input port
    // exist; a MIDI status.
    int initClientAndPort();

private:
    // MIDI layer's input thread.
    void onPacket(std::uint64_t hostNanos, const std::uint8_t* bytes, std::size_t length);
    void store(std::uint64_t entry);
    // The worker.
    void Process();

    unsigned device_ = 0;
    const char* lastErrorText_ = nullptr;
    int lastErrorCode_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::uint64_t> ring_;
    std::atomic<std::uint64_t> writeIndex_{0};
    std::atomic<std::uint64_t> readIndex_{0};
    std::uint64_t startNanos_ = 0;
    pal::midi::InputPort port_;
    bool portOpen_ = false;
    pal::midi::Endpoint source_ = 0;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Packet procedure only: inside a system-exclusive message.
    bool inSysEx_ = false;
};
