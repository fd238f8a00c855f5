// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/virtualaudio.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pal {

const char* const kVirtualTypeName = "Virtual";
const char* const kVirtualInputName = "Virtual Input";
const char* const kVirtualOutputName = "Virtual Output";

namespace {

// Each device has this many channels on its side: two inputs for the input device, two outputs for
// the output device.
constexpr int kChannels = 2;
constexpr int kDefaultBufferSize = 512;

std::mutex gateMutex;
std::function<bool()> inputGate;  // under gateMutex

std::function<bool()> currentInputGate()
{
    std::lock_guard<std::mutex> lock(gateMutex);
    return inputGate;
}

std::string envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Unset gives 44100 and 48000 Hz. Otherwise each comma-separated item whose leading number parses
// and is positive is kept once: "48000,abc,48000,-1" gives just 48000. An empty value gives no
// rates, which open() refuses.
juce::Array<double> configuredRates()
{
    const char* value = std::getenv("RUVO_VIRTUAL_RATES");
    if (!value)
        return {44100.0, 48000.0};
    juce::Array<double> rates;
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
        char* end = nullptr;
        const double rate = std::strtod(item.c_str(), &end);
        if (end != item.c_str() && rate > 0 && !rates.contains(rate))
            rates.add(rate);
    }
    return rates;
}

// Unset, empty, unparsable, non-finite or non-positive text gives 1.0; "2" gives 2, doubling the
// pace, and "0" gives 1.
double configuredSpeed()
{
    const std::string text = envText("RUVO_VIRTUAL_SPEED");
    if (text.empty())
        return 1.0;
    char* end = nullptr;
    const double speed = std::strtod(text.c_str(), &end);
    return (end != text.c_str() && std::isfinite(speed) && speed > 0) ? speed : 1.0;
}

// The input file as a stream of float frames at the device rate, in the
// file's own channel count. Runs on the device thread only.
class InputSource
{
public:
    ~InputSource() { close(); }

    // Empty message on success.
    std::string open(const std::string& path, double deviceRate)
    {
        // Reopening releases any earlier file and resampler; the pending chunk and the end flag
        // are reset so the new file starts from its first frame.
        close();
        ended_ = false;
        pending_.clear();
        pendingPos_ = 0;
        SF_INFO info{};
        file_ = sf_open(path.c_str(), SFM_READ, &info);
        if (!file_)
            return "Virtual Input: cannot read \"" + path + "\": " + sf_strerror(nullptr);
        // At least one channel, so buffer sizes and the frame divisions below never use zero.
        channels_ = std::max(1, info.channels);
        // A resampler is made only when the rates differ; otherwise read() takes frames straight
        // from the file. Both sides are interleaved 32-bit floats.
        if (static_cast<double>(info.samplerate) != deviceRate) {
            soxr_error_t error = nullptr;
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            resampler_ = soxr_create(info.samplerate, deviceRate, static_cast<unsigned>(channels_),
                                     &error, &io, &quality, nullptr);
            if (error) {
                // Releases the file as well, so a failed open leaves no half-open source; read()
                // then gives silence.
                close();
                return std::string("Virtual Input: cannot resample: ") + error;
            }
        }
        return {};
    }

    void close()
    {
        if (resampler_)
            soxr_delete(resampler_);
        resampler_ = nullptr;
        if (file_)
            sf_close(file_);
        file_ = nullptr;
        ended_ = true;
    }

    int channels() const { return channels_; }

