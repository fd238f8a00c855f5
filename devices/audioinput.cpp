// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/audioinput.h"

#include "devices/devicecatalogue.h"
#include "devices/devicefailure.h"
#include "platform/audiohw.h"
#include "platform/fpu.h"
#include "platform/syslog.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace audio {

// ---------------------------------------------------------------------------
// Device rate

int getPreferredSamplerate(int requested, const std::vector<int>& available)
{
    if (available.empty())
        throw std::runtime_error("List of available sample rates is empty");
    auto offered = [&](int rate) { return std::find(available.begin(), available.end(), rate) != available.end(); };
    if (offered(requested))
        return requested;
    static const std::map<int, std::vector<int>> preferences = {
        {22050, {44100, 48000, 88200, 96000}},
        {44100, {88200, 48000, 96000}},
        {48000, {96000, 88200, 44100}},
        {88200, {96000, 48000, 44100}},
        {96000, {88200, 48000, 44100}},
    };
    const auto row = preferences.find(requested);
    if (row != preferences.end())
        for (int rate : row->second)
            if (offered(rate))
                return rate;
    for (int rate : available)
        if (rate >= requested)
            return rate;
    return available.back();
}

// ---------------------------------------------------------------------------
// Sample conversion

namespace converter {

namespace {

// The 16-bit sample nearest (ties to even, the default rounding mode) to
// v, limited to 16 bits; no number is silence. With v = x * 32768 it is
// the inverse of a 16-bit source's s / 32768, so a 16-bit input comes back
// sample for sample.
inline std::int16_t nearestShort(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

}  // namespace

void StereoToStereo(const float* const* channels, std::int16_t* out, unsigned frames)
{
    const float* left = channels[0];
    const float* right = channels[1];
    for (unsigned i = 0; i < frames; ++i) {
        out[2 * i] = nearestShort(left[i] * 32768.0);
        out[2 * i + 1] = nearestShort(right[i] * 32768.0);
    }
}

void MonoToStereo(const float* const* channels, std::int16_t* out, unsigned frames)
{
    const float* mono = channels[0];
    for (unsigned i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = nearestShort(mono[i] * 32768.0);
}

void StereoToMono(const float* const* channels, std::int16_t* out, unsigned frames)
{
    const float* left = channels[0];
    const float* right = channels[1];
    for (unsigned i = 0; i < frames; ++i)
        out[i] = nearestShort((static_cast<double>(left[i]) + right[i]) * 16384.0);
}

void MonoToMono(const float* const* channels, std::int16_t* out, unsigned frames)
{
    const float* mono = channels[0];
    for (unsigned i = 0; i < frames; ++i)
        out[i] = nearestShort(mono[i] * 32768.0);
}

Function getInputConverter(int deviceChannels, int outputChannels)
{
    if (deviceChannels == 1)
        return outputChannels == 1 ? MonoToMono : MonoToStereo;
    return outputChannels == 1 ? StereoToMono : StereoToStereo;
}

Resampler::Resampler(int inRate, int outRate, long maxOutputFrames, bool prime, int channels)
    : ratio_(static_cast<double>(outRate) / inRate), channels_(channels == 2 ? 2 : 1),
      maxOutputFrames_(maxOutputFrames)
{
    state_ = src_new(SRC_SINC_FASTEST, channels_, &error_);
    if (!state_ || !prime)
        return;
    const std::size_t scratchFrames = static_cast<std::size_t>(static_cast<int>(ratio_ * 500) + 10);
    std::vector<float> silence(500 * static_cast<std::size_t>(channels_), 0.0f);
    std::vector<float> scratch(scratchFrames * static_cast<std::size_t>(channels_));
    SRC_DATA data{};
    data.data_in = silence.data();
    data.input_frames = 500;
    data.data_out = scratch.data();
    data.output_frames = static_cast<long>(scratchFrames);
    data.end_of_input = 0;
    data.src_ratio = ratio_;
    src_process(state_, &data);
}

Resampler::~Resampler()
{
    if (state_)
        src_delete(state_);
}

long Resampler::process(const float* in, float* out, long frames)
{
    if (!state_ || frames <= 0)
        return 0;
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = frames;
    data.data_out = out;
    data.output_frames = maxOutputFrames_;
    data.end_of_input = 0;
    data.src_ratio = ratio_;
    if (src_process(state_, &data) != 0)
        return 0;
    return data.output_frames_gen;
}

}  // namespace converter

// ---------------------------------------------------------------------------
// Capture

class Input::Private final : public juce::AudioIODeviceCallback
{
public:
    Private(Input& owner, int ringMs) : owner_(owner), ringMs_(ringMs) {}
    ~Private() override { shutDown(); }

