// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace ruvo::test::synth {

// Semitones above A4 plus cents/100, taken as a fraction of an octave: midi 81 gives 440 *
// 2^(12/12) = 880 Hz, and midi 69 with 100 cents gives about 466.16 Hz.
double midiFrequency(double midi, double cents) { return 440.0 * std::pow(2.0, (midi - 69.0 + cents / 100.0) / 12.0); }

std::vector<double> harmonicPartials(int count)
{
    static const double first[] = {1.0, 0.6, 0.45, 0.35, 0.28, 0.22, 0.18, 0.15};
    std::vector<double> p;
    for (int k = 0; k < count; ++k)
        p.push_back(k < 8 ? first[k] : 0.15 * 8.0 / (k + 1));
    return p;
}

// The length is rounded to whole samples and never negative: 1.5 s at 22050 gives 33075 zeros.
TSignal::TSignal(double seconds, int rate)
    : mSamples(static_cast<size_t>(std::max(0.0, std::round(seconds * rate))), 0.0), mRate(rate)
{
}

TSignal& TSignal::sine(double frequency, double begin, double duration, double amplitude, double phase)
{
    TTone t;
    t.frequency = frequency;
    t.begin = begin;
    t.duration = duration;
    t.amplitude = amplitude;
    t.phase = phase;
    // With no attack or release, the sine starts and stops at full amplitude, a single partial of
    // weight 1.
    t.attack = 0.0;
    t.release = 0.0;
    return tone(t);
}

TSignal& TSignal::tone(const TTone& t)
{
    // Start and length are rounded to samples. Time runs from the note's own start, so samples cut
    // off before index 0 still advance its phase and envelope.
    const long first = std::lround(t.begin * mRate);
    const long n = std::lround(t.duration * mRate);
    const double nyquist = mRate / 2.0;
    for (long i = 0; i < n; ++i) {
        const long at = first + i;
        if (at < 0) continue;
        if (at >= static_cast<long>(mSamples.size())) break;
        const double time = static_cast<double>(i) / mRate;
        double env = t.amplitude * std::exp(-t.decayPerSecond * time);
        // A linear ramp from zero: the default attack of 0.005 s lasts about 110 samples at 22050.
        if (t.attack > 0 && time < t.attack) env *= time / t.attack;
        const double left = t.duration - time;
        if (t.release > 0 && left < t.release) env *= std::max(0.0, left / t.release);
        double v = 0.0;
        for (size_t k = 0; k < t.partials.size(); ++k) {
            const double f = t.frequency * static_cast<double>(k + 1);
            // Partials rise with k, so once one reaches Nyquist every later one would too.
            if (f >= nyquist) break;
            v += t.partials[k] * std::sin(2.0 * M_PI * f * time + t.phase);
        }
        mSamples[at] += env * v;
    }
    return *this;
}

TSignal& TSignal::note(double midi, double begin, double duration, double amplitude, int partialCount,
                       double cents)
{
    TTone t;
    // Attack, release and decay keep their TTone defaults.
    t.frequency = midiFrequency(midi, cents);
    t.begin = begin;
    t.duration = duration;
    t.amplitude = amplitude;
    t.partials = harmonicPartials(partialCount);
    return tone(t);
}

TSignal& TSignal::chord(const std::vector<double>& midis, double begin, double duration, double amplitude,
                        int partialCount)
{
    for (double m : midis)
        note(m, begin, duration, amplitude, partialCount);
    return *this;
}

TSignal& TSignal::noise(double begin, double duration, double amplitude, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    const long first = std::lround(begin * mRate);
    const long n = std::lround(duration * mRate);
    // Each value is drawn before the range check, so the value at a given offset depends only on
    // the seed, not on how much was clipped.
    for (long i = 0; i < n; ++i) {
        const double v = dist(gen);
        const long at = first + i;
        if (at >= 0 && at < static_cast<long>(mSamples.size())) mSamples[at] += v;
    }
    return *this;
}

TSignal& TSignal::scale(double factor)
{
    for (double& v : mSamples)
        v *= factor;
    return *this;
}

std::vector<std::int16_t> TSignal::toPcm16() const
{
    std::vector<std::int16_t> out(mSamples.size());
    for (size_t i = 0; i < mSamples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(mSamples[i] * 32767.0), -32768L, 32767L));
    return out;
}

std::vector<int> TSignal::toInts() const
{
    const auto pcm = toPcm16();
    return std::vector<int>(pcm.begin(), pcm.end());
}

namespace {
void put16(std::string& s, unsigned v)
{
    // Little-endian, as WAV requires.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, unsigned v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
}  // namespace

void writeWav16(const std::string& path, const std::vector<std::int16_t>& interleaved, int rate, int channels)
{
    const unsigned dataBytes = static_cast<unsigned>(interleaved.size() * 2);
    std::string h = "RIFF";
    // The RIFF size excludes its first 8 bytes. The header is 44 bytes, so 36 plus the data bytes.
    put32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1);
    put16(h, static_cast<unsigned>(channels));
    put32(h, static_cast<unsigned>(rate));
    // The byte rate is rate × channels × 2 bytes per sample: 22050 mono gives 44100.
    put32(h, static_cast<unsigned>(rate * channels * 2));
    put16(h, static_cast<unsigned>(channels * 2));
    put16(h, 16);
    h += "data";
    put32(h, dataBytes);
    for (std::int16_t v : interleaved)
        put16(h, static_cast<std::uint16_t>(v));
    // The whole file is built in memory and written with one fwrite. A failing fclose also throws.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

std::vector<std::int16_t> noisyToneStereo(int rate, int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    unsigned noise = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A fixed seed and a linear congruential step give the same noise every run. Bits 16 to 27
        // give 0 to 4095, and subtracting 2048 gives -2048 to 2047. Using i/2 gives both samples
        // of a frame the same tone phase.
        noise = noise * 1103515245u + 12345u;
        samples[i] = static_cast<std::int16_t>(
            std::lround(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / rate))
            + static_cast<int>((noise >> 16) & 0x0FFF) - 2048);
    }
    return samples;
}

void writeWav16(const std::string& path, const TSignal& signal)
{
    // Written as mono at the signal's own rate.
    writeWav16(path, signal.toPcm16(), signal.rate(), 1);
}

}  // namespace ruvo::test::synth
