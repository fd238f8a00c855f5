// SPDX-License-Identifier: GPL-3.0-or-later
// Audio files damaged as disks and downloads damage them, and what the
// reference decoders (the flac program with -d -F, oggdec, mpg123) make of
// them, for tests that check what the program says of damage against where
// those decoders find it.
#pragma once

#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/synth.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ruvo::test {

// `bytes` with `count` bytes from `at` on set to zero, or (with `noise`)
// overwritten with seeded random bytes.
inline std::string damagedBytes(std::string bytes, std::size_t at, std::size_t count, bool noise = false,
                                std::uint32_t seed = 1)
{
    std::mt19937 random(seed);
    for (std::size_t i = at; i < std::min(bytes.size(), at + count); ++i)
        bytes[i] = noise ? static_cast<char>(random() & 0xFF) : '\0';
    return bytes;
}

// Where the headers of a file of `kind` end in `bytes`: a FLAC's ("flac")
// metadata blocks, an Ogg stream's ("oga", "ogg") pages before the first
// that has a granule position, an MP3's ("mp3", MPEG-1 layer III as lame
// writes it) first frame, its Info frame.
inline std::size_t headersEnd(const std::string& bytes, const std::string& kind)
{
    const auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u; };
    if (kind == "mp3") {
        static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
        static const int rates[] = {44100, 48000, 32000, 44100};
        return static_cast<std::size_t>(144 * 1000 * kbps[byte(2) >> 4] / rates[(byte(2) >> 2) & 3]
                                        + ((byte(2) >> 1) & 1));
    }
    const bool ogg = kind != "flac";
    std::size_t at = ogg ? 0 : 4;
    for (;;) {
        if (at >= bytes.size())
            return bytes.size();
        if (!ogg) {
            const std::size_t next = at + 4 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
            if (byte(at) & 0x80)
                return next;
            at = next;
            continue;
        }
        bool granule = false;
        for (std::size_t i = 6; i < 14; ++i)
            granule = granule || byte(at + i) != 0;
        if (granule)
            return at;
        std::size_t size = 27 + byte(at + 26);
        for (std::size_t i = 0; i < byte(at + 26); ++i)
            size += byte(at + 27 + i);
        at += size;
    }
}

// A melody over soft noise at 44.1 kHz, stereo (the second channel the
// first a little later, at half): every stretch of it unlike the next, so
// that where a stretch of audio comes from shows.
inline std::vector<short> melodyInNoise(double seconds, std::uint32_t seed)
{
    constexpr int kRate = 44100;
    synth::TSignal piece(seconds, kRate);
    std::uint32_t pick = seed;
    for (double t = 0; t < seconds; t += 0.25) {
        pick = pick * 1103515245u + 12345u;
        piece.note(48 + static_cast<double>((pick >> 16) % 32), t, 0.5, 0.15, 4);
    }
    piece.noise(0, seconds, 0.01, seed);
    const std::vector<std::int16_t> mono = piece.toPcm16();
    std::vector<short> stereo;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        stereo.push_back(mono[i]);
        stereo.push_back(static_cast<short>(mono[(i + mono.size() - 300) % mono.size()] / 2));
    }
    return stereo;
}

// A stereo file as a reader reads it whole: its interleaved 16-bit samples,
// and the damage said once the read reached the end.
struct WholeReading
{
    std::int64_t length = -1;
    std::vector<short> samples;
    std::vector<pal::AudioDamage> damage;
    bool failed = false;  // a read gave a failing status
};

// What reads of `file` from where it is to the end deliver (stereo).
inline std::vector<short> readToTheEnd(pal::AudioFile& file, bool* failed = nullptr)
{
    std::vector<short> all, block(4096 * 2);
    for (;;) {
        std::uint32_t frames = 4096;
        const int status = file.read(block.data(), frames);
        all.insert(all.end(), block.begin(), block.begin() + frames * 2);
        if (failed)
            *failed = *failed || status != pal::status::kOk;
        if (frames == 0 || status != pal::status::kOk)
            return all;
    }
}

inline WholeReading readWholeFile(const std::string& path)
{
    WholeReading w;
    pal::AudioFile file;
    if (file.open(path) != pal::status::kOk)
        return w;
    file.lengthFrames(w.length);
    w.samples = readToTheEnd(file, &w.failed);
    w.damage = file.damage();
    return w;
}

// What the reference decoder for `path`'s kind (by its name's end: ".flac"
// and ".oga" the flac program, which keeps damaged frames as silence;
// ".ogg" oggdec; ".mp3" mpg123, searching on however far the next frame
// is) decodes it to, as interleaved 16-bit samples; empty when it fails.
// Its WAV file is written beside `path`.
inline std::vector<short> referenceDecoding(const std::string& path, int* rate = nullptr, int* channels = nullptr)
{
    const auto endsWith = [&](const char* end) {
        const std::string e(end);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    const std::string wav = path + ".reference.wav";
    std::string command;
    if (endsWith(".flac") || endsWith(".oga"))
        command = "flac -d -F -s -f -o '" + wav + "' '" + path + "'";
    else if (endsWith(".ogg"))
        command = "oggdec -Q -o '" + wav + "' '" + path + "'";
    else if (!endsWith(".mp3"))
        return {};
    if (endsWith(".mp3")) {
        // Raw, in two channels: the WAV file mpg123 writes gives only the
        // rate right when it finds another stream after damage.
        const std::string raw = path + ".reference.raw";
        const std::string decode = "mpg123 -q --resync-limit -1 ";
        (void)std::system((decode + "-w '" + wav + "' '" + path + "' >/dev/null 2>&1").c_str());
        (void)std::system((decode + "--stereo -e s16 -s '" + path + "' 2>/dev/null > '" + raw + "'").c_str());
        readSndfile(wav, rate);
        if (channels)
            *channels = 2;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<short> samples(bytes.size() / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // The flac program ends with an error for a damaged file, after writing
    // all of it.
    (void)std::system((command + " >/dev/null 2>&1").c_str());
    return readSndfile(wav, rate, channels);
}

// The first frame (of `channels` samples) at which `a` and `b` differ, in
// seconds at `rate`; the shorter one's length where one is the other's
// start.
inline double firstDifference(const std::vector<short>& a, const std::vector<short>& b, int channels, int rate)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
}

}  // namespace ruvo::test
