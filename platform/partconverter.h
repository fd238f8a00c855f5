// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a later part of a file (files joined) whose rate or
// channel count is not the first part's: its channels mapped to the first
// part's as the reader maps a file's to the client's (a mono part feeds
// every channel, a mono file gets the mean of the part's channels,
// otherwise channel k is the part's channel k, 0 beyond its channels), then
// its rate converted by libsoxr at the exact ratio of the two rates, from
// the part's first frame to its last, so that a part keeps its time however
// long it is. Samples are float (the decoders of MPEG audio and Ogg Vorbis)
// or double (the FLAC decoder, whose frames come mapped already).
#pragma once

#include <soxr.h>

#include <cstddef>
#include <vector>

namespace pal::audiofile_internal {

template <typename Sample>
class BasicPartConverter
{
public:
    BasicPartConverter() = default;
    ~BasicPartConverter();
    BasicPartConverter(const BasicPartConverter&) = delete;
    BasicPartConverter& operator=(const BasicPartConverter&) = delete;

    // A new part of `fromRate` and `fromChannels` made into `toRate` and
    // `toChannels`; what the converter held is dropped. False when the
    // resampler cannot be made.
    bool start(int fromRate, int fromChannels, int toRate, int toChannels);
    // No part is converted.
    void stop();
    bool active() const { return active_; }
    int fromRate() const { return fromRate_; }

    // Appends to `out` (interleaved, the first part's channels) what
    // `frames` frames of the part (interleaved, its own channels) give.
    // False when the resampler fails.
    bool push(const Sample* in, std::size_t frames, std::vector<Sample>& out);
    // The part's end: appends what the resampler still holds, and stops.
    void finish(std::vector<Sample>& out);

private:
    bool process(const Sample* mapped, std::size_t frames, std::vector<Sample>& out);

    soxr_t resampler_ = nullptr;  // null when the rates are the same
    bool active_ = false;
    int fromRate_ = 0, fromChannels_ = 0, toRate_ = 0, toChannels_ = 0;
    std::vector<Sample> mapped_;
};

using PartConverter = BasicPartConverter<float>;

// `frames` frames of `in` (`n` channels) mapped to `c` channels into `out`.
template <typename Sample>
void mapChannels(const Sample* in, int n, Sample* out, int c, std::size_t frames);

}  // namespace pal::audiofile_internal
