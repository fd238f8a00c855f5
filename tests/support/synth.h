// SPDX-License-Identifier: GPL-3.0-or-later
// Synthetic test signals: seeded, reproducible audio built from known notes,
// so recognition can be measured against what went in.
//
// Signals are float sample buffers at a given rate with full scale = 1.0;
// toPcm16 turns them into 16-bit values (rounded, clipped). Times are in
// seconds, frequencies in Hz, pitches as MIDI note numbers (69 = A4 = 440 Hz).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvo::test::synth {

constexpr int kRate = 22050;

// Equal temperament from A4 = 440 Hz, shifted by `cents`.
double midiFrequency(double midi, double cents = 0.0);

// Relative partial amplitudes 1, 0.6, 0.45, 0.35, 0.28, ... (count entries):
// a plain harmonic instrument-like spectrum.
std::vector<double> harmonicPartials(int count);

// One note: a sum of harmonics k * frequency with the given amplitudes, a
// short linear attack and release (so the edges do not click), and an
// optional exponential decay of the whole note.
struct TTone
{
    double frequency = 440.0;  // Hz, of the first partial
    double begin = 0.0;        // seconds
    double duration = 1.0;     // seconds, attack and release included
    double amplitude = 0.3;    // peak amplitude of the first partial (1.0 = full scale)
    std::vector<double> partials{1.0};
    double decayPerSecond = 0.0;  // amplitude factor exp(-decay * t)
    double attack = 0.005;        // seconds
    double release = 0.01;        // seconds
    double phase = 0.0;           // radians, of every partial at the note's start
};

class TSignal
{
public:
    // `seconds` of silence.
    explicit TSignal(double seconds, int rate = kRate);

    int rate() const { return mRate; }
    double seconds() const { return static_cast<double>(mSamples.size()) / mRate; }
    std::vector<double>& samples() { return mSamples; }
    const std::vector<double>& samples() const { return mSamples; }

    // All of these add to what is there; parts beyond the end are dropped.
    TSignal& sine(double frequency, double begin, double duration, double amplitude, double phase = 0.0);
    TSignal& tone(const TTone& tone);
    // A harmonic note (harmonicPartials(partialCount)) of a MIDI pitch.
    TSignal& note(double midi, double begin, double duration, double amplitude = 0.3, int partialCount = 8,
                  double cents = 0.0);
    // Several harmonic notes starting together.
    TSignal& chord(const std::vector<double>& midis, double begin, double duration, double amplitude = 0.2,
                   int partialCount = 8);
    // Uniform white noise in [-amplitude, amplitude], from a seeded generator.
    TSignal& noise(double begin, double duration, double amplitude, std::uint32_t seed);
    // Multiplies everything by `factor`.
    TSignal& scale(double factor);

    // Rounded to the nearest integer and clipped to -32768..32767.
    std::vector<std::int16_t> toPcm16() const;
    std::vector<int> toInts() const;

private:
    std::vector<double> mSamples;
    int mRate;
};

// `frames` stereo frames (interleaved 16-bit) of a 440 Hz tone at 8000 with
// seeded noise of +-2048 in both channels: audio that FLAC and MP3 pack into
// many frames of real size, so that a file cut at a fraction of its bytes
// is cut at about that fraction of its audio.
std::vector<std::int16_t> noisyToneStereo(int rate, int frames);

// Writes a 16-bit PCM WAV file (interleaved frames for several channels).
// Throws std::runtime_error when the file cannot be written.
void writeWav16(const std::string& path, const std::vector<std::int16_t>& interleaved, int rate,
                int channels = 1);
void writeWav16(const std::string& path, const TSignal& signal);

}  // namespace ruvo::test::synth