    // Fills `frames` interleaved frames; silence after the end.
    void read(float* out, int frames)
    {
        int done = 0;
        if (file_ && !resampler_)
            done = static_cast<int>(sf_readf_float(file_, out, frames));
        else if (file_)
            done = readResampled(out, frames);
        std::fill(out + static_cast<std::size_t>(done) * channels_,
                  out + static_cast<std::size_t>(frames) * channels_, 0.0f);
    }

private:
    // Feeds the file to soxr in 1024-frame chunks kept in pending_ until consumed. It returns
    // fewer frames than asked only after the file ends and the filter's tail is drained.
    int readResampled(float* out, int frames)
    {
        int done = 0;
        while (done < frames) {
            // A new chunk is read only when the previous one is used up; a short or failed read
            // marks the end.
            if (pending_.empty() && !ended_) {
                pending_.resize(static_cast<std::size_t>(1024) * channels_);
                const sf_count_t got = sf_readf_float(file_, pending_.data(), 1024);
                pending_.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels_);
                pendingPos_ = 0;
                if (got <= 0)
                    ended_ = true;
            }
            const std::size_t available = (pending_.size() - pendingPos_) / channels_;
            std::size_t used = 0, produced = 0;
            // After the file's end a null input flushes the filter's tail.
            soxr_process(resampler_, ended_ ? nullptr : pending_.data() + pendingPos_, available,
                         &used, out + static_cast<std::size_t>(done) * channels_,
                         static_cast<std::size_t>(frames - done), &produced);
            // pendingPos_ counts samples, so the frames soxr consumed are multiplied by the
            // channel count.
            pendingPos_ += used * channels_;
            if (pendingPos_ >= pending_.size()) {
                pending_.clear();
                pendingPos_ = 0;
            }
            done += static_cast<int>(produced);
            // Once the input is exhausted and the flush yields nothing more, the loop stops
            // instead of spinning; read() zero-fills what is left.
            if (ended_ && produced == 0)
                break;
        }
        return done;
    }

    SNDFILE* file_ = nullptr;
    soxr_t resampler_ = nullptr;
    int channels_ = 1;
    bool ended_ = false;
    std::vector<float> pending_;
    std::size_t pendingPos_ = 0;
};

class VirtualDevice final : public juce::AudioIODevice
{
public:
    VirtualDevice(const juce::String& outputName, const juce::String& inputName)
        : juce::AudioIODevice(outputName.isNotEmpty() ? outputName : inputName, kVirtualTypeName),
          inputName_(inputName), outputName_(outputName),
          numInputs_(inputName.isNotEmpty() ? kChannels : 0),
          numOutputs_(outputName.isNotEmpty() ? kChannels : 0)
    {
    }

    ~VirtualDevice() override { close(); }

    const juce::String& inputName() const { return inputName_; }
    const juce::String& outputName() const { return outputName_; }

    juce::StringArray getOutputChannelNames() override { return channelNames(numOutputs_, "Output"); }
    juce::StringArray getInputChannelNames() override { return channelNames(numInputs_, "Input"); }
    juce::Array<double> getAvailableSampleRates() override { return configuredRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return {256, 512, 1024, 2048}; }
    int getDefaultBufferSize() override { return kDefaultBufferSize; }

    // Checks the rate, records the active channels, then opens the input and output files; any
    // error is returned, kept in lastError_, and leaves the device closed.
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override
    {
        close();
        lastError_.clear();
        const juce::Array<double> rates = configuredRates();
        if (rates.isEmpty())
            return lastError_ = "Virtual device: no sample rates configured";
        // A rate of zero or less picks the first configured rate: with RUVO_VIRTUAL_RATES unset, 0
        // gives 44100.
        if (sampleRate <= 0)
            sampleRate = rates[0];
        if (!rates.contains(sampleRate))
            return lastError_ = "Virtual device: sample rate " + juce::String(sampleRate) + " not supported";

        activeInputs_.clear();
        activeOutputs_.clear();
        // Only bits for channels the device has are copied; requested bits beyond them are
        // ignored.
        for (int c = 0; c < numInputs_; ++c)
            activeInputs_.setBit(c, inputChannels[c]);
        for (int c = 0; c < numOutputs_; ++c)
            activeOutputs_.setBit(c, outputChannels[c]);
        rate_ = sampleRate;
        // Any positive size is taken, not only the listed ones; zero or less gives 512.
        bufferSize_ = bufferSizeSamples > 0 ? bufferSizeSamples : kDefaultBufferSize;
        speed_ = configuredSpeed();

        const std::string inputPath = envText("RUVO_VIRTUAL_INPUT");
        if (numInputs_ > 0 && !inputPath.empty()) {
            const std::string error = source_.open(inputPath, rate_);
            if (!error.empty())
                return lastError_ = error;
        }
        const std::string outputPath = envText("RUVO_VIRTUAL_OUTPUT");
        const int outputs = activeOutputs_.countNumberOfSetBits();
        // The file gets one channel per active output, at the rate rounded to whole Hz; with no
        // active output, nothing is written.
        if (numOutputs_ > 0 && outputs > 0 && !outputPath.empty()) {
            SF_INFO info{};
            info.samplerate = static_cast<int>(std::lround(rate_));
            info.channels = outputs;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            sink_ = sf_open(outputPath.c_str(), SFM_WRITE, &info);
            if (!sink_) {
                // The input file opened above is closed again, so a failed open leaves nothing
                // open.
                source_.close();
                return lastError_ = "Virtual Output: cannot write \"" + outputPath + "\"";
            }
        }
        isOpen_ = true;
        return {};
    }

