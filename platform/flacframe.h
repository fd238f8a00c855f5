// SPDX-License-Identifier: GPL-3.0-or-later
// A decoded FLAC frame's samples in the channels of the stream read.
#pragma once

#include <FLAC/ordinals.h>

#include <cstddef>
#include <cstdint>

namespace pal::audiofile_internal {

// Writes the `block` samples of each of a frame's `frameChannels` channels,
// `bits` wide (1 to 32), to `out` interleaved in `channels` channels, each
// sample in [-1, 1): a frame of one channel spread to all, of more mixed to
// one, otherwise the first ones (the rest silent), as the reader maps a
// file's channels to its client's.
inline void flacFrameSamples(const FLAC__int32* const buffer[], std::size_t frameChannels, std::size_t block,
                             unsigned bits, std::size_t channels, double* out)
{
    const std::size_t n = channels, m = frameChannels;
    const double scale = 1.0 / static_cast<double>(std::int64_t(1) << (bits - 1));
    if (m == n || m == 1) {
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t i = 0; i < block; ++i)
                out[i * n + c] = buffer[m == n ? c : 0][i] * scale;
    } else if (n == 1) {
        for (std::size_t i = 0; i < block; ++i) {
            double sum = 0;
            for (std::size_t c = 0; c < m; ++c)
                sum += buffer[c][i];
            out[i] = sum * scale / static_cast<double>(m);
        }
    } else {
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t i = 0; i < block; ++i)
                out[i * n + c] = c < m ? buffer[c][i] * scale : 0.0;
    }
}

}  // namespace pal::audiofile_internal
