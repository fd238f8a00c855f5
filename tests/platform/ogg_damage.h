// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg files with pages cut out of them, as the tests of the Ogg readers and
// of the cached samples make them: the pages' bytes gone, the page numbers
// and granule positions after them as a damaged or patched file has them.
#pragma once

#include "tests/platform/audio_fixture.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruvo::test {

// The granule position of an Ogg page.
inline std::int64_t oggGranule(const std::string& page)
{
    std::uint64_t g = 0;
    for (int i = 7; i >= 0; --i)
        g = (g << 8) | static_cast<unsigned char>(page[6 + static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(g);
}

// The file of `bytes` with `count` pages cut out from its middle page on,
// the granule positions of the pages after them claiming `claimed` frames
// more (their checksums made right).
inline std::string oggPagesCutOut(const std::string& bytes, std::size_t count, std::int64_t claimed = 0)
{
    const std::vector<std::string> pages = oggPages(bytes);
    const std::size_t middle = pages.size() / 2;
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i >= middle && i < middle + count)
            continue;
        std::string page = pages[i];
        if (i >= middle && claimed != 0) {
            const std::int64_t granule = oggGranule(page) + claimed;
            for (std::size_t b = 0; b < 8; ++b)
                page[6 + b] = static_cast<char>((granule >> (8 * b)) & 0xFF);
            page = sealedOggPage(page);
        }
        out += page;
    }
    return out;
}

// FLAC in Ogg (`flac --ogg`) of 30 s of a noisy tone at 44.1 kHz with one
// page lost near its end (the first whose audio reaches 25 s), the frames
// after it numbered 37 s on: the pages of a 70 s encoding (or one of
// `longSeconds`) of the same tone from there, in the 30 s file's stream,
// numbered on from the page lost. Written to DIR/renumbered.oga;
// DIR/long.oga is the longer encoding.
struct RenumberedOggFlac
{
    std::string bytes;
    std::int64_t before = 0;  // the frames of the pages before the one lost
    std::int64_t after = 0;   // the frames of the pages after it
};

inline RenumberedOggFlac renumberedOggFlac(const std::string& dir, int longSeconds = 70)
{
    constexpr int kRate = 44100;
    synth::writeWav16(dir + "short.wav", synth::noisyToneStereo(kRate, 30 * kRate), kRate, 2);
    synth::writeWav16(dir + "long.wav", synth::noisyToneStereo(kRate, longSeconds * kRate), kRate, 2);
    const std::vector<std::string> shortPages = oggPages(encodeFlac(dir + "short.wav", dir + "short.oga", "--ogg"));
    const std::vector<std::string> longPages = oggPages(encodeFlac(dir + "long.wav", dir + "long.oga", "--ogg"));
    RenumberedOggFlac made;
    if (shortPages.empty() || longPages.empty())
        return made;
    std::size_t lost = 0;
    while (lost + 1 < shortPages.size() && oggGranule(shortPages[lost]) < 25 * kRate)
        ++lost;
    for (std::size_t i = 0; i < lost; ++i)
        made.bytes += shortPages[i];
    std::size_t from = 0;
    while (from + 1 < longPages.size() && oggGranule(longPages[from]) <= oggGranule(shortPages[lost]) + 37 * kRate)
        ++from;
    auto number = static_cast<std::uint32_t>(lost + 1);
    for (std::size_t i = from; i < longPages.size(); ++i, ++number) {
        std::string page = longPages[i];
        page.replace(14, 4, shortPages[0].substr(14, 4));
        for (std::size_t b = 0; b < 4; ++b)
            page[18 + b] = static_cast<char>((number >> (8 * b)) & 0xFF);
        made.bytes += sealedOggPage(page);
    }
    made.before = oggGranule(shortPages[lost - 1]);
    made.after = oggGranule(longPages.back()) - oggGranule(longPages[from - 1]);
    writeFile(dir + "renumbered.oga", made.bytes);
    return made;
}

}  // namespace ruvo::test