    void close() override
    {
        // Stops the thread first, so it no longer reads source_ or writes sink_ when they are
        // closed; closing sink_ finishes the WAV file.
        stop();
        source_.close();
        if (sink_)
            sf_close(sink_);
        sink_ = nullptr;
        isOpen_ = false;
    }

    bool isOpen() override { return isOpen_; }

    void start(juce::AudioIODeviceCallback* callback) override
    {
        // A closed device or a null callback starts nothing; a running thread is stopped first, so
        // one thread serves at most one callback.
        if (!isOpen_ || !callback)
            return;
        stop();
        callback->audioDeviceAboutToStart(this);
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            callback_ = callback;
            stopRequested_ = false;
        }
        playing_ = true;
        thread_ = std::thread([this] { run(); });
    }

    void stop() override
    {
        // Takes the callback out under mutex_. run() holds that lock through each callback, so
        // this waits for a callback under way to finish.
        juce::AudioIODeviceCallback* callback = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            stopRequested_ = true;
            callback = callback_;
            callback_ = nullptr;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            // A thread cannot join itself. When stop() is called from the callback, the thread is
            // detached instead, and it returns after the callback because run() checks
            // stopRequested_ right after it.
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach();  // stopped from inside its own callback
            else
                thread_.join();
        }
        playing_ = false;
        // Reports the stop only when a callback was running, so a second stop() does not report it
        // twice.
        if (callback)
            callback->audioDeviceStopped();
    }

    bool isPlaying() override { return playing_; }
    juce::String getLastError() override { return lastError_; }
    int getCurrentBufferSizeSamples() override { return bufferSize_; }
    double getCurrentSampleRate() override { return rate_; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs_; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs_; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Channel names are numbered from 1: two outputs give "Output 1" and "Output 2".
    static juce::StringArray channelNames(int count, const char* prefix)
    {
        juce::StringArray names;
        for (int c = 0; c < count; ++c)
            names.add(juce::String(prefix) + " " + juce::String(c + 1));
        return names;
    }

    // The device thread: one callback per buffer, each due at
    // start + frames so far / (rate * speed).
    void run()
    {
        // All buffers are sized once before the loop, from the settings open() stored.
        const int frames = bufferSize_;
        const int fileChannels = source_.channels();
        std::vector<float> interleaved(static_cast<std::size_t>(frames) * fileChannels);
        std::vector<std::vector<float>> inputs, outputs;
        std::vector<const float*> inputPtrs;
        std::vector<float*> outputPtrs;
        std::vector<int> inputChannel;
        for (int c = 0; c < numInputs_; ++c)
            if (activeInputs_[c]) {
                inputs.emplace_back(frames);
                // Device channel c reads file channel c, or the file's last channel when it has
                // fewer: a mono file feeds both device channels from channel 0.
                inputChannel.push_back(std::min(c, fileChannels - 1));
            }
        for (int c = 0; c < numOutputs_; ++c)
            if (activeOutputs_[c])
                outputs.emplace_back(frames);
        for (auto& v : inputs)
            inputPtrs.push_back(v.data());
        for (auto& v : outputs)
            outputPtrs.push_back(v.data());
        std::vector<short> written(static_cast<std::size_t>(frames) * outputs.size());
        // The gate is taken once per start, and only for a device with active inputs; an
        // output-only device follows the clock alone.
        const std::function<bool()> gate = inputs.empty() ? nullptr : currentInputGate();

        using clock = std::chrono::steady_clock;
        const clock::time_point begin = clock::now();
        const double framesPerSecond = rate_ * speed_;
        std::uint64_t total = 0;
        for (;;) {
            // Asks the gate again every millisecond until it agrees; a stop request ends the
            // thread from inside this wait.
            while (gate && !gate()) {
                std::unique_lock<std::recursive_mutex> lock(mutex_);
                if (wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopRequested_; }))
                    return;
            }
            if (!inputs.empty()) {
                // Input is read only after the gate passes, so it never runs ahead of what the
                // gate watches.
                source_.read(interleaved.data(), frames);
                for (std::size_t i = 0; i < inputs.size(); ++i)
                    for (int f = 0; f < frames; ++f)
                        inputs[i][f] = interleaved[static_cast<std::size_t>(f) * fileChannels + inputChannel[i]];
            }
            for (auto& v : outputs)
                std::fill(v.begin(), v.end(), 0.0f);
            {
                std::unique_lock<std::recursive_mutex> lock(mutex_);
                // Checked under the lock, so a block never reaches a callback that stop() has
                // already taken out.
                if (stopRequested_ || !callback_)
                    return;
                callback_->audioDeviceIOCallbackWithContext(
                    inputPtrs.data(), static_cast<int>(inputPtrs.size()), outputPtrs.data(),
                    static_cast<int>(outputPtrs.size()), frames, {});
                if (stopRequested_)
                    return;  // stopped from inside the callback
            }
            if (sink_) {
                for (int f = 0; f < frames; ++f)
                    for (std::size_t c = 0; c < outputs.size(); ++c) {
                        // Scales by 32768 and clips: 0.5 gives 16384, and 1.0 gives 32768, which
                        // clips to 32767. A sample s / 32768 from a 16-bit input comes back as s.
                        const long x = std::lround(static_cast<double>(outputs[c][f]) * 32768.0);
                        written[static_cast<std::size_t>(f) * outputs.size() + c] =
                            static_cast<short>(std::clamp(x, -32768L, 32767L));
                    }
                sf_writef_short(sink_, written.data(), frames);
            }
            total += static_cast<std::uint64_t>(frames);
            // Each due time counts from the start, so late wake-ups do not add up. 512 frames at
            // 48000 Hz are due 10.67 ms in, or 5.33 ms in at speed 2; a thread that falls behind
            // runs its next block at once.
            const auto due = begin + std::chrono::duration_cast<clock::duration>(
                                         std::chrono::duration<double>(total / framesPerSecond));
            std::unique_lock<std::recursive_mutex> lock(mutex_);
            if (wake_.wait_until(lock, due, [this] { return stopRequested_; }))
                return;
        }
    }

    const juce::String inputName_, outputName_;
    const int numInputs_, numOutputs_;
    juce::BigInteger activeInputs_, activeOutputs_;
    double rate_ = 44100.0;
    int bufferSize_ = kDefaultBufferSize;
    double speed_ = 1.0;
    bool isOpen_ = false;
    std::atomic<bool> playing_{false};
    juce::String lastError_;

    InputSource source_;   // device thread only while playing
    // Opened by open(), written only by the device thread, and closed by close() after the thread
    // has stopped.
    SNDFILE* sink_ = nullptr;

    // Guards callback_ and stopRequested_; held while the callback runs, so
    // stop() returns only after the last callback has finished. Recursive so
    // that a callback may stop its own device.
    std::recursive_mutex mutex_;
    // A condition_variable_any, since mutex_ is recursive; stop() uses it to cut the thread's
    // timed waits short.
    std::condition_variable_any wake_;
    juce::AudioIODeviceCallback* callback_ = nullptr;
    bool stopRequested_ = false;
    std::thread thread_;
};

