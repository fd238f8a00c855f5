// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the latency calibration's click track through the program's own WAV
// writer: 16-bit mono at 22050 Hz, a 15 ms click of a decaying 1 kHz tone at
// 0 ms and then every 700 ms, 23 clicks (the last at 15.4 s), then 300 ms of
// silence. The calibration ignores taps in the first 450 ms, so the clicks
// from 700 ms on give 21 chances to tap, enough for the 16 taps it needs.
//
// Usage: ruvo_make_click_track OUTPUT.wav
#include "model/wavewriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr unsigned kRate = 22050;           // Hz
constexpr unsigned kPeriodMs = 700;         // click distance
constexpr unsigned kClicks = 23;
constexpr unsigned kClickMs = 15;           // length of one click
constexpr unsigned kTailMs = 300;           // silence after the last click
constexpr double kToneHz = 1000.0;
constexpr double kPeak = 0.8 * 32767.0;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::size_t frames = std::size_t((kClicks - 1) * kPeriodMs + kClickMs + kTailMs) * kRate / 1000;
    std::vector<std::int16_t> samples(frames, 0);
    const std::size_t clickFrames = std::size_t(kClickMs) * kRate / 1000;
    const double pi = std::acos(-1.0);
    for (unsigned click = 0; click < kClicks; ++click) {
        // Click starts at exact sample positions of the 700 ms grid.
        const std::size_t start = std::size_t(click) * kPeriodMs * kRate / 1000;
        for (std::size_t i = 0; i < clickFrames && start + i < frames; ++i) {
            const double t = double(i) / kRate;
            // Sharp onset, exponential decay to about -40 dB at its end.
            const double envelope = std::exp(-4.6 * double(i) / double(clickFrames));
            samples[start + i] = static_cast<std::int16_t>(std::lround(kPeak * envelope * std::sin(2 * pi * kToneHz * t)));
        }
    }
    TWaveFileWriter writer;
    if (!writer.Open(hfilename(argv[1]), kRate, 1, 16)
        || !writer.Write(samples.data(), static_cast<unsigned long>(samples.size() * sizeof(std::int16_t)))) {
        std::fprintf(stderr, "%s: %s\n", argv[1], writer.GetLastError() ? writer.GetLastError() : "write failed");
        return 1;
    }
    writer.Close();
    return writer.GetLastError() ? 1 : 0;
}
