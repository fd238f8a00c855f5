// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/waveplayer.h"

#include "devices/audiodevices.h"
#include "devices/devicefailure.h"
#include "foundation/translation.h"
#include "platform/audiooutput.h"
#include "platform/clock.h"
#include "platform/status.h"
#include "platform/syslog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

namespace {

// The two messages are deferred texts, built when first used; the device placeholder is a plain
// string that outputDeviceName returns when no output exists at all.
const TDeferredText szInvalidState([] { return LLL("Invalid State.", 10208); });
const TDeferredText szNoMemory([] { return LLL("No memory.", 10597); });
const char* const szNoDevice = "No Device";

// The buffering thread sleeps this long between refills unless it is woken to stop. The ring holds
// kRingSeconds of stream audio: 16-bit stereo at 44 100 Hz is 4 * 44 100 * 2 = 352 800 bytes.
constexpr auto kBufferingPeriod = std::chrono::milliseconds(100);
constexpr unsigned kRingSeconds = 2;

std::uint32_t clampToU32(std::uint64_t v)
{
    // Saturates at the 32-bit maximum instead of wrapping, so very long files report the largest
    // length rather than a small one.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// ms -> frames at `rate`, truncated; 64-bit throughout (a 32-bit product
// wraps after 97 391 ms at 44.1 kHz).
std::int64_t msToFrames(std::uint32_t ms, std::uint64_t rate)
{
    // Example: 1500 ms at 44 100 Hz gives 1500 * 44 100 / 1000 = 66 150 frames; 1 ms at 22 050 Hz
    // truncates 22.05 to 22.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(ms) * rate / 1000);
}

// The name of output device `index` of the current lists.
std::string outputDeviceName(unsigned index, const std::vector<pal::AudioDeviceInfo>& devices)
{
    // Any index names the placeholder when there are no outputs, while an index past a non-zero
    // count names nothing.
    if (AudioDevices_ns::outputDevicesAvailable == 0)
        return szNoDevice;
    if (index >= AudioDevices_ns::outputDevicesAvailable)
        return {};
    // The index is mapped to a device id, and the id is looked up in the scanned list; an id
    // missing from the list also gives "".
    const AudioDeviceID id = AudioDevices_ns::findDeviceByIdx(static_cast<unsigned short>(index));
    for (const auto& device : devices)
        if (device.id == id)
            return device.name;
    return {};
}

// The lists as last scanned (no device is opened); with `rescan`, scanned
// again first.
std::vector<pal::AudioDeviceInfo> currentDevices(bool rescan = false)
{
    if (rescan)
        AudioDevices_ns::updateAudioDeviceList();
    else
        AudioDevices_ns::syncAudioDeviceLists();
    // The infos fetched here are what outputDeviceName matches device ids against.
    std::vector<pal::AudioDeviceInfo> devices;
    pal::audioDevices(devices);
    return devices;
}

// Linear search where the first matching index wins for duplicate names; the count itself means
// not found, which callers test with >=.
unsigned findOutputByName(const char* name, const std::vector<pal::AudioDeviceInfo>& devices)
{
    for (unsigned i = 0; i < AudioDevices_ns::outputDevicesAvailable; ++i)
        if (outputDeviceName(i, devices) == name)
            return i;
    return AudioDevices_ns::outputDevicesAvailable;
}

}  // namespace

// --- Output devices -----------------------------------------------------------

unsigned TWavePlayer::GetDeviceCount()
{
    // Asked when a list of the outputs is about to be shown: scan afresh.
    AudioDevices_ns::updateAudioDeviceList();
    return AudioDevices_ns::outputDevicesAvailable;
}

std::string TWavePlayer::DeviceToName(unsigned index)
{
    // Unlike GetDeviceCount, this uses the lists as last scanned and does not rescan.
    return outputDeviceName(index, currentDevices());
}

unsigned TWavePlayer::NameToDevice(const char* name)
{
    // A null name selects device 0, like an unknown name.
    if (!name)
        return 0;
    unsigned index = findOutputByName(name, currentDevices());
    // Searches again after a full rescan; a name still absent falls back to 0.
    if (index >= AudioDevices_ns::outputDevicesAvailable)  // not found: maybe plugged in since
        index = findOutputByName(name, currentDevices(true));
    return index < AudioDevices_ns::outputDevicesAvailable ? index : 0;
}

// --- Life ---------------------------------------------------------------------

TWavePlayer::TWavePlayer()
{
    AudioDevices_ns::syncAudioDeviceLists();
}

TWavePlayer::~TWavePlayer()
{
    // The parts are taken out under the lock and finished after it is released, because stopping
    // the unit waits for a render that takes the same lock.
    Detached detached;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        detached = detachPlayback();
    }
    finishDetached(detached);
}

