// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audiooutput.h"

#include "platform/status.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace pal {

namespace {

// Frames asked of the render callback at most per call; larger device blocks
// are filled in several calls.
constexpr std::uint32_t kChunkFrames = 4096;

// Accepts rates in (0, 1000000] (the negated test also turns away NaN) and 1..32 channels; float
// streams must be 32-bit, integer streams 8, 16, 24 or 32-bit.
bool formatSupported(const StreamFormat& f)
{
    if (!(f.sampleRate > 0) || f.sampleRate > 1000000 || f.channels < 1 || f.channels > 32)
        return false;
    if (f.isFloat)
        return f.bitsPerSample == 32;
    return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32;
}

// One sample of the stream as a float, full scale +-1.
inline float sampleAt(const unsigned char* p, const StreamFormat& f)
{
    if (f.isFloat) {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    switch (f.bitsPerSample) {
    case 8:
        // Unsigned 8-bit: 128 gives 0, 0 gives -1, 255 gives 0.9921875.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    case 24: {
        // The three bytes go into the top 24 bits so the sample's sign lands in bit 31; the
        // arithmetic shift by 8 then sign-extends. Bytes 00 00 80 give 0x80000000, then -8388608,
        // then -1.0.
        std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8)
                                                   | (static_cast<std::uint32_t>(p[1]) << 16)
                                                   | (static_cast<std::uint32_t>(p[2]) << 24));
        return static_cast<float>((v >> 8) / 8388608.0);
    }
    default: {
        std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0])
                                                   | (static_cast<std::uint32_t>(p[1]) << 8)
                                                   | (static_cast<std::uint32_t>(p[2]) << 16)
                                                   | (static_cast<std::uint32_t>(p[3]) << 24));
        // Divides in double so all 32 bits count before rounding to float.
        return static_cast<float>(v / 2147483648.0);
    }
    }
}

// The rate to open the device at: the stream's when offered, else 48000 or
// 44100 when offered, else the highest offered rate.
double chooseRate(const juce::Array<double>& rates, double wanted)
{
    // With no list, the stream's rate is tried as it is. Rates {88200, 96000} for a 22050 stream
    // give 96000; {44100, 96000} give 44100.
    if (rates.isEmpty())
        return wanted;
    for (double r : rates)
        if (r == wanted)
            return r;
    for (double preferred : {48000.0, 44100.0})
        if (rates.contains(preferred))
            return preferred;
    double best = rates[0];
    for (double r : rates)
        best = std::max(best, r);
    return best;
}

}  // namespace

class AudioOutputUnit::Private : public juce::AudioIODeviceCallback
{
public:
    ~Private() override { close(); }

    // Stops the device before freeing the resampler and render callback, so no callback can run
    // against them. Every field returns to its closed value, so a second close does nothing.
    void close()
    {
        if (device) {
            device->stop();
            device->close();
        }
        device.reset();
        // openId is nonzero only after open marked the device, so only a marked device is
        // unmarked.
        if (openId != 0)
            noteAudioDeviceOpen(openId, false);
        openId = 0;
        if (resampler) {
            soxr_delete(resampler);
            resampler = nullptr;
        }
        render = nullptr;
        running = false;
        id = 0;
    }

