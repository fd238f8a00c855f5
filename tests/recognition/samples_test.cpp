// SPDX-License-Identifier: GPL-3.0-or-later
// The sample recordings shipped in the resource folder "Samples": all there,
// each a 44.1 kHz 16-bit WAV of a few seconds, and the scale comes back from
// the recognizer as the eight notes it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/systemfolders.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/generalrecognizer.h"
#include "tests/support/test_util.h"

namespace {

std::string samplesFolder() { return SystemFolders::getProgramResourceFolder().str() + "Samples/"; }

// Reads an unsigned 32-bit little-endian value at byte offset at, with the byte at at+3 ending up
// highest: the bytes 44 AC 00 00 give 0xAC44 = 44100.
std::uint32_t le32(const std::vector<char>& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

}  // namespace

TEST(SampleRecordings, AreThreeShortWavFiles)
{
    for (const char* name : {"C major scale.wav", "Chord sequence.wav", "Drum loop.wav"}) {
        const std::vector<char> bytes = ruvo::test::readFile(samplesFolder() + name);
        // More than 46 bytes keeps the header reads at offsets 22, 24 and 34 inside the buffer.
        ASSERT_GT(bytes.size(), 46u) << name;
        EXPECT_EQ(std::string(bytes.data(), 4), "RIFF") << name;
        // In a canonical RIFF/WAVE header, offset 24 holds the sample rate, offset 34 the bits per
        // sample and offset 22 the channel count.
        EXPECT_EQ(le32(bytes, 24), 44100u) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[34]), 16) << name << ": bits per sample";
        // The duration is the bytes after a 46-byte header divided by 44100 × 2 bytes × channels:
        // a mono file with 264600 data bytes lasts 3.0 s.
        const double seconds = double(bytes.size() - 46) / (44100 * 2 * bytes[22]);
        EXPECT_GE(seconds, 2.0) << name;
        EXPECT_LE(seconds, 10.0) << name;
        hwav wave(22050);
        EXPECT_EQ(wave.readWave(samplesFolder() + name), 0) << name << ": " << wave.loadErrorCause();
    }
}

TEST(SampleRecordings, TheScaleTranscribesToItsNotes)
{
    hwav wave(22050);
    ASSERT_EQ(wave.readWave(samplesFolder() + "C major scale.wav"), 0) << wave.loadErrorCause();
    wave.setSelection(0, -1);
    TNotes notes;
    TFeatures features;
    HSpectralMatrix display;
    halgdat params;
    TVeltrinRecognizer recognizer(wave, &display, notes, params, features);
    recognizer.processWaveToNotes();
    TNoteArray all;
    notes.getAllNotes(all);
    std::vector<std::pair<double, int>> found;  // begin in seconds, MIDI note
    for (TNote* n : all)
        found.push_back({n->GetBeginTime() / 22050.0, n->key + 24});
    std::sort(found.begin(), found.end());
    std::string described;
    for (const auto& [begin, key] : found)
        described += std::to_string(key) + "@" + std::to_string(begin) + " ";
    ASSERT_EQ(found.size(), 8u) << described;
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(found[i].second, scale[i]) << described;
        // The scale's notes are expected at 0.2 s and then every 0.5 s after it, within 30 ms: F4
        // (65), the fourth note, is due at 1.7 s.
        EXPECT_NEAR(found[i].first, 0.2 + 0.5 * i, 0.03) << described;
    }
}