bool TWavePlayer::Open(const hfilename& path)
{
    // Stop runs before any lock is taken because it joins the buffering thread and stops the
    // device; both locks are then taken in the required order, `lock` first.
    Stop(true);
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::lock_guard<std::mutex> readerGuard(readerLock);
    closeLocked();

    // After closeLocked the player stays Closed on failure, with the reader's message copied over.
    if (!reader.Open(path)) {
        errorText = reader.errorText;
        return false;
    }
    // Example: 44 101 frames at 44 100 Hz gives scaled 44 101 000, which is 1000 remainder 1000,
    // so the selection ends at 1000 ms and the length is 1001 ms. With rate 0 both stay 0, yet the
    // state still becomes Stopped.
    const std::uint64_t rate = reader.fileSampleRate;
    if (rate != 0) {
        const std::uint64_t scaled = reader.fileFrames * 1000;
        selectionEndMs = clampToU32(scaled / rate);
        lengthMs = clampToU32(scaled / rate + (scaled % rate != 0 ? 1 : 0));
    }
    state = Stopped;
    return true;
}

void TWavePlayer::Close()
{
    Stop(true);
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::lock_guard<std::mutex> readerGuard(readerLock);
    closeLocked();
}

void TWavePlayer::closeLocked()
{
    reader.CloseAll();
    lengthMs = positionMs = selectionBeginMs = selectionEndMs = 0;
    framePosition = selectionEndFrame = 0;
    // Closed makes Play and startPlaying fail with "Invalid State.".
    state = Closed;
    errorText.clear();
    lastError = 0;
}

// --- Play, pause, stop --------------------------------------------------------

bool TWavePlayer::checkDeviceAvailable()
{
    AudioDevices_ns::syncAudioDeviceLists();
    unsigned device;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The index is read under the lock, but the device count is compared without it; a rescan
        // happens only when the index is past the count.
        device = currentDevice;
    }
    if (device >= AudioDevices_ns::outputDevicesAvailable)
        AudioDevices_ns::updateAudioDeviceList();  // not found: look again
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Checked again under the lock after any rescan, since the count may have changed.
    if (currentDevice >= AudioDevices_ns::outputDevicesAvailable) {
        errorText = devicefailure::outputNotAvailable();
        return false;
    }
    return true;
}

bool TWavePlayer::Play()
{
    return startPlaying(Playing);
}

bool TWavePlayer::Pause()
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The position is frozen before leaving Playing, because positionLocked extrapolates only
        // while Playing. The device keeps running and OutputProc returns 0 frames while Paused.
        if (state == Playing) {
            positionLocked();
            state = Paused;
            return true;
        }
        if (state != Stopped)
            return true;  // closed or already paused
    }
    // From Stopped, the device is opened and started straight into Paused.
    return startPlaying(Paused);
}

// The device is opened and started with no lock held, like it is stopped:
// a device may synchronise with its audio thread, which takes the player's
// lock. Only the owner's thread changes the state, and no render or
// buffering runs for this player until the unit starts, so the steps in
// between need not hold the lock throughout.
bool TWavePlayer::startPlaying(State endState)
{
    // The device check comes first, so a missing device is reported even when the state would also
    // be invalid.
    if (!checkDeviceAvailable())
        return false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (state != Stopped && state != Paused) {
            errorText = szInvalidState;
            return false;
        }
        if (state == Paused) {
            // Resuming only flips the state; zeroing the render record stops positionLocked from
            // extrapolating from a block rendered before the pause.
            lastRenderNanos = 0;
            lastRenderFrames = 0;
            state = endState;
            return true;
        }
    }

    // On success the opened, not yet started unit is left in outputUnit.
    if (prepareHWforPlaying() != pal::status::kOk)
        return false;
    Detached undo;
    pal::AudioOutputUnit* unit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        bytesPerFrame = reader.clientBytesPerFrame;
        // The ring was taken away by the last detach, so this seeks the reader to the selection
        // begin and bumps the generation; startBuffering then fills the ring from there.
        SetMlscPosition(selectionBeginMs);
        selectionEndFrame = msToFrames(selectionEndMs, reader.clientSampleRate);
        lastRenderNanos = 0;
        lastRenderFrames = 0;
        // On failure the unit is opened but never started; moving it into `undo` lets
        // finishDetached close it with no lock held.
        if (startBuffering()) {
            endNotified = false;
            state = endState;
            // Only a raw pointer is kept, so the unit can be started outside the lock while
            // outputUnit still owns it.
            unit = outputUnit.get();
        } else {
            errorText = szNoMemory;
            undo.unit = std::move(outputUnit);
        }
    }
    if (!unit) {
        finishDetached(undo);
        return false;
    }

    const int status = unit->start();
    if (status == pal::status::kOk)
        return true;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // detachPlayback returns the state to Stopped and takes out the unit, thread and ring;
        // checkErr runs after it because detachPlayback resets lastError to kOk.
        undo = detachPlayback();
        checkErr(status);
        errorText = devicefailure::outputCannotOpen();
    }
    finishDetached(undo);
    return false;
}