    // Audio thread.
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int frames, const juce::AudioIODeviceCallbackContext&) override
    {
        // Zeroing first leaves silent every channel with no stream source and every frame after a
        // short render.
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c])
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        if (!render || frames <= 0)
            return;
        int done = 0;
        while (done < frames) {
            // Chunks keep every buffer at kChunkFrames frames: a 10000-frame block is asked for as
            // 4096, 4096 and 1808.
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<int>(frames - done, kChunkFrames));
            if (resampler) {
                // soxr_output calls feed for input as it needs it and may return fewer than n
                // frames; the loop resumes at done + got, and 0 ends the block.
                const size_t got = soxr_output(resampler, resampled.data(), n);
                spread(resampled.data(), static_cast<std::uint32_t>(got), outputs, numOutputs, done);
                if (got == 0)
                    break;
                done += static_cast<int>(got);
            } else {
                // Without resampling, a short render ends the block after its frames are spread.
                const std::uint32_t got = pull(n);
                convert(got);
                spread(floats.data(), got, outputs, numOutputs, done);
                if (got < n)
                    break;  // the rest of the block stays silent
                done += static_cast<int>(n);
            }
        }
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Asks the render callback for up to n frames into `raw`; the frames it
    // did not write are left out (their count is the result).
    std::uint32_t pull(std::uint32_t n)
    {
        const std::uint32_t got = render(raw.data(), n);
        // Caps a callback that reports more frames than it was asked for.
        return std::min(got, n);
    }

    // raw -> floats (interleaved, stream channels).
    void convert(std::uint32_t frames)
    {
        // Bytes per sample rounded up: 24 bits give 3.
        const int bytes = (format.bitsPerSample + 7) / 8;
        const unsigned char* p = raw.data();
        const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels);
        for (std::size_t i = 0; i < count; ++i, p += bytes)
            floats[i] = sampleAt(p, format);
    }

    // Interleaved stream frames into the device channels from `offset`.
    void spread(const float* in, std::uint32_t frames, float* const* outputs, int numOutputs, int offset)
    {
        const int ch = format.channels;
        for (int c = 0; c < numOutputs; ++c) {
            float* out = outputs[c];
            if (!out)
                continue;
            // A mono stream feeds every active output from channel 0; otherwise output c takes
            // stream channel c, and outputs past the stream's channels stay silent.
            int source = ch == 1 ? 0 : c;
            if (source >= ch)
                continue;
            for (std::uint32_t i = 0; i < frames; ++i)
                out[offset + static_cast<int>(i)] = in[i * static_cast<std::uint32_t>(ch) + static_cast<std::uint32_t>(source)];
        }
    }

    // soxr's input function (audio thread): one chunk of stream frames as
    // floats; silence where the render callback delivered less, so the
    // resampler's stream never ends.
    static size_t feed(void* context, soxr_cbuf_t* buffer, size_t requested)
    {
        // context is the Private that open passed to soxr_set_input_fn.
        auto* self = static_cast<Private*>(context);
        // soxr takes at most `requested` frames back.
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<size_t>(requested, kChunkFrames));
        const std::uint32_t got = self->pull(n);
        self->convert(got);
        const std::size_t ch = static_cast<std::size_t>(self->format.channels);
        std::copy(self->floats.begin(), self->floats.begin() + static_cast<std::ptrdiff_t>(got * ch),
                  self->feedBuffer.begin());
        // Pads the chunk with zeros so feed always hands soxr exactly n frames; a short render
        // becomes silence instead of an end of input.
        std::fill(self->feedBuffer.begin() + static_cast<std::ptrdiff_t>(got * ch),
                  self->feedBuffer.begin() + static_cast<std::ptrdiff_t>(n * ch), 0.0f);
        *buffer = self->feedBuffer.data();
        return n;
    }

    std::unique_ptr<juce::AudioIODevice> device;
    AudioDeviceID openId = 0;  // the device marked open in the device list
    StreamFormat format;
    RenderCallback render;
    // Null when the device runs at the stream's rate; the callback then takes the direct path.
    soxr_t resampler = nullptr;
    std::vector<unsigned char> raw;  // one chunk of stream frames
    std::vector<float> floats;       // one chunk, interleaved floats
    std::vector<float> feedBuffer;   // the resampler's input chunk
    // Holds frames of the stream's channel count, as soxr was created with that count.
    std::vector<float> resampled;    // the resampler's output chunk (device rate)
    AudioDeviceID id = 0;
    bool running = false;
};

AudioOutputUnit::AudioOutputUnit() : d(std::make_unique<Private>())
{
}

AudioOutputUnit::~AudioOutputUnit()
{
    close();
}