class VirtualDeviceType final : public juce::AudioIODeviceType
{
public:
    VirtualDeviceType() : juce::AudioIODeviceType(kVirtualTypeName) {}

    void scanForDevices() override {}

    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return juce::StringArray(wantInputNames ? kVirtualInputName : kVirtualOutputName);
    }

    int getDefaultDeviceIndex(bool) const override { return 0; }

    // Gives -1 for devices of another type, and for a virtual device that lacks that direction,
    // because its empty name is not in the list.
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        auto* virtualDevice = dynamic_cast<VirtualDevice*>(device);
        if (!virtualDevice)
            return -1;
        return getDeviceNames(asInput).indexOf(asInput ? virtualDevice->inputName()
                                                       : virtualDevice->outputName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    // Each name must be empty or the matching fixed name, and not both empty: ("Virtual Output",
    // "") gives an output-only device, and an unknown name gives null.
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override
    {
        const bool outputOk = outputDeviceName.isEmpty() || outputDeviceName == kVirtualOutputName;
        const bool inputOk = inputDeviceName.isEmpty() || inputDeviceName == kVirtualInputName;
        if (!outputOk || !inputOk || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
            return nullptr;
        return new VirtualDevice(outputDeviceName, inputDeviceName);
    }
};

}  // namespace

std::unique_ptr<juce::AudioIODeviceType> createVirtualAudioDeviceType()
{
    return std::make_unique<VirtualDeviceType>();
}

namespace testing {
// Replaces the gate under gateMutex; devices already playing keep the gate they took when they
// started.
void setVirtualInputGate(std::function<bool()> ready)
{
    std::lock_guard<std::mutex> lock(gateMutex);
    inputGate = std::move(ready);
}
}  // namespace testing

}  // namespace pal