void TWavePlayer::Stop(bool rewind)
{
    Detached detached;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // With `rewind` the position is set after the detach; with no ring left, that only seeks
        // the reader and bumps the generation.
        detached = stopLocked(rewind);
    }
    finishDetached(detached);
}

TWavePlayer::Detached TWavePlayer::stopLocked(bool rewind)
{
    Detached detached = detachPlayback();
    if (rewind)
        SetMlscPosition(0);
    return detached;
}

TWavePlayer::Detached TWavePlayer::detachPlayback()
{
    Detached detached;
    // Stopped or Closed: nothing is running, so the result is empty and the position is untouched.
    if (state != Playing && state != Paused)
        return detached;
    positionLocked();
    if (outputUnit) {
        // Marks the end as already notified, so no end call follows a stop.
        endNotified = true;
        detached.unit = std::move(outputUnit);
        lastError = pal::status::kOk;  // the unit's stop cannot fail
    }
    if (bufferingThread.joinable()) {
        {
            // The flag is set under wakeMutex so the buffering thread cannot check it and then
            // miss the notify sent by finishDetached.
            std::lock_guard<std::mutex> wakeGuard(wakeMutex);
            stopBufferingFlag.exchange(true);
        }
        detached.thread = std::move(bufferingThread);
    }
    // The buffering thread may still be writing into the ring outside the
    // lock: the ring lives on in `detached` until that thread is joined.
    ++ringGeneration;
    // The generation bump makes any fillOnce still in flight drop its read.
    detached.ring = std::move(ring);
    ringSize = ringRead = ringWrite = 0;
    ringEmpty = true;
    state = Stopped;
    return detached;
}

void TWavePlayer::finishDetached(Detached& detached)
{
    if (detached.unit) {
        // Order matters: the device is stopped first, the thread is woken and joined next, and the
        // ring is freed last, because the thread may still be writing into it.
        detached.unit->stop();  // waits for the last render
        detached.unit->close();
        detached.unit.reset();
    }
    // Always notifies, which cuts the thread's wait short so the join does not take up to a whole
    // buffering period.
    wake.notify_all();
    if (detached.thread.joinable())
        detached.thread.join();
    detached.ring.reset();
}

// --- Device choice ------------------------------------------------------------

bool TWavePlayer::SelectDevice(unsigned index)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Errors are cleared first, so any failure of the restart below is the one left.
        errorText.clear();
        lastError = 0;
    }
    AudioDevices_ns::syncAudioDeviceLists();
    if (index >= AudioDevices_ns::outputDevicesAvailable)
        AudioDevices_ns::updateAudioDeviceList();  // not found: look again
    const unsigned count = AudioDevices_ns::outputDevicesAvailable;
    State was;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // With no outputs at all, only index 0 is accepted.
        if (index == 0 && count == 0) {
            currentDevice = 0;
            return true;
        }
        if (index >= count) {
            errorText = devicefailure::outputNotAvailable();
            return false;
        }
        was = state;
        // The player restarts only for a different device while playing or paused; otherwise only
        // the index is recorded.
        if (index == currentDevice || (was != Playing && was != Paused)) {
            currentDevice = index;
            return true;
        }
    }
    // Restart on the new device from the selection begin; the restart's
    // result is not reported (its failure stays in the error fields).
    Stop(false);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        currentDevice = index;
    }
    // A paused player returns through Pause from Stopped, which starts the new device silently in
    // Paused.
    if (was == Playing)
        Play();
    else
        Pause();
    return true;
}

