// SPDX-License-Identifier: GPL-3.0-or-later
// Audio capture: a named input device, at a requested sample rate and channel
// count, delivered as interleaved signed 16-bit samples to one consumer.
//
// Threads: the device's own thread runs the block callback, which converts
// each block (resampling with libsamplerate when the device cannot run at the
// requested rate) into one buffer of a ring and feeds the level meter; the
// capture's processing thread hands the filled buffers, in capture order, to
// the consumer; that thread flushes denormal floats to zero (pal::
// flushDenormalsOnThisThread), so a consumer's filters cost no more on exact
// silence than on sound. Init, SelectDevice, Start and Stop belong to one controlling
// thread (the main thread).
//
// The ring never touches a buffer that is still queued or being read by the
// consumer: when the consumer falls that far behind, new blocks are dropped
// whole (and counted) until a buffer comes free, so the consumer sees gaps
// but never reordered, repeated or torn audio. The device thread never
// blocks on the consumer.
//
// The controlling thread can wait (bounded) until the consumer has taken
// every block captured up to a point, and hold the consumer there meanwhile,
// so that what was captured before a moment, and nothing after it, has been
// through the consumer (a take ending at the moment its end was asked for).
#pragma once

#include "devices/levelmeter.h"
#include "devices/waveprocessor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SRC_STATE_tag;

namespace audio {

// The device rate to run at for a requested rate, from the rates a device
// offers (in the device's order): the requested rate itself when offered,
// else the first offered rate of the requested rate's preference row, else
// the first offered rate at least the requested one, else the last offered.
// Throws std::runtime_error "List of available sample rates is empty" for an
// empty list.
int getPreferredSamplerate(int requested, const std::vector<int>& available);

namespace converter {

// Device float samples (one array per device channel) to interleaved signed
// 16-bit output samples; `frames` frames.
using Function = void (*)(const float* const* channels, std::int16_t* out, unsigned frames);

// Each sample is the 16-bit value nearest (ties to even) to x * 32768,
// limited to -32768..32767 (the inverse of a 16-bit source's s / 32768).
// 2 -> 2: channel 0 to the even positions, channel 1 to the odd ones.
void StereoToStereo(const float* const* channels, std::int16_t* out, unsigned frames);
// 1 -> 2: each sample written twice.
void MonoToStereo(const float* const* channels, std::int16_t* out, unsigned frames);
// 2 -> 1: the channels' mean, (x0 + x1) * 16384.
void StereoToMono(const float* const* channels, std::int16_t* out, unsigned frames);
// 1 -> 1.
void MonoToMono(const float* const* channels, std::int16_t* out, unsigned frames);

Function getInputConverter(int deviceChannels, int outputChannels);

// libsamplerate's fastest sinc converter (80 % of the band, 97 dB; the
// detectors need far less), streaming, for one channel
// or two interleaved ones. A two-channel converter gives each channel
// exactly (bit for bit) what a one-channel converter of its own would, at
// little more than the cost of one: the filter's coefficients are worked out
// once per tap for both.
class Resampler
{
public:
    // ratio = outRate / inRate; process() writes at most maxOutputFrames.
    // With `prime`, the filter's delay line is first filled by converting
    // 500 frames of silence, whose output is discarded.
    Resampler(int inRate, int outRate, long maxOutputFrames, bool prime, int channels = 1);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts one block of `frames` frames (interleaved when two channels);
    // the number of frames written to `out`.
    long process(const float* in, float* out, long frames);

    // 0, or libsamplerate's error code of the converter's creation.
    int error() const { return error_; }

private:
    SRC_STATE_tag* state_ = nullptr;
    double ratio_;
    int channels_;
    long maxOutputFrames_;
    int error_ = 0;
};

}  // namespace converter

class Input
{
public:
    // ringMs: how far, in milliseconds of audio, the consumer may fall
    // behind before blocks are dropped.
    explicit Input(int ringMs);
    virtual ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The format for the next start (rate in Hz, 1 or 2 channels; bits is
    // kept, the output is always 16-bit) and the consumer (not owned, may be
    // null). Makes a new level meter for the format, keeping the old one's
    // on/off switch: fetch GetLevelMeter() again afterwards. Only while
    // stopped.
    void Init(unsigned long rate, unsigned short channels, unsigned short bits, IWaveProcessor* consumer);

    // Selects the input device by name; restarts capture when it ran. False
    // when a restart failed.
    bool SelectDevice(const char* name);

    bool Start();
    // Closes the device and ends the processing thread; queued blocks not yet
    // handed to the consumer are dropped.
    void Stop();
    bool IsStarted() const;

    std::string GetCurrentDevice() const;
    // Why the last start failed, in the interface's language with what to
    // do about it ("" after a successful one); the device's own words go to
    // the system log.
    std::string GetLastErrorText() const;

    unsigned long GetSampleRate() const { return rate_; }
    unsigned short GetChannels() const { return channels_; }
    unsigned short GetBits() const { return bits_; }
    LevelMeter* GetLevelMeter() const { return meter_.get(); }

    // The device's rate of the current (or last) start, Hz, and whether
    // capture resamples from it.
    int GetDeviceSampleRate() const;
    bool IsResampling() const;
    // Blocks dropped because the consumer lagged by the whole ring, since
    // the last start.
    std::uint64_t GetDroppedBlocks() const;
    // Their size in output bytes (frames x channels x 2). The consumer is
    // told of each loss where it happened (IWaveProcessor::OnDataLost).
    std::uint64_t GetDroppedBytes() const;
    // Blocks captured and not yet through the consumer (the one it is
    // working on included): how far it lags.
    std::uint32_t GetQueuedBlocks() const;

    // Blocks queued for the consumer since the last start (dropped ones not
    // counted), and those of them the consumer has been handed and returned
    // from, in capture order.
    std::uint64_t GetCapturedBlocks() const;
    std::uint64_t GetConsumedBlocks() const;
    // Waits until the consumer has returned from the first `count` blocks of
    // this start, at most `timeout`; true when it has. False at once when
    // the capture is stopped short of them (queued blocks are dropped at a
    // stop). Any thread but the consumer's.
    bool WaitUntilConsumed(std::uint64_t count, std::chrono::milliseconds timeout);
    // Whether a thread waits in WaitUntilConsumed now.
    bool IsWaitingForConsumer() const;
    // The consumer is handed no block after the first `count` of this start
    // until ReleaseConsumer (or the next start): later blocks stay queued,
    // and are dropped as usual should the ring fill meanwhile.
    void HoldConsumerAfter(std::uint64_t count);
    void ReleaseConsumer();

    class Private;

private:
    friend class Private;
    unsigned long rate_ = 44100;
    unsigned short channels_ = 2;
    unsigned short bits_ = 16;
    IWaveProcessor* consumer_ = nullptr;
    std::unique_ptr<LevelMeter> meter_;
    std::unique_ptr<Private> impl_;
};

}  // namespace audio
