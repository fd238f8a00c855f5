// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a later part of a joined file (see partconverter.h).
#include "platform/partconverter.h"

#include <algorithm>

namespace pal::audiofile_internal {

void mapChannels(const float* in, int n, float* out, int c, std::size_t frames)
{
    for (std::size_t f = 0; f < frames; ++f, in += n, out += c) {
        if (c == n) {
            std::copy(in, in + n, out);
        } else if (n == 1) {
            std::fill(out, out + c, in[0]);
        } else if (c == 1) {
            float sum = 0;
            for (int k = 0; k < n; ++k)
                sum += in[k];
            out[0] = sum / static_cast<float>(n);
        } else {
            for (int k = 0; k < c; ++k)
                out[k] = k < n ? in[k] : 0.0f;
        }
    }
}

PartConverter::~PartConverter()
{
    stop();
}

bool PartConverter::start(int fromRate, int fromChannels, int toRate, int toChannels)
{
    stop();
    fromRate_ = fromRate;
    fromChannels_ = fromChannels;
    toRate_ = toRate;
    toChannels_ = toChannels;
    if (fromRate != toRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler_ = soxr_create(fromRate, toRate, static_cast<unsigned>(toChannels), &error, &io, &quality, nullptr);
        if (error) {
            resampler_ = nullptr;
            return false;
        }
    }
    active_ = true;
    return true;
}

void PartConverter::stop()
{
    if (resampler_)
        soxr_delete(resampler_);
    resampler_ = nullptr;
    active_ = false;
}

void PartConverter::push(const float* in, std::size_t frames, std::vector<float>& out)
{
    if (!active_ || frames == 0)
        return;
    mapped_.resize(frames * static_cast<std::size_t>(toChannels_));
    mapChannels(in, fromChannels_, mapped_.data(), toChannels_, frames);
    process(mapped_.data(), frames, out);
}

void PartConverter::finish(std::vector<float>& out)
{
    if (active_ && resampler_)
        process(nullptr, 0, out);
    stop();
}

void PartConverter::process(const float* mapped, std::size_t frames, std::vector<float>& out)
{
    const std::size_t c = static_cast<std::size_t>(toChannels_);
    if (!resampler_) {
        out.insert(out.end(), mapped, mapped + frames * c);
        return;
    }
    // Room for what the input gives at the ratio, and a block more; a null
    // input flushes the filter's tail, taken until nothing more comes.
    const std::size_t room = frames * static_cast<std::size_t>(toRate_) / static_cast<std::size_t>(fromRate_) + 4096;
    std::size_t used = 0;
    for (;;) {
        const std::size_t base = out.size();
        out.resize(base + room * c);
        std::size_t took = 0, produced = 0;
        const soxr_error_t error = soxr_process(resampler_, mapped ? mapped + used * c : nullptr, frames - used, &took,
                                                out.data() + base, room, &produced);
        out.resize(base + (error ? 0 : produced) * c);
        used += took;
        if (error || (mapped ? used >= frames && produced < room : produced == 0))
            break;
    }
}

}  // namespace pal::audiofile_internal