    bool Start();
    // Closes the device, ends the processing thread, resets the meter.
    void shutDown()
    {
        device_.reset();
        stopThread();
        if (owner_.meter_)
            owner_.meter_->Reset();
    }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::string lastError_;
    std::string deviceName_ = devices::InvalidDevice;
    int deviceRate_ = 44100;
    bool resampling_ = false;
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> droppedBytes_{0};
    std::thread thread_;

    std::uint32_t queued() const
    {
        return (write_.load() + fifoCapacity_ - read_.load()) % fifoCapacity_;
    }

    bool waitUntilConsumed(std::uint64_t count, std::chrono::milliseconds timeout);
    void holdAfter(std::uint64_t count);
    std::atomic<std::uint64_t> captured_{0};  // written under mutex_
    std::atomic<std::uint64_t> consumed_{0};  // written under mutex_
    std::atomic<int> waiters_{0};

private:
    void initBuffers(int bufferFrames);
    void stopThread();
    void run();
    // Converts one device block into `target` (resampled when needed).
    void convert(std::vector<std::int16_t>& target, const float* const* inputs, int frames);

    Input& owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable consumedSignal_;  // consumed_ grew, or the thread stopped
    bool stop_ = true;  // under mutex_; true while no processing thread runs
    // The consumer is handed no block past this count (under mutex_).
    std::uint64_t holdAt_ = UINT64_MAX;
    std::unique_ptr<juce::AudioIODevice> device_;
    int ringMs_;
    int deviceChannels_ = 2;
    int bufferFrames_ = 512;

    // The ring: bufferCount_ buffers, filled in slot order. busy_[i] is set
    // while buffer i is queued or being read by the consumer; the callback
    // never writes a busy buffer. The index FIFO has one entry more than
    // there are buffers, so it can hold every buffer.
    std::vector<std::vector<std::int16_t>> ring_;
    std::unique_ptr<std::atomic<bool>[]> busy_;
    std::vector<std::int16_t> spill_;  // a dropped block is converted here (keeps resampler and meter going)
    // Bytes of dropped blocks not yet told to the consumer; lostBefore_[i]
    // is what was dropped just before buffer i was filled. Under mutex_.
    std::uint64_t pendingLost_ = 0;
    std::vector<std::uint64_t> lostBefore_;
    std::vector<std::uint32_t> fifo_;
    std::atomic<std::uint32_t> read_{0}, write_{0};
    std::uint32_t fifoCapacity_ = 1;
    std::uint32_t bufferCount_ = 0;
    std::atomic<bool> overflow_{false};
    std::atomic<std::uint32_t> next_{0};

