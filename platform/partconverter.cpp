// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a later part of a joined file (see partconverter.h).
#include "platform/partconverter.h"

#include <algorithm>
#include <type_traits>

namespace pal::audiofile_internal {

// The first rule that matches decides each frame. Equal counts copy the frame. A mono source fills
// every output channel. A mono target takes the mean, summed in Sample: stereo (0.2, 0.6) gives
// 0.4. Otherwise channel k is kept and outputs past n are zero: 3 to 2 drops the third, 2 to 4
// gives (L, R, 0, 0).
template <typename Sample>
void mapChannels(const Sample* in, int n, Sample* out, int c, std::size_t frames)
{
    for (std::size_t f = 0; f < frames; ++f, in += n, out += c) {
        if (c == n) {
            std::copy(in, in + n, out);
        } else if (n == 1) {
            std::fill(out, out + c, in[0]);
        } else if (c == 1) {
            Sample sum = 0;
            for (int k = 0; k < n; ++k)
                sum += in[k];
            out[0] = sum / static_cast<Sample>(n);
        } else {
            for (int k = 0; k < c; ++k)
                out[k] = k < n ? in[k] : Sample(0);
        }
    }
}

template <typename Sample>
BasicPartConverter<Sample>::~BasicPartConverter()
{
    stop();
}

template <typename Sample>
bool BasicPartConverter<Sample>::start(int fromRate, int fromChannels, int toRate, int toChannels)
{
    // Stopping first frees any earlier resampler, so a converter restarted for the next part does
    // not leak one.
    stop();
    fromRate_ = fromRate;
    fromChannels_ = fromChannels;
    toRate_ = toRate;
    toChannels_ = toChannels;
    if (fromRate != toRate) {
        soxr_error_t error = nullptr;
        // The resampler is built for toChannels because push maps channels before resampling.
        const soxr_datatype_t type = std::is_same_v<Sample, double> ? SOXR_FLOAT64_I : SOXR_FLOAT32_I;
        const soxr_io_spec_t io = soxr_io_spec(type, type);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler_ = soxr_create(fromRate, toRate, static_cast<unsigned>(toChannels), &error, &io, &quality, nullptr);
        if (error) {
            // After a failure active_ stays false (stop cleared it), so later pushes append
            // nothing and report success.
            resampler_ = nullptr;
            return false;
        }
    }
    active_ = true;
    return true;
}

template <typename Sample>
void BasicPartConverter<Sample>::stop()
{
    if (resampler_)
        soxr_delete(resampler_);
    resampler_ = nullptr;
    active_ = false;
}

template <typename Sample>
bool BasicPartConverter<Sample>::push(const Sample* in, std::size_t frames, std::vector<Sample>& out)
{
    // An inactive converter drops its input without error.
    if (!active_ || frames == 0)
        return true;
    if (fromChannels_ == toChannels_)
        return process(in, frames, out);
    // mapped_ is a scratch buffer reused across pushes; it only grows.
    mapped_.resize(frames * static_cast<std::size_t>(toChannels_));
    mapChannels(in, fromChannels_, mapped_.data(), toChannels_, frames);
    return process(mapped_.data(), frames, out);
}

template <typename Sample>
void BasicPartConverter<Sample>::finish(std::vector<Sample>& out)
{
    // Without a resampler nothing is held back, so there is nothing to flush.
    if (active_ && resampler_)
        process(nullptr, 0, out);
    stop();
}

template <typename Sample>
bool BasicPartConverter<Sample>::process(const Sample* mapped, std::size_t frames, std::vector<Sample>& out)
{
    const std::size_t c = static_cast<std::size_t>(toChannels_);
    if (!resampler_) {
        out.insert(out.end(), mapped, mapped + frames * c);
        return true;
    }
    // Room for what the input gives at the ratio, and a block more; a null
    // input flushes the filter's tail, taken until nothing more comes.
    const std::size_t room = frames * static_cast<std::size_t>(toRate_) / static_cast<std::size_t>(fromRate_) + 4096;
    // Counts the input frames soxr has consumed over the passes.
    std::size_t used = 0;
    for (;;) {
        const std::size_t base = out.size();
        out.resize(base + room * c);
        std::size_t took = 0, produced = 0;
        const soxr_error_t error = soxr_process(resampler_, mapped ? mapped + used * c : nullptr, frames - used, &took,
                                                out.data() + base, room, &produced);
        // The output grows by a full block and is cut back to what soxr produced, or to nothing
        // from this pass on error.
        out.resize(base + (error ? 0 : produced) * c);
        used += took;
        if (error)
            return false;
        // With input, the loop ends once all of it is consumed and a pass left room unfilled,
        // since a full block may mean more output waits. A flush ends at a pass that produces
        // nothing. For 1000 frames from 44100 to 48000, room is 1088 + 4096 = 5184 frames.
        if (mapped ? used >= frames && produced < room : produced == 0)
            return true;
    }
}

// Explicit instantiations, since the definitions live only in this file, serve the float and
// double users.
template void mapChannels(const float*, int, float*, int, std::size_t);
template void mapChannels(const double*, int, double*, int, std::size_t);
template class BasicPartConverter<float>;
template class BasicPartConverter<double>;

}  // namespace pal::audiofile_internal