bool TWavePlayer::SelectDevice(const char* name)
{
    // Unknown or null names map to device 0.
    return SelectDevice(NameToDevice(name));
}

unsigned TWavePlayer::GetCurrentDevice() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return currentDevice;
}

// --- Output unit ----------------------------------------------------------------

bool TWavePlayer::checkErr(int status)
{
    // Every status is stored, kOk included, so a success clears lastError; the result is true on
    // failure.
    lastError = status;
    if (status == pal::status::kOk)
        return false;
    pal::systemLog("Audio playback error %d;", status);
    return true;
}

// Chooses the device and the stream; no lock held on entry.
int TWavePlayer::prepareHWforPlaying()
{
    pal::AudioDeviceID device;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        device = AudioDevices_ns::findDeviceByIdx(static_cast<unsigned short>(currentDevice));
    }
    // Index 0 or an unmapped index falls back to the default output, and a failure there is
    // reported as "not available".
    if (device == 0 || device == pal::kNoAudioDevice) {
        const int status = pal::defaultOutputDevice(device);
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (checkErr(status)) {
            errorText = devicefailure::outputNotAvailable();
            return status;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        deviceId = device;
        // The stream takes the reader's client format; startPlaying later takes bytesPerFrame from
        // the same reader.
        streamRate = static_cast<std::uint32_t>(reader.clientSampleRate);
        streamChannels = reader.clientChannels;
        streamBits = reader.clientBits;
    }
    return SetupAUHAL(device);
}

// Opens the output unit on `device` for the stream (streamRate, streamChannels,
// streamBits; 8-bit samples unsigned), rendering through OutputProc; no lock
// held on entry. A unit that fails to open is released at once.
int TWavePlayer::SetupAUHAL(pal::AudioDeviceID device)
{
    pal::StreamFormat format;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        format.sampleRate = streamRate;
        format.channels = streamChannels;
        format.bitsPerSample = streamBits;
        format.isFloat = false;
    }
    auto unit = std::make_unique<pal::AudioOutputUnit>();
    // The render callback captures `this`, so the unit must be stopped before the player is gone,
    // which the destructor does.
    const int status = unit->open(device, format, [this](void* buffer, std::uint32_t frames) {
        return OutputProc(this, buffer, frames);
    });
    std::lock_guard<std::recursive_mutex> guard(lock);
    // On failure the local unit is destroyed at the end of scope without ever being stored.
    if (checkErr(status)) {
        errorText = devicefailure::outputCannotOpen();
        return status;
    }
    outputUnit = std::move(unit);
    return pal::status::kOk;
}

// --- Ring and buffering ---------------------------------------------------------

std::size_t TWavePlayer::ringFilledBytes() const
{
    // Equal offsets with ringEmpty false mean full, giving ringSize. Example: size 100, read 80,
    // write 20 gives 100 - 80 + 20 = 40.
    if (ringEmpty)
        return 0;
    if (ringWrite > ringRead)
        return ringWrite - ringRead;
    return ringSize - ringRead + ringWrite;
}

bool TWavePlayer::startBuffering()
{
    ring.reset();
    // Always whole frames; 0 when the rate or frame width is unknown, which is reported as no
    // memory.
    ringSize = static_cast<std::size_t>(bytesPerFrame) * streamRate * kRingSeconds;
    if (ringSize == 0)
        return false;
    // nothrow, so an allocation failure returns false instead of throwing.
    ring.reset(new (std::nothrow) unsigned char[ringSize]);
    if (!ring) {
        ringSize = 0;
        return false;
    }
    {
        std::lock_guard<std::mutex> readerGuard(readerLock);
        resetBuffer();
    }
    // Cleared before the thread starts so that it does not exit at once.
    stopBufferingFlag.exchange(false);
    try {
        bufferingThread = std::thread(&TWavePlayer::BufferingProc, this);
    } catch (const std::system_error&) {
        ring.reset();
        ringSize = 0;
        return false;
    }
    return true;
}