    std::vector<float> work_[2];
    const float* workPointers_[2] = {nullptr, nullptr};
    // One converter for all device channels in use; with two, the block is
    // interleaved into pairIn_ and resampled into pairOut_, whose channels
    // are then split into the work vectors. For one output channel from two
    // device channels (mixFirst_), the channels' sum is resampled into work
    // vector 0 and work vector 1 stays silent: StereoToMono then gives
    // (x0 + x1) x 16383 as before, at half the resampling cost.
    bool mixFirst_ = false;
    std::unique_ptr<converter::Resampler> resampler_;
    std::vector<float> pairIn_, pairOut_;
    converter::Function converter_ = converter::StereoToStereo;
};

void Input::Private::initBuffers(int bufferFrames)
{
    const unsigned long rate = owner_.rate_;
    const int channels = owner_.channels_;
    const auto count = static_cast<std::uint32_t>(
        static_cast<double>(rate) * ringMs_ / (static_cast<double>(bufferFrames) * 1000.0) + 1.0);
    bufferCount_ = std::max<std::uint32_t>(count, 1);
    const int workFrames = static_cast<int>(rate * (2.0 * bufferFrames / deviceRate_)) + 200;
    const std::size_t room = static_cast<std::size_t>(std::max(2 * bufferFrames, workFrames)) * channels;
    ring_.resize(bufferCount_);
    for (auto& buffer : ring_) {
        buffer.clear();
        buffer.reserve(room);
    }
    spill_.clear();
    spill_.reserve(room);
    pendingLost_ = 0;
    lostBefore_.assign(bufferCount_, 0);
    droppedBytes_.store(0);
    captured_.store(0);
    consumed_.store(0);
    busy_.reset(new std::atomic<bool>[bufferCount_]);
    for (std::uint32_t i = 0; i < bufferCount_; ++i)
        busy_[i].store(false);
    fifoCapacity_ = bufferCount_ + 1;
    fifo_.assign(fifoCapacity_, 0);
    read_.store(0);
    write_.store(0);
    next_.store(0);
    overflow_.store(false);
    dropped_.store(0);
    for (int c = 0; c < 2; ++c) {
        work_[c].assign(static_cast<std::size_t>(workFrames), 0.0f);
        workPointers_[c] = work_[c].data();
    }
    pairIn_.assign(static_cast<std::size_t>(4 * bufferFrames), 0.0f);
    pairOut_.assign(static_cast<std::size_t>(2 * workFrames), 0.0f);
}

void Input::Private::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    consumedSignal_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool Input::Private::Start()
{
    lastError_.clear();
    shutDown();
    if (deviceName_ == devices::InvalidDevice)
        deviceName_ = devices::getPreferredInputDevice();
    device_.reset(devices::createInputDeviceObject(deviceName_));
    if (!device_) {
        lastError_ = devicefailure::inputNotAvailable();
        return false;
    }

    // The person is told what failed and what to do; the cause goes to the
    // system log.
    auto fail = [this](const std::string& cause) {
        pal::systemLogText("Audio input \"" + deviceName_ + "\": " + cause);
        lastError_ = devicefailure::inputCannotOpen();
        shutDown();
        return false;
    };

    std::vector<int> rates;
    for (double rate : device_->getAvailableSampleRates())
        rates.push_back(static_cast<int>(rate));
    const int requested = static_cast<int>(owner_.rate_);
    try {
        deviceRate_ = getPreferredSamplerate(requested, rates);
    } catch (const std::runtime_error& e) {
        // A device that offers no rate (with ALSA: one that another program
        // holds) is a failed start, not an exception.
        return fail(e.what());
    }

    deviceChannels_ = std::min(2, device_->getInputChannelNames().size());
    converter_ = converter::getInputConverter(std::max(deviceChannels_, 1), owner_.channels_);
    bufferFrames_ = device_->getDefaultBufferSize();
    if (bufferFrames_ <= 0)
        bufferFrames_ = 512;
    // Blocks of at least 20 ms (two detector frames): every block wakes the
    // device's thread and the processing thread, and on a busy machine (or
    // in a virtual machine) the wake-ups cost more than the work.
    bufferFrames_ = std::max(bufferFrames_, deviceRate_ / 50);
    initBuffers(bufferFrames_);

    resampling_ = deviceRate_ != requested;
    mixFirst_ = deviceChannels_ == 2 && owner_.channels_ == 1;
    resampler_.reset(resampling_ ? new converter::Resampler(deviceRate_, requested,
                                                            static_cast<long>(work_[0].size()), true,
                                                            deviceChannels_ == 2 && !mixFirst_ ? 2 : 1)
                                 : nullptr);

    juce::BigInteger inputChannels;
    inputChannels.setRange(0, std::max(deviceChannels_, 1), true);
    const juce::String error = device_->open(inputChannels, {}, deviceRate_, bufferFrames_);
    if (error.isNotEmpty())
        return fail(error.toStdString());
    if (device_->isOpen()) {
        pal::settleJackChannels(*device_, inputChannels.countNumberOfSetBits(), 0);
        device_->start(this);
        if (device_->isPlaying()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = false;
                holdAt_ = UINT64_MAX;
            }
            thread_ = std::thread([this] { run(); });
            return true;
        }
        return fail("not started");
    }
    return fail("not open");
}

void Input::Private::convert(std::vector<std::int16_t>& target, const float* const* inputs, int frames)
{
    const int channels = owner_.channels_;
    target.clear();
    if (!resampling_) {
        target.resize(static_cast<std::size_t>(frames) * channels);
        converter_(inputs, target.data(), static_cast<unsigned>(frames));
        return;
    }
    // The work vectors hold the output of 2 x B input frames; a longer block
    // goes through in pieces so that no input is left unconverted.
    const int piece = 2 * bufferFrames_;
    for (int offset = 0; offset < frames; offset += piece) {
        const int n = std::min(piece, frames - offset);
        long made;
        if (mixFirst_) {
            const float* left = inputs[0] + offset;
            const float* right = inputs[1] + offset;
            float* sum = pairIn_.data();
            for (int i = 0; i < n; ++i)
                sum[i] = left[i] + right[i];
            made = resampler_->process(sum, work_[0].data(), n);
        } else if (deviceChannels_ == 2) {
            const float* left = inputs[0] + offset;
            const float* right = inputs[1] + offset;
            float* pair = pairIn_.data();
            for (int i = 0; i < n; ++i) {
                pair[2 * i] = left[i];
                pair[2 * i + 1] = right[i];
            }
            made = resampler_->process(pair, pairOut_.data(), n);
            const float* out = pairOut_.data();
            float* out0 = work_[0].data();
            float* out1 = work_[1].data();
            for (long i = 0; i < made; ++i) {
                out0[i] = out[2 * i];
                out1[i] = out[2 * i + 1];
            }
        } else {
            made = resampler_->process(inputs[0] + offset, work_[0].data(), n);
        }
        const std::size_t at = target.size();
        target.resize(at + static_cast<std::size_t>(made) * channels);
        converter_(workPointers_, target.data() + at, static_cast<unsigned>(made));
    }
}

void Input::Private::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs, int frames,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c])
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
    if (frames <= 0 || numInputs <= 0 || !inputs[0])
        return;
    const float* channels[2] = {inputs[0], numInputs > 1 && inputs[1] ? inputs[1] : inputs[0]};

    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint32_t slot = next_.load();
        // Acquire: the consumer's reads of this buffer are finished before we
        // write it again.
        const bool free = !busy_[slot].load(std::memory_order_acquire) && queued() < bufferCount_;
        std::vector<std::int16_t>& target = free ? ring_[slot] : spill_;
        convert(target, channels, frames);
        if (free) {
            lostBefore_[slot] = pendingLost_;
            pendingLost_ = 0;
            busy_[slot].store(true);
            captured_.fetch_add(1);
            const std::uint32_t w = write_.load();
            fifo_[w] = slot;
            write_.store((w + 1) % fifoCapacity_);
            next_.store((slot + 1) % bufferCount_);
        } else {
            // The consumer lags by the whole ring: this block is lost, the next
            // one tries the same slot again.
            overflow_.store(true);
            dropped_.fetch_add(1);
            pendingLost_ += target.size() * 2;
            droppedBytes_.fetch_add(target.size() * 2);
        }
        owner_.meter_->OnDataReceived(target.data(), target.size() * 2);
    }
    // Signalled once the mutex is free: woken while we still held it, the
    // processing thread would only wake to wait for the mutex.
    wake_.notify_one();
}

