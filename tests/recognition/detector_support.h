// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesised notes and a recording note handler for the live detector tests.
#pragma once

#include "recognition/notedetector.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ruvo::test {

// Frequency of key k (key 45 = A4 = 440 Hz), optionally detuned in cents.
inline double keyFrequency(double key, double cents = 0.0)
{
    return 440.0 * std::pow(2.0, (key - 45.0 + cents / 100.0) / 12.0);
}

struct Tone
{
    double key;            // may be fractional
    double amplitude;      // peak of the fundamental, 16-bit units
    double start, end;     // seconds
    std::vector<double> partials = {1.0};  // relative amplitudes of harmonics 1, 2, ...
};

// Mono 16-bit samples; each tone has 5 ms raised-cosine edges. `noise` adds
// a fixed pseudo-random floor of that many LSB (a real input is never
// digital silence).
inline std::vector<std::int16_t> synthesise(const std::vector<Tone>& tones, int rate, double seconds,
                                            double noise = 0.0)
{
    const double pi = std::acos(-1.0);
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> mix(frames, 0.0);
    for (const Tone& tone : tones) {
        const double f = keyFrequency(tone.key);
        const std::size_t a = static_cast<std::size_t>(tone.start * rate);
        const std::size_t b = std::min(frames, static_cast<std::size_t>(tone.end * rate));
        const double edge = 0.005 * rate;
        for (std::size_t i = a; i < b; ++i) {
            const double t = static_cast<double>(i - a) / rate;
            double env = 1.0;
            if (i - a < edge)
                env = 0.5 - 0.5 * std::cos(pi * (i - a) / edge);
            else if (b - i < edge)
                env = 0.5 - 0.5 * std::cos(pi * (b - i) / edge);
            double v = 0.0;
            for (std::size_t h = 0; h < tone.partials.size(); ++h)
                if ((h + 1) * f < rate / 2.0)
                    v += tone.partials[h] * std::sin(2 * pi * (h + 1) * f * t);
            mix[i] += env * tone.amplitude * v;
        }
    }
    std::uint32_t seed = 12345;
    for (double& v : mix) {
        seed = seed * 1664525u + 1013904223u;
        v += noise * ((seed >> 8) / 8388608.0 - 1.0);
    }
    std::vector<std::int16_t> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, mix[i]))));
    return out;
}

// Keeps every frame's key states (and optionally levels).
class RecordingHandler : public INoteHandler
{
public:
    void Init(INoteDetectorIface* detector) override
    {
        detector_ = detector;
        states_ = detector->GetNoteStates();
        levels_ = detector->GetNoteLevels();
        count_ = detector->GetNoteCount();
        frameLength_ = detector->GetFrameLength();
    }
    void OnFrameProcessed() override
    {
        frames.emplace_back(states_, states_ + count_);
        levels.emplace_back(levels_, levels_ + count_);
    }

    // The first frame (index) at or after `from` in which `key` is on; -1 if never.
    int firstOn(int key, int from = 0) const
    {
        for (std::size_t f = static_cast<std::size_t>(from); f < frames.size(); ++f)
            if (frames[f][key])
                return static_cast<int>(f);
        return -1;
    }
    // The first frame at or after `from` in which `key` is off; -1 if never.
    int firstOff(int key, int from = 0) const
    {
        for (std::size_t f = static_cast<std::size_t>(from); f < frames.size(); ++f)
            if (!frames[f][key])
                return static_cast<int>(f);
        return -1;
    }
    // Keys that were on in any frame of [from, to).
    std::vector<int> keysOn(int from, int to) const
    {
        std::vector<int> keys;
        for (int k = 0; k < count_; ++k)
            for (int f = std::max(from, 0); f < std::min<int>(to, static_cast<int>(frames.size())); ++f)
                if (frames[f][k]) {
                    keys.push_back(k);
                    break;
                }
        return keys;
    }

    std::vector<std::vector<bool>> frames;
    std::vector<std::vector<float>> levels;
    int frameLength_ = 0;

private:
    INoteDetectorIface* detector_ = nullptr;
    const bool* states_ = nullptr;
    const float* levels_ = nullptr;
    int count_ = 0;
};

// Feeds samples through OnDataReceived in blocks of `block` samples.
inline void feed(INoteDetectorIface& detector, const std::vector<std::int16_t>& samples, std::size_t block = 512)
{
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::size_t n = std::min(block, samples.size() - at);
        detector.OnDataReceived(const_cast<std::int16_t*>(samples.data() + at), n * 2);
    }
}

}  // namespace ruvo::test
