// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time per 10 ms frame of each live detector over a minute of polyphonic
// input (chords of harmonic tones changing every half second, at the rates
// the program runs them). Targets: under 1% of one core on average (0.1 ms
// per frame), the worst frame under 1 ms. Reported as counters mean_ms and
// worst_ms per frame.
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<std::int16_t> polyphonicMinute(int rate)
{
    const double pi = std::acos(-1.0);
    const std::size_t frames = static_cast<std::size_t>(rate) * 60;
    std::vector<std::int16_t> out(frames);
    const int chords[4][3] = {{36, 40, 43}, {41, 45, 48}, {43, 47, 50}, {24, 48, 55}};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto& chord = chords[static_cast<int>(t * 2) % 4];
        double v = 0;
        for (int key : chord) {
            const double f = 440.0 * std::pow(2.0, (key - 45) / 12.0);
            for (int h = 1; h <= 4; ++h)
                v += 2500.0 / h * std::sin(2 * pi * h * f * t);
        }
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

void measure(benchmark::State& state, INoteDetectorIface& detector, const std::vector<std::int16_t>& audio)
{
    const std::size_t frame = static_cast<std::size_t>(detector.GetFrameLength());
    double total = 0, worst = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at + frame <= audio.size(); at += frame) {
            const auto begin = std::chrono::steady_clock::now();
            detector.OnDataReceived(const_cast<std::int16_t*>(audio.data() + at), frame * 2);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            total += ms;
            worst = std::max(worst, ms);
            ++count;
        }
    }
    state.counters["mean_ms"] = count ? total / count : 0.0;
    state.counters["worst_ms"] = worst;
}

void SensorsDetector22050(benchmark::State& state)
{
    static const auto audio = polyphonicMinute(22050);
    TAdvancedSensors detector(22050, 45, 84);
    measure(state, detector, audio);
}

void CorrelatorDetector44100(benchmark::State& state)
{
    static const auto audio = polyphonicMinute(44100);
    TRealTimeCorr1 detector(44100, 45, 84);
    detector.Equalizer = true;
    measure(state, detector, audio);
}

}  // namespace

BENCHMARK(SensorsDetector22050)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CorrelatorDetector44100)->Iterations(1)->Unit(benchmark::kMillisecond);