void Input::Private::run()
{
    // The consumers' filters decay into denormals on exact silence (a muted
    // input, an unconnected port), which costs many times the normal work.
    pal::flushDenormalsOnThisThread();
    for (;;) {
        std::uint32_t count;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (queued() > 0 && consumed_.load() < holdAt_); });
            if (stop_)
                return;
            count = static_cast<std::uint32_t>(std::min<std::uint64_t>(queued(), holdAt_ - consumed_.load()));
        }
        IWaveProcessor* consumer = owner_.consumer_;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t r = read_.load();
            const std::uint32_t index = fifo_[r];
            std::vector<std::int16_t>& buffer = ring_[index];
            std::uint64_t lost;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (consumed_.load() >= holdAt_)  // held meanwhile
                    break;
                lost = lostBefore_[index];
                lostBefore_[index] = 0;
            }
            if (consumer && lost > 0)
                consumer->OnDataLost(static_cast<unsigned long>(lost));
            if (consumer)
                consumer->OnDataReceived(buffer.data(), static_cast<unsigned long>(buffer.size() * 2));
            busy_[index].store(false, std::memory_order_release);
            read_.store((r + 1) % fifoCapacity_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                consumed_.fetch_add(1);
            }
            if (waiters_.load() > 0)
                consumedSignal_.notify_all();
        }
    }
}

