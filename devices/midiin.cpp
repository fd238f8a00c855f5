// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/midiin.h"

#include "devices/midiout.h"
#include "foundation/translation.h"
#include "platform/clock.h"
#include "platform/status.h"

#include <system_error>

const TDeferredText szMIDIDeviceIDOutOfRange([] { return LLL("Device ID out of range.", 10598); });
const TDeferredText szMIDINoMemory([] { return LLL("No memory.", 10597); });

namespace {

// Plain English, unlike the two deferred texts above.
const char* const kCannotCreateThread = "Can't create a new thread.";

// Data bytes that follow a channel status: 2, 1, or 0 for anything that is
// not a channel status.
int dataBytesOf(std::uint8_t status)
{
    // Only the high nibble counts, so 0x93 (channel 4) gives 2, and 0xF0 and above fall to the
    // default of 0.
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 2;
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

// The ring starts as kRingSize zero entries, so store only ever overwrites existing slots.
TMIDIRecorder::TMIDIRecorder() : ring_(kRingSize, 0) {}

TMIDIRecorder::~TMIDIRecorder()
{
    // Stopping first disconnects the source and joins the worker, so no packet reaches onPacket
    // while the port closes.
    Stop();
    port_.close();
}

unsigned TMIDIRecorder::GetDeviceCount()
{
    return static_cast<unsigned>(pal::midi::sourceCount());
}

std::string TMIDIRecorder::DeviceToName(unsigned device)
{
    const pal::midi::Endpoint e = pal::midi::source(static_cast<int>(device));
    if (!e)
        return {};
    using P = MacUtils::MIDIProperty;
    // Manufacturer, model and name joined by single spaces; an index with no endpoint gives "".
    return MacUtils::getMIDIStringProperty(e, P::Manufacturer) + " " + MacUtils::getMIDIStringProperty(e, P::Model)
           + " " + MacUtils::getMIDIStringProperty(e, P::Name);
}

unsigned TMIDIRecorder::NameToDevice(const char* name)
{
    const std::string wanted = name ? name : "";
    const unsigned count = GetDeviceCount();
    for (unsigned i = 0; i < count; ++i)
        if (DeviceToName(i) == wanted)
            return i;
    // A name that no device has (or null, read as "") gives 0, the same as a match on the first
    // device.
    return 0;
}

bool TMIDIRecorder::SelectDevice(unsigned device)
{
    // Both error fields are cleared so that a success leaves GetLastErrorText empty.
    lastErrorText_ = nullptr;
    lastErrorCode_ = 0;
    if (device >= GetDeviceCount()) {
        lastErrorText_ = szMIDIDeviceIDOutOfRange;
        return false;
    }
    if (device == device_)
        return true;
    // A running recorder restarts on the new device, and the result is that of Start.
    if (IsRunning()) {
        Stop();
        device_ = device;
        return Start();
    }
    device_ = device;
    return true;
}

bool TMIDIRecorder::SelectDevice(const char* name)
{
    return SelectDevice(NameToDevice(name));
}

int TMIDIRecorder::initClientAndPort()
{
    if (const int s = MacUtils::getMIDIClient())
        return s;
    // The port is opened once and kept across stops; its callback forwards each packet to
    // onPacket.
    if (!portOpen_) {
        if (const int s = port_.open(
                [this](std::uint64_t nanos, const std::uint8_t* bytes, std::size_t length) {
                    onPacket(nanos, bytes, length);
                }))
            return s;
        portOpen_ = true;
    }
    return pal::status::kOk;
}

bool TMIDIRecorder::Start()
{
    if (IsRunning())
        return true;
    lastErrorText_ = nullptr;
    // Cleared so that a system-exclusive message cut off by an earlier stop does not swallow the
    // first packets.
    inSysEx_ = false;
    if (const int s = initClientAndPort()) {
        lastErrorCode_ = s;
        return false;
    }
    source_ = pal::midi::source(static_cast<int>(device_));
    if (!source_) {
        lastErrorCode_ = pal::status::kMIDIObjectNotFound;
        return false;
    }
    // Cleared before the worker starts, or its wait would return at once.
    stop_ = false;
    try {
        worker_ = std::thread(&TMIDIRecorder::Process, this);
    } catch (const std::system_error&) {
        lastErrorText_ = kCannotCreateThread;
        return false;
    }
    // Taken after the worker exists and before connecting, so every packet's stamp counts from
    // here.
    startNanos_ = pal::hostTimeNanos();
    // When connecting fails, the worker is stopped again and the connect status becomes the error.
    if (const int s = port_.connect(source_)) {
        Stop();
        lastErrorText_ = nullptr;
        lastErrorCode_ = s;
        return false;
    }
    lastErrorCode_ = 0;
    return true;
}

void TMIDIRecorder::Stop()
{
    if (!IsRunning())
        return;
    // After this no packet arrives, so nothing is stored while the worker
    // ends.
    port_.disconnect(source_);
    {
        // stop_ is set under the mutex so the worker cannot check its predicate, miss the change
        // and then sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
    // Safe to reset once the worker has been joined, since no packet arrives after the disconnect.
    writeIndex_ = 0;
    readIndex_ = 0;
}

std::string TMIDIRecorder::GetLastErrorText() const
{
    if (lastErrorText_)
        return lastErrorText_;
    if (lastErrorCode_ != 0)
        return MacUtils::getMIDIErrorText(lastErrorCode_);
    return {};
}

void TMIDIRecorder::store(std::uint64_t entry)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t w = writeIndex_.load();
        ring_[w] = entry;
        writeIndex_ = (w + 1) % kRingSize;
    }
    changed_.notify_one();
}

void TMIDIRecorder::onPacket(std::uint64_t hostNanos, const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return;
    const std::uint8_t first = bytes[0];
    // Real-time bytes (clock, active sensing, ...) may come at any moment,
    // also inside a system-exclusive message, and change nothing.
    if (first >= 0xF8)
        return;
    // A status byte other than real-time ends a system-exclusive message
    // whose end byte went missing.
    if (inSysEx_ && first >= 0x80 && first != 0xF7 && first != 0xF0)
        inSysEx_ = false;
    if (inSysEx_ || first == 0xF0) {
        // A packet that starts or continues a system-exclusive message leaves it open unless its
        // last byte is 0xF7, so a message spread over several packets is skipped whole.
        inSysEx_ = bytes[length - 1] != 0xF7;
        return;
    }
    // System common messages (and a stray end byte) are not recorded.
    if (first >= 0xF1)
        return;

    // Milliseconds since Start, or 0 for a packet stamped earlier; start + 2,500,000 ns gives 2.
    const std::uint64_t t = hostNanos > startNanos_ ? (hostNanos - startNanos_) / 1000000 : 0;
    // Time in the high 32 bits, with the status in byte 0 and the data in bytes 1 and 2; 0x90 0x3C
    // 0x64 at t = 2 becomes 0x0000000200643C90.
    const std::uint64_t stamp = (t & 0xFFFFFFFFu) << 32;
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t status = bytes[i++];
        std::uint32_t message = 0;
        if (const int data = dataBytesOf(status)) {
            message = status;
            // A message cut short by the packet's end keeps only the data bytes present.
            for (int d = 0; d < data && i < length; ++d)
                message |= static_cast<std::uint32_t>(bytes[i++]) << (8 * (d + 1));
        }
        // Anything else (a data byte under running status) is an entry of
        // its own with message 0.
        store(stamp | message);
    }
}

void TMIDIRecorder::Process()
{
    for (;;) {
        std::uint64_t upTo;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_.load() || readIndex_.load() != writeIndex_.load(); });
            // Checked before draining, so entries still pending at Stop are never handed on.
            if (stop_)
                return;
            // The write position is read under the lock, then the entries up to it are handed on
            // without the lock, so store on the packet thread is not held up by Speak.
            upTo = writeIndex_.load();
        }
        std::uint64_t r = readIndex_.load();
        while (r != upTo) {
            Speak(TMIDIRecorderMessage{ring_[r]});
            r = (r + 1) % kRingSize;
            // Advanced after each entry, so the wait predicate sees what is left.
            readIndex_ = r;
        }
    }
}
