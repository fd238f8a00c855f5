// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output unit: plays a stream of interleaved PCM frames on one
// audio output device, pulling the frames from a render callback.
//
// The device is one of the program's JUCE device-type list (platform/audiohw.h):
// ALSA on a desktop, "Virtual Output" with RUVO_AUDIO_BACKEND=virtual (which
// writes what it plays to the WAV named by RUVO_VIRTUAL_OUTPUT). The stream
// keeps its own format; the unit converts to the device's float samples,
// maps channels (a mono stream plays on the first two device channels, a
// stream with more channels than the device loses the extra ones) and, when
// the device cannot run at the stream's rate, resamples (libsoxr) to a rate
// the device offers. At equal rates 16-bit frames reach the device as
// s / 32768 exactly, so "Virtual Output" gives them back bit for bit.
//
// Threads: open, start, stop and close are called from one owner thread at
// a time (the program's main thread or a player's owner). The render
// callback runs on the device's audio thread, one block at a time, between
// start and stop. stop() and close() return only after the last callback
// has returned, so never call them while holding a lock that the render
// callback takes: that deadlocks.
#pragma once

#include "platform/audiohw.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace pal {

// The stream handed to the unit.
struct StreamFormat
{
    double sampleRate = 44100;  // frames per second, > 0
    int channels = 2;           // interleaved channels, 1..32
    // Bits per sample: 8 (unsigned, 128 = silence), 16, 24 (packed 3 bytes)
    // or 32 (signed integers, little-endian), or 32 with isFloat (float
    // samples, full scale +-1).
    int bitsPerSample = 16;
    bool isFloat = false;

    int bytesPerFrame() const { return ((bitsPerSample + 7) / 8) * channels; }
};

// Fills `buffer` with up to `frames` frames of the stream format and returns
// how many it wrote (0..frames). The unit plays silence for the rest of the
// block. Audio thread; must not block for long nor call back into the unit.
using RenderCallback = std::function<std::uint32_t(void* buffer, std::uint32_t frames)>;

class AudioOutputUnit
{
public:
    AudioOutputUnit();
    ~AudioOutputUnit();  // close()
    AudioOutputUnit(const AudioOutputUnit&) = delete;
    AudioOutputUnit& operator=(const AudioOutputUnit&) = delete;

    // Opens the output device with id `device` (ids of pal::audioDevices();
    // 0 = the system's default output) for `format`, without starting it.
    // A unit already open is closed first. Status: 0; status::kBadDevice when
    // no output device has the id (or there is no default output);
    // status::kUnitFormatNotSupported for a format the unit cannot play;
    // status::kUnitFailedInitialization when the device refuses to open (a
    // busy device among them). The device is made from the kept device list
    // (no rescan unless the id is not in it) and marked open there while the
    // unit has it.
    int open(AudioDeviceID device, const StreamFormat& format, RenderCallback render);
    // Starts pulling frames. status::kUnitUninitialized when not open,
    // status::kNotRunning when the device did not start. Starting a running
    // unit does nothing.
    int start();
    // Stops pulling; returns after the last render callback has returned.
    // The device stays open, start() resumes. Always 0.
    int stop();
    // Stops and closes the device. Nothing when not open.
    void close();

    bool isOpen() const;
    bool isRunning() const;
    // The id of the open device (the default output's when opened with 0),
    // 0 when closed.
    AudioDeviceID deviceId() const;
    // The device's rate in Hz (differs from the stream's when the unit
    // resamples), 0 when closed.
    double deviceSampleRate() const;
    // The device's block size in frames, 0 when closed.
    int deviceBufferFrames() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

}  // namespace pal