bool Input::Private::waitUntilConsumed(std::uint64_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiters_;
    consumedSignal_.wait_until(lock, deadline, [&] { return stop_ || consumed_.load() >= count; });
    --waiters_;
    return consumed_.load() >= count;
}

void Input::Private::holdAfter(std::uint64_t count)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAt_ = count;
    }
    wake_.notify_one();
}

// ---------------------------------------------------------------------------

Input::Input(int ringMs)
    : meter_(std::make_unique<LevelMeter>(static_cast<int>(rate_), channels_, 0.01f)),
      impl_(std::make_unique<Private>(*this, ringMs))
{
}

Input::~Input()
{
    Stop();
    impl_.reset();
    meter_.reset();
}

void Input::Init(unsigned long rate, unsigned short channels, unsigned short bits, IWaveProcessor* consumer)
{
    rate_ = rate;
    channels_ = channels;
    bits_ = bits;
    consumer_ = consumer;
    const bool enabled = meter_ ? meter_->IsEnabled() : false;
    meter_ = std::make_unique<LevelMeter>(static_cast<int>(rate), channels, 0.01f);
    meter_->SetEnabled(enabled);
    meter_->Reset();
}

bool Input::SelectDevice(const char* name)
{
    const std::string n = devices::getInputByName(name);
    if (n == impl_->deviceName_)
        return true;
    const bool wasRunning = IsStarted();
    impl_->shutDown();
    impl_->deviceName_ = n;
    if (wasRunning)
        return impl_->Start();
    return true;
}

bool Input::Start() { return impl_->Start(); }
void Input::Stop() { impl_->shutDown(); }
bool Input::IsStarted() const { return impl_->thread_.joinable(); }
std::string Input::GetCurrentDevice() const { return devices::getInputName(impl_->deviceName_); }
std::string Input::GetLastErrorText() const { return impl_->lastError_; }
int Input::GetDeviceSampleRate() const { return impl_->deviceRate_; }
bool Input::IsResampling() const { return impl_->resampling_; }
std::uint64_t Input::GetDroppedBlocks() const { return impl_->dropped_.load(); }
std::uint64_t Input::GetDroppedBytes() const { return impl_->droppedBytes_.load(); }
std::uint32_t Input::GetQueuedBlocks() const { return impl_->queued(); }
std::uint64_t Input::GetCapturedBlocks() const { return impl_->captured_.load(); }
std::uint64_t Input::GetConsumedBlocks() const { return impl_->consumed_.load(); }
bool Input::WaitUntilConsumed(std::uint64_t count, std::chrono::milliseconds timeout)
{
    return impl_->waitUntilConsumed(count, timeout);
}
bool Input::IsWaitingForConsumer() const { return impl_->waiters_.load() > 0; }
void Input::HoldConsumerAfter(std::uint64_t count) { impl_->holdAfter(count); }
void Input::ReleaseConsumer() { impl_->holdAfter(UINT64_MAX); }

}  // namespace audio
