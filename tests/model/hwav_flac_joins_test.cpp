// SPDX-License-Identifier: GPL-3.0-or-later
// FLACs joined, or damaged so that a frame's header or another stream's
// frames lie among other bytes, as the cached samples meet them: what the
// note on each file says against what the flac program reads of it.
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "platform/flacdecoder.h"
#include "tests/model/hwav_reading.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;

// The bytes of `seconds` of chords, a triad every half second, the same in
// both channels, made a FLAC by the flac program with `options`.
std::string flacOf(const std::string& dir, const std::string& name, double seconds, const std::string& options = "")
{
    ruvo::test::synth::TSignal chords(seconds, kRate);
    for (int k = 0; k * 0.5 < seconds; ++k)
        chords.chord({60.0 + k % 5, 64.0 + k % 7, 67.0 + k % 3}, k * 0.5, 0.5);
    std::vector<std::int16_t> stereo;
    for (const std::int16_t v : chords.toPcm16())
        stereo.insert(stereo.end(), 2, v);
    const std::string wav = dir + name + ".wav";
    ruvo::test::synth::writeWav16(wav, stereo, kRate, 2);
    return ruvo::test::encodeFlac(wav, dir + name + ".flac", options);
}

std::uint8_t crc8(const std::string& bytes)
{
    std::uint8_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The blocks of a second at 22050 Hz that `wave` makes, front to back, then
// each again in a shuffled order by a second reader of the file: equal
// when every sample reads the same however it is reached.
std::vector<std::vector<int>> blocksOf(const std::string& path, bool& sameShuffled)
{
    std::vector<std::vector<int>> blocks;
    hwav wave(22050);
    if (!ruvo::test::readCachedWhole(wave, path))
        return blocks;
    for (int at = 0; at < wave.length; at += 22050) {
        blocks.emplace_back();
        wave.makeBlock(blocks.back(), at, 22050);
    }
    std::vector<int> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(37));
    hwav again(22050);
    sameShuffled = again.readWave(hfilename(path)) == 0 && again.length == wave.length;
    std::vector<int> block;
    for (const int i : order) {
        again.makeBlock(block, i * 22050, 22050);
        sameShuffled = sameShuffled && block == blocks[static_cast<std::size_t>(i)];
    }
    return blocks;
}

// The one place in a note's lines ("at 12.34 s: ..."), in seconds; -1 when
// there is not one line.
double onePlaceIn(const std::string& lines)
{
    const QStringList all = QString::fromStdString(lines).split('\n', Qt::SkipEmptyParts);
    if (all.size() != 1 || !all[0].startsWith("at "))
        return -1;
    return QLocale().toDouble(all[0].mid(3, all[0].indexOf(" s:") - 3));
}

}  // namespace

