// SPDX-License-Identifier: GPL-3.0-or-later
// Damage inside compressed files, as the cached samples meet it: what the
// reader says of each file against where the reference decoders find its
// damage.
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

// A file of `kind` ("flac", "oga" for FLAC in Ogg, "ogg", "mp3") holding
// `seconds` of a noisy stereo tone, made by the encoders the users
// have (flac, oggenc, lame); its bytes.
std::string encoded(const std::string& dir, const std::string& kind, double seconds)
{
    const std::string wav = dir + "source-" + kind + ".wav";
    ruvo::test::synth::writeWav16(wav, ruvo::test::synth::noisyToneStereo(kRate, static_cast<int>(seconds * kRate)),
                                  kRate, 2);
    const std::string path = dir + "intact." + kind;
    std::string command;
    if (kind == "flac" || kind == "oga")
        return ruvo::test::encodeFlac(wav, path, kind == "oga" ? "--ogg" : "");
    if (kind == "ogg")
        command = "oggenc -Q -o '" + path + "' '" + wav + "'";
    else
        command = "lame --quiet '" + wav + "' '" + path + "'";
    return std::system((command + " 2>/dev/null").c_str()) == 0 ? ruvo::test::readText(path) : std::string();
}

// The places in a note's lines ("at 12.34 s: ..."), in seconds.
std::vector<double> placesIn(const std::string& lines)
{
    std::vector<double> places;
    for (const QString& line : QString::fromStdString(lines).split('\n'))
        if (line.startsWith("at "))
            places.push_back(QLocale().toDouble(line.mid(3, line.indexOf(" s:") - 3)));
    return places;
}

}  // namespace

// Files damaged in the middle as disks and downloads damage them, read
// through the cached samples front to back and then in blocks in a shuffled
// order: each damaged stretch is said once, within a second of where the
// reference decoder's audio first differs from its audio of the intact
// file, and the audio is as long as the reference decoder's, within a
// second. The audio of a file cut short ends where the reference's audio
// first differs. The intact files say nothing.
TEST(HwavDamage, EachStretchIsSaidOnceWhereTheReferenceDecoderFindsIt)
{
    const std::string dir = ruvo::test::scratchDir("hwav-damage");
    struct Case
    {
        const char* name;
        const char* kind;
        double seconds;
        double where;    // a fraction of the bytes
        std::size_t bytes;
        bool noise;
        bool cut;        // the bytes from there on are lost
    };
    const Case cases[] = {
        {"flac-sector-zeroed", "flac", 20, 0.5, 512, false, false},
        {"flac-32k-zeroed", "flac", 20, 0.5, 32768, false, false},
        {"flac-3000-overwritten", "flac", 10, 0.25, 3000, true, false},
        {"oga-4k-zeroed", "oga", 20, 0.5, 4096, false, false},
        {"oga-cut-at-half", "oga", 20, 0.5, 0, false, true},
        {"ogg-4k-zeroed", "ogg", 30, 0.5, 4096, false, false},
        {"mp3-30k-zeroed", "mp3", 30, 0.5, 30720, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string intact = encoded(dir, c.kind, c.seconds);
        ASSERT_FALSE(intact.empty());
        const std::size_t at = static_cast<std::size_t>(static_cast<double>(intact.size()) * c.where);
        const std::string path = dir + c.name + "." + c.kind;
        ruvo::test::writeFile(path, c.cut ? intact.substr(0, at) : ruvo::test::damagedBytes(intact, at, c.bytes, c.noise));
        int rate = 0, channels = 0;
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path, &rate, &channels);
        const std::vector<short> theirsIntact = ruvo::test::referenceDecoding(dir + "intact." + c.kind);
        ASSERT_FALSE(theirs.empty());
        const double place = ruvo::test::firstDifference(theirs, theirsIntact, channels, rate);

        hwav wave(22050);
        ASSERT_EQ(wave.readWave(hfilename(path)), 0);
        std::vector<int> block;
        std::vector<int> order(static_cast<std::size_t>((wave.length + 22049) / 22050));
        for (std::size_t i = 0; i < order.size(); ++i)
            wave.makeBlock(block, static_cast<int>(i) * 22050, 22050);
        const std::vector<pal::AudioDamage> frontToBack = wave.reader->damage;
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(86));
        for (const int i : order)
            wave.makeBlock(block, i * 22050, 22050);
        ASSERT_EQ(wave.reader->damage.size(), frontToBack.size()) << "a stretch read again is said once";

        const TAudioNote note = audioNote(*wave.reader);
        if (c.cut) {
            ASSERT_EQ(note.kind, TAudioNote::Kind::EndsEarly) << note.text();
            EXPECT_NEAR(note.endSeconds, place, 1.0);
            EXPECT_NEAR(wave.length / 22050.0, place, 1.0);
            continue;
        }
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        const std::vector<double> places = placesIn(note.lines);
        ASSERT_EQ(places.size(), 1u) << note.lines;
        EXPECT_NEAR(places[0], place, 1.0) << note.lines;
        EXPECT_NEAR(wave.length / 22050.0, static_cast<double>(theirs.size()) / channels / rate, 1.0);
    }
    for (const char* kind : {"flac", "oga", "ogg", "mp3"}) {
        SCOPED_TRACE(kind);
        hwav wave(22050);
        ASSERT_EQ(wave.readWave(hfilename(dir + "intact." + kind)), 0);
        std::vector<int> block;
        for (int at = 0; at < wave.length; at += 22050)
            wave.makeBlock(block, at, 22050);
        EXPECT_TRUE(wave.reader->damage.empty());
        EXPECT_TRUE(audioNote(*wave.reader).empty()) << audioNote(*wave.reader).text();
    }
}