void TWavePlayer::resetBuffer()
{
    // The generation is bumped first so any buffering read already begun is dropped.
    ++ringGeneration;
    ringRead = ringWrite = 0;
    ringEmpty = true;
    readerExhausted = true;
    if (!ring || !reader.fileRef || bytesPerFrame == 0)
        return;
    // One read from the ring's start, up to its whole size, done under both locks.
    const unsigned got = reader.ReadSamples(ring.get(), static_cast<unsigned>(ringSize / bytesPerFrame));
    if (got == 0)
        return;
    // Example: a full read leaves write at 0 with ringEmpty false, which means full; 10 frames of
    // 4 bytes leave write at 40.
    ringWrite = (static_cast<std::size_t>(got) * bytesPerFrame) % ringSize;
    ringEmpty = false;
    readerExhausted = false;
}

bool TWavePlayer::fillOnce()
{
    unsigned char* target;
    std::size_t offset;
    unsigned frames;
    std::uint64_t generation;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (!ring || readerExhausted || bytesPerFrame == 0)
            return false;
        std::size_t free;
        // Only the contiguous free run from the write point is filled. Example: size 100, read 30,
        // write 70 gives 30 bytes (70 to 99); the next call wraps and fills 0 to 29.
        if (ringRead < ringWrite || (ringRead == ringWrite && ringEmpty))
            free = ringSize - ringWrite;
        else if (ringWrite < ringRead)
            free = ringRead - ringWrite;
        else
            return false;  // full
        offset = ringWrite;
        target = ring.get() + offset;
        frames = static_cast<unsigned>(free / bytesPerFrame);
        generation = ringGeneration;
    }
    // Read outside the player's lock, so renders go on meanwhile; the bytes
    // written lie in the free part of the ring, which no render reads.
    unsigned got;
    {
        std::lock_guard<std::mutex> readerGuard(readerLock);
        // Checked again under readerLock: a position change seeks and refills while holding that
        // lock.
        if (ringGeneration != generation)
            return true;  // a position change refilled the ring first
        got = reader.ReadSamples(target, frames);
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A position change can also slip in after readerLock is released and before `lock` is taken,
    // so the generation is checked a third time.
    if (ringGeneration != generation)
        return true;  // read before a position change: dropped
    if (got == 0) {
        // Together with an empty ring, this is what OutputProc treats as the end of the audio.
        readerExhausted = true;
        return false;
    }
    ringEmpty = false;
    ringWrite = (offset + static_cast<std::size_t>(got) * bytesPerFrame) % ringSize;
    return true;
}

void TWavePlayer::BufferingProc(TWavePlayer* player)
{
    // The second fill runs only when the first one did something, covering the wrap to the ring's
    // start.
    while (!player->stopBufferingFlag.load()) {
        // Up to the ring's end, then from its begin up to the read point.
        if (player->fillOnce())
            player->fillOnce();
        std::unique_lock<std::mutex> wakeGuard(player->wakeMutex);
        player->wake.wait_for(wakeGuard, kBufferingPeriod, [player] { return player->stopBufferingFlag.load(); });
    }
}

// --- Render ---------------------------------------------------------------------

std::uint32_t TWavePlayer::OutputProc(TWavePlayer* p, void* buffer, std::uint32_t frames)
{
    // Renders take the player's lock, which is why the unit is never stopped while that lock is
    // held.
    std::lock_guard<std::recursive_mutex> guard(p->lock);
    if (p->state != Playing)
        return 0;  // the unit plays silence
    // The time of the render is recorded so positionLocked can interpolate between renders.
    p->lastRenderNanos = pal::hostTimeNanos();

    // Example: end frame 44 100 and position 44 000 leave 100, so a 512-frame request copies at
    // most 100 frames.
    const std::int64_t remaining = p->selectionEndFrame - p->framePosition;
    // The end: the selection end reached, or the file has no more audio
    // before it (a compressed file may deliver fewer frames than it claims,
    // and a failing read ends the audio too).
    if (remaining <= 0 || (p->ringEmpty && p->readerExhausted)) {
        p->lastRenderFrames = 0;
        // Looping seeks back to the selection begin and refills the ring on this thread; the next
        // render plays from there.
        if (p->loop) {
            p->SetMlscPosition(p->selectionBeginMs);
            return 0;
        }
        // The end is notified once per start; startPlaying resets the flag.
        if (!p->endNotified) {
            p->endNotified = true;
            if (p->endCallback && *p->endCallback)
                (*p->endCallback)();
        }
        return 0;
    }

    const std::size_t bpf = p->bytesPerFrame;
    // The request is capped by the frames remaining and by what the ring holds, so an underrun
    // returns fewer frames instead of waiting.
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(frames, remaining)) * bpf;
    want = std::min(want, p->ringFilledBytes());
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t copied = 0;
    while (copied < want) {
        // The copy is done in at most two pieces, split where the ring wraps.
        const std::size_t chunk = std::min(want - copied, p->ringSize - p->ringRead);
        std::memcpy(out + copied, p->ring.get() + p->ringRead, chunk);
        copied += chunk;
        p->ringRead += chunk;
        if (p->ringRead == p->ringSize)
            p->ringRead = 0;
    }
    // Catching up to the write point marks the ring empty; otherwise equal offsets would read as
    // full.
    if (copied > 0 && p->ringRead == p->ringWrite)
        p->ringEmpty = true;

    const auto copiedFrames = static_cast<std::uint32_t>(bpf ? copied / bpf : 0);
    p->lastRenderFrames = copiedFrames;
    p->framePosition += copiedFrames;
    return copiedFrames;
}