// Runs in a fixed order: close any earlier device, check the format, resolve id 0 to the default
// output, open the device with the chosen channels and rate, mark it open, size the chunk buffers,
// then create the resampler only when the rates differ. Each failure after the device object
// exists goes through d->close(), so nothing stays half open.
int AudioOutputUnit::open(AudioDeviceID deviceId, const StreamFormat& format, RenderCallback render)
{
    // Reopening releases the previous device and its open mark first.
    close();
    if (!formatSupported(format) || !render)
        return status::kUnitFormatNotSupported;
    if (deviceId == 0) {
        const int s = defaultOutputDevice(deviceId);
        if (s != status::kOk)
            return s;
    }
    AudioDeviceInfo info;
    if (findAudioDevice(deviceId, info) != status::kOk || info.outputChannels <= 0)
        return status::kBadDevice;

    d->device = createAudioDeviceObject(deviceId, false);
    if (!d->device) {
        d->close();
        return status::kBadDevice;
    }
    // Counted again on the device object, because the device list may show channels that cannot be
    // had now.
    const int deviceChannels = d->device->getOutputChannelNames().size();
    if (deviceChannels <= 0) {
        // Listed with channels, but none can be read now: the device is busy.
        d->close();
        return status::kUnitFailedInitialization;
    }
    // Mono plays on up to two device channels. A 6-channel stream on a 2-channel device opens 2,
    // and spread drops channels 3 to 6.
    const int active = format.channels == 1 ? std::min(2, deviceChannels) : std::min(format.channels, deviceChannels);
    juce::BigInteger outputs;
    outputs.setRange(0, active, true);
    const double rate = chooseRate(d->device->getAvailableSampleRates(), format.sampleRate);
    const juce::String error = d->device->open({}, outputs, rate, d->device->getDefaultBufferSize());
    if (error.isNotEmpty() || !d->device->isOpen()) {
        d->close();
        return status::kUnitFailedInitialization;
    }
    // Marked only after the device has opened, so that every path through close unmarks exactly
    // what was marked.
    noteAudioDeviceOpen(deviceId, true);
    d->openId = deviceId;
    settleJackChannels(*d->device, 0, active);  // the first block reaches every channel

    d->format = format;
    d->render = std::move(render);
    d->id = deviceId;
    const std::size_t ch = static_cast<std::size_t>(format.channels);
    // One chunk per buffer: 16-bit stereo needs 4096 × 4 = 16384 raw bytes.
    d->raw.assign(kChunkFrames * static_cast<std::size_t>(format.bytesPerFrame()), 0);
    d->floats.assign(kChunkFrames * ch, 0.0f);
    d->feedBuffer.assign(kChunkFrames * ch, 0.0f);
    d->resampled.assign(kChunkFrames * ch, 0.0f);
    const double deviceRate = d->device->getCurrentSampleRate();
    // A 22050 Hz stream on a device that chose 48000 gets a soxr resampler from 22050 to 48000
    // with medium quality and interleaved float in and out.
    if (deviceRate != format.sampleRate) {
        soxr_error_t e = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
        d->resampler = soxr_create(format.sampleRate, deviceRate, static_cast<unsigned>(format.channels), &e, &io,
                                   &quality, nullptr);
        // Feed is capped at kChunkFrames per call, matching feedBuffer's size.
        if (e || !d->resampler || soxr_set_input_fn(d->resampler, &Private::feed, d.get(), kChunkFrames)) {
            d->close();
            return status::kUnitFailedInitialization;
        }
    }
    return status::kOk;
}

int AudioOutputUnit::start()
{
    if (!d->device)
        return status::kUnitUninitialized;
    if (d->running)
        return status::kOk;
    // Registers Private as the device's callback; if the device then reports it is not playing, it
    // is stopped again and running stays false.
    d->device->start(d.get());
    if (!d->device->isPlaying()) {
        d->device->stop();
        return status::kNotRunning;
    }
    d->running = true;
    return status::kOk;
}

int AudioOutputUnit::stop()
{
    // Stops the device only when it is open and running; the flag is cleared either way.
    if (d->device && d->running)
        d->device->stop();
    d->running = false;
    return status::kOk;
}

void AudioOutputUnit::close()
{
    d->close();
}

bool AudioOutputUnit::isOpen() const
{
    return d->device != nullptr;
}

bool AudioOutputUnit::isRunning() const
{
    return d->running;
}

AudioDeviceID AudioOutputUnit::deviceId() const
{
    return d->id;
}

double AudioOutputUnit::deviceSampleRate() const
{
    // The rate the device actually opened at, which open compared with the stream's to decide on
    // resampling.
    return d->device ? d->device->getCurrentSampleRate() : 0.0;
}

int AudioOutputUnit::deviceBufferFrames() const
{
    return d->device ? d->device->getCurrentBufferSizeSamples() : 0;
}

}  // namespace pal