// Read through the cached samples front to back: two FLACs joined with the
// first one's ID3v1 tag between them say nothing and are as long as both;
// 1,000 bytes of junk at a third of 30 s holding the header of a frame of
// 65,535 samples of 8 or 2 channels numbered 1000 (CRC-8 right) are one
// damaged stretch,
// said where the flac program's audio first differs from the intact file's,
// and the file is as long as the flac program reads it; 2 s of frames in
// blocks of 1,152 after a file whose last 512 bytes are zeroed are read
// after the damage, which is said where the flac program's audio of the
// file first differs, not as where the audio ends.
TEST(HwavDamage, FlacJoinsAndHeadersInJunkAreSaidAsTheyAre)
{
    const std::string dir = ruvo::test::scratchDir("hwav-flac-joins");
    const std::string a = flacOf(dir, "a", 30), b = flacOf(dir, "b", 20), c = flacOf(dir, "c", 2, "-b 1152");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const auto junkWith = [](unsigned channelCode) {
        std::string header = {'\xFF', '\xF8', '\x79', static_cast<char>(channelCode << 4 | 0x08),
                              '\xCF', '\xA8', '\xFF', '\xFE'};
        header += static_cast<char>(crc8(header));
        return ruvo::test::damagedBytes(std::string(1000, '\0'), 0, 1000, true, 91).replace(400, header.size() + 1,
                                                                                           header + '\x02');
    };
    const std::size_t third = a.size() / 3;
    struct Case { const char* name; std::string bytes; double seconds; bool said; };
    const Case cases[] = {
        {"joined-id3v1", a + "TAG" + std::string(125, ' ') + b, 50, false},
        {"junk-8-channels", a.substr(0, third) + junkWith(7) + a.substr(third), 30, true},
        {"junk-2-channels", a.substr(0, third) + junkWith(1) + a.substr(third), 30, true},
        {"blocks-of-1152", a.substr(0, a.size() - 512) + std::string(512, '\0') + c.substr(ruvo::test::flacFirstFrame(c)), -1, true}};
    const std::vector<short> theirsIntact = ruvo::test::referenceDecoding(dir + "a.flac");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + k.name + ".flac";
        ruvo::test::writeFile(path, k.bytes);
        int rate = 0, channels = 0;
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path, &rate, &channels);
        ASSERT_FALSE(theirs.empty());
        // All its WAV holds (its header has the first stream's length).
        const std::string wav = ruvo::test::readText(path + ".reference.wav");
        const double theirSeconds = static_cast<double>(wav.size() - wav.find("data") - 8) / 2 / channels / rate;

        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, path));
        const TAudioNote note = audioNote(*wave.reader);
        if (!k.said) {
            EXPECT_TRUE(note.empty()) << note.text();
            EXPECT_NEAR(wave.length / 22050.0, theirSeconds, 0.01);
            EXPECT_NEAR(wave.length / 22050.0, k.seconds, 0.01);
            continue;
        }
        EXPECT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        if (note.kind != TAudioNote::Kind::Damaged)
            continue;
        const double place = ruvo::test::firstDifference(theirs, theirsIntact, channels, rate);
        EXPECT_NEAR(onePlaceIn(note.lines), place, 0.1) << note.lines;
        if (k.seconds > 0)
            EXPECT_NEAR(wave.length / 22050.0, theirSeconds, 0.01);
        else
            EXPECT_NEAR(wave.length / 22050.0, onePlaceIn(note.lines) + 2, 0.1) << "the 2 s after the damage";
    }
}

// The fuzzer's FLACs of frames (of 192 and of 4,096 samples, mono) each
// followed by the header of a frame of 65,535 samples carrying the next
// number, numbered by a false header's block (the metadata blocks say they
// end inside the first frame): the frames after the first only seem to
// follow one another. Read through the cached samples front to back and
// in blocks in a shuffled order, they decode fewer frames than twice those
// their bytes could hold, not what their numbers' hours would take, and
// read no longer than the flac program reads them (its silence for the
// frames their numbers skip included).
TEST(HwavDamage, FramesThatOnlySeemToFollowAfterDamageCostWhatTheirBytesHold)
{
    for (const char* name : {"flac-192-sample-frames-each-before-a-false-65535-header.flac",
                             "flac-4096-sample-frames-each-before-a-false-65535-header.flac"}) {
        SCOPED_TRACE(name);
        const std::string path = ruvo::test::dataPath(std::string("fuzz-regressions/audio/") + name);
        const std::int64_t bytes = static_cast<std::int64_t>(ruvo::test::readText(path).size());
        const std::int64_t before = pal::flacFramesDecoded();
        bool same = false;
        const std::vector<std::vector<int>> blocks = blocksOf(path, same);
        EXPECT_TRUE(same) << "blocks read in a shuffled order are those read front to back";
        EXPECT_LT(pal::flacFramesDecoded() - before, 2 * bytes / 10) << "frames decoded";
        // The flac program's samples, raw: its WAV header has the rate of
        // the STREAMINFO block (1 Hz in one of them).
        const std::string raw = ruvo::test::scratchDir("hwav-flac-seem-to-follow") + "theirs.raw";
        ASSERT_EQ(std::system(("flac -d -F -s -f --force-raw-format --endian=little --sign=signed -o '" + raw + "' '"
                               + path + "' >/dev/null 2>&1; test -s '" + raw + "'")
                                  .c_str()),
                  0);
        const double theirSeconds = static_cast<double>(ruvo::test::readText(raw).size()) / 2 / 22050;
        EXPECT_LE(static_cast<double>(blocks.size()), theirSeconds + 1);
    }
}