// --- Positions and selection ------------------------------------------------------

unsigned TWavePlayer::positionLocked()
{
    // Example: framePosition 44 100 after a 512-frame block at 44 100 Hz gives a block start of 43
    // 588 * 1000 / 44 100, about 988.4 ms; 5 ms later the position is 993 ms.
    if (state == Playing && lastRenderFrames != 0 && streamRate != 0) {
        const std::uint64_t now = pal::hostTimeNanos();
        const double sinceRender = now > lastRenderNanos ? static_cast<double>(now - lastRenderNanos) / 1e6 : 0.0;
        const double blockStart =
            static_cast<double>(framePosition - static_cast<std::int64_t>(lastRenderFrames)) * 1000.0 / streamRate;
        const double ms = sinceRender + blockStart;
        // Zero or negative values give 0; anything else is truncated to whole ms.
        positionMs = ms <= 0 ? 0 : clampToU32(static_cast<std::uint64_t>(ms));
    }
    return positionMs;
}

unsigned TWavePlayer::GetMlscPosition()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return positionLocked();
}

void TWavePlayer::SetMlscPosition(unsigned ms)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    positionMs = ms;
    // framePosition uses the client rate, which is the rate prepareHWforPlaying copies into
    // streamRate.
    framePosition = msToFrames(ms, reader.clientSampleRate);
    // The last render's block lies before the new position: no interpolation
    // from it until the next render.
    lastRenderFrames = 0;
    std::lock_guard<std::mutex> readerGuard(readerLock);
    if (reader.fileRef)
        reader.SetCurSample(static_cast<unsigned long>(framePosition));
    // While playing, the ring is refilled from the new position; otherwise the generation bump
    // makes any stale buffered read be dropped.
    if (ring)
        resetBuffer();
    else
        ++ringGeneration;
}

void TWavePlayer::SetMlscSelectionBegin(unsigned ms)
{
    Detached detached;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        selectionBeginMs = ms;
        // A begin after the play head stops playback and rewinds to 0; the stop itself finishes
        // outside the lock.
        if ((state == Playing || state == Paused) && positionLocked() < ms)
            detached = stopLocked(true);
    }
    finishDetached(detached);
}

void TWavePlayer::SetMlscSelectionEnd(unsigned ms)
{
    Detached detached;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        selectionEndMs = ms;
        // The end frame is updated at once, so a running render uses the new end.
        selectionEndFrame = msToFrames(ms, reader.clientSampleRate);
        if ((state == Playing || state == Paused) && positionLocked() >= ms)
            detached = stopLocked(true);
    }
    finishDetached(detached);
}

void TWavePlayer::SetEndCallback(TPlaybackEndedFunction* callback)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Only the pointer is stored; the function object stays owned by the owner.
    endCallback = callback;
}

// --- Errors and views -------------------------------------------------------------

int TWavePlayer::GetLastError() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return lastError;
}

std::string TWavePlayer::GetLastErrorText() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A non-empty message takes priority, even after a later success has reset lastError to 0.
    return errorText.empty() ? AudioDevices_ns::getAudioErrorText(lastError) : errorText;
}

TWavePlayer::State TWavePlayer::GetState() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return state;
}

unsigned TWavePlayer::GetLengthMs() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return lengthMs;
}

unsigned TWavePlayer::GetSelectionBeginMs() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return selectionBeginMs;
}

unsigned TWavePlayer::GetSelectionEndMs() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return selectionEndMs;
}
