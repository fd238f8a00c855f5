// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample recordings of the resource folder "Samples" through the
// program's own WAV writer: short pieces to try the transcription on, 16-bit
// mono at 44100 Hz.
//   "C major scale.wav"   C4 up to C5, eight notes of a harmonic tone
//   "Chord sequence.wav"  the triads C, F, G7 and C, a second each
//   "Drum loop.wav"       two bars of bass drum, snare and hi-hat made of
//                         decaying noise bursts
//
// Usage: ruvo_make_samples OUTPUT_FOLDER
#include "model/wavewriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 44100;  // Hz
const double kPi = std::acos(-1.0);

using Signal = std::vector<double>;

double midiFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A harmonic tone of six partials (amplitude 1/k) with a short attack, a
// gentle decay and a release at the end, added into `out`.
void addTone(Signal& out, int midi, double beginS, double lengthS, double level)
{
    const double f0 = midiFrequency(midi);
    const std::size_t begin = static_cast<std::size_t>(beginS * kRate);
    const std::size_t frames = static_cast<std::size_t>(lengthS * kRate);
    const double attack = 0.01 * kRate, release = 0.05 * kRate;
    for (std::size_t i = 0; i < frames && begin + i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double envelope = std::exp(-1.5 * t);
        if (i < attack)
            envelope *= i / attack;
        if (frames - i < release)
            envelope *= (frames - i) / release;
        double s = 0;
        for (int k = 1; k <= 6; ++k)
            if (k * f0 < kRate / 2.0)
                s += std::sin(2 * kPi * k * f0 * t) / k;
        out[begin + i] += level * envelope * s;
    }
}

// A burst of noise, optionally low-passed and with a falling sine beneath
// (a bass drum), decaying with the given time constant.
class Noise
{
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

void addBurst(Signal& out, Noise& noise, double beginS, double decayS, double noiseLevel, double smoothing,
              double toneHz, double toneLevel)
{
    const std::size_t begin = static_cast<std::size_t>(beginS * kRate);
    const std::size_t frames = static_cast<std::size_t>(6 * decayS * kRate);
    double low = 0, phase = 0;
    for (std::size_t i = 0; i < frames && begin + i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::exp(-t / decayS);
        low += (noise.next() - low) * (1.0 - smoothing);
        // The tone falls to half its frequency over the burst.
        phase += 2 * kPi * toneHz * (0.5 + 0.5 * std::exp(-t / decayS)) / kRate;
        out[begin + i] += envelope * (noiseLevel * low + toneLevel * std::sin(phase));
    }
}

bool write(const std::string& path, const Signal& signal)
{
    double peak = 0;
    for (double s : signal)
        peak = std::max(peak, std::abs(s));
    const double gain = peak > 0 ? 0.7 * 32767.0 / peak : 0.0;
    std::vector<std::int16_t> samples(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(signal[i] * gain));
    TWaveFileWriter writer;
    if (!writer.Open(hfilename(path), kRate, 1, 16)
        || !writer.Write(samples.data(), static_cast<unsigned long>(samples.size() * sizeof(std::int16_t)))) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), writer.GetLastError() ? writer.GetLastError() : "write failed");
        return false;
    }
    writer.Close();
    if (writer.GetLastError()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), writer.GetLastError());
        return false;
    }
    return true;
}

Signal scale()
{
    const int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
    Signal s(static_cast<std::size_t>(4.4 * kRate), 0.0);
    for (int i = 0; i < 8; ++i)
        addTone(s, notes[i], 0.2 + i * 0.5, 0.45, 1.0);
    return s;
}

Signal chords()
{
    const std::vector<int> triads[] = {{48, 60, 64, 67}, {53, 60, 65, 69}, {55, 59, 65, 67}, {48, 60, 64, 67}};
    Signal s(static_cast<std::size_t>(4.4 * kRate), 0.0);
    for (int i = 0; i < 4; ++i)
        for (int note : triads[i])
            addTone(s, note, 0.2 + i * 1.0, 0.95, note < 56 ? 0.8 : 0.5);
    return s;
}

Signal drums()
{
    // 120 beats a minute, eighth notes: bass drum on 1 and 3 (and the "and"
    // of 3 in the second bar), snare on 2 and 4, hi-hat on every eighth.
    const double eighth = 0.25;
    Signal s(static_cast<std::size_t>((16 * eighth + 0.5) * kRate), 0.0);
    Noise noise;
    for (int step = 0; step < 16; ++step) {
        const double at = 0.1 + step * eighth;
        if (step % 8 == 0 || step % 8 == 4 || step == 13)
            addBurst(s, noise, at, 0.06, 0.3, 0.97, 110.0, 1.0);
        if (step % 8 == 2 || step % 8 == 6)
            addBurst(s, noise, at, 0.05, 0.8, 0.3, 190.0, 0.3);
        addBurst(s, noise, at, 0.012, 0.35, 0.0, 0.0, 0.0);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool ok = write(folder + "C major scale.wav", scale()) && write(folder + "Chord sequence.wav", chords())
                    && write(folder + "Drum loop.wav", drums());
    return ok ? 0 : 1;
}
