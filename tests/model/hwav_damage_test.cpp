// SPDX-License-Identifier: GPL-3.0-or-later
// Damage inside compressed files, as the cached samples meet it: what the
// reader says of each file against where the reference decoders find its
// damage.
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "tests/model/hwav_reading.h"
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
// have (flac, oggenc, lame, with `lameOptions`); its bytes.
std::string encoded(const std::string& dir, const std::string& kind, double seconds,
                    const std::string& lameOptions = "")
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
        command = "lame --quiet " + lameOptions + " '" + wav + "' '" + path + "'";
    return std::system((command + " 2>/dev/null").c_str()) == 0 ? ruvo::test::readText(path) : std::string();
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
        const std::vector<double> places = ruvo::test::placesIn(note.lines);
        ASSERT_EQ(places.size(), 1u) << note.lines;
        EXPECT_NEAR(places[0], place, 1.0) << note.lines;
        EXPECT_NEAR(wave.length / 22050.0, static_cast<double>(theirs.size()) / channels / rate, 1.0);
    }
    for (const char* kind : {"flac", "oga", "ogg", "mp3"}) {
        SCOPED_TRACE(kind);
        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, dir + "intact." + kind));
        EXPECT_TRUE(wave.reader->damage.empty());
        EXPECT_TRUE(audioNote(*wave.reader).empty()) << audioNote(*wave.reader).text();
    }
}

// An MP3 with several damaged stretches: the cached samples' note gives
// each the audio its own bytes lost. 60 s at 128 kbit/s with its Info
// frame, 2 KB zeroed at a fifth of its bytes, 8 KB removed at half, 4 KB
// zeroed at four fifths: three lines, each the audio the bytes held, within
// a frame (a 128 kbit/s frame holds 0.026 s), and the cached samples as
// long as the audio left. A 5 s MP3 of a variable rate whose header frame
// (Xing, or VBRI in its place) counts 2^32-1 frames, 4 KB zeroed in its
// middle: the count is more than the file's bytes could hold, and what the
// stretch lost is not known.
TEST(HwavDamage, AnMp3SaysWhatEachStretchLostOnlyAsFarAsItsBytesHold)
{
    const std::string dir = ruvo::test::scratchDir("hwav-mp3-stretches");
    const std::string cbr = encoded(dir, "mp3", 60);
    const std::string vbr = encoded(ruvo::test::scratchDir("hwav-mp3-stretches-vbr"), "mp3", 5, "-V 2");
    ASSERT_GT(cbr.size(), 900000u);
    ASSERT_EQ(cbr.compare(36, 4, "Info"), 0);
    ASSERT_EQ(vbr.compare(36, 4, "Xing"), 0);
    const auto zeroed = [](std::string bytes, std::size_t at, std::size_t count) {
        return bytes.replace(at, count, std::string(count, '\0'));
    };
    std::string three = zeroed(zeroed(cbr, cbr.size() / 5, 2048), cbr.size() * 4 / 5, 4096);
    three.erase(cbr.size() / 2, 8192);
    const double kbit = 128000.0 / 8;  // bytes a second
    const std::vector<double> lost = {2048 / kbit, 8192 / kbit, 4096 / kbit};
    std::string xing = vbr;
    xing.replace(36 + 8, 4, std::string(4, '\xFF'));
    xing = zeroed(xing, xing.size() / 2, 4096);
    // VBRI: version 1, delay, quality, bytes, frames.
    std::string vbri = vbr;
    const std::string size = {char(vbr.size() >> 24), char(vbr.size() >> 16), char(vbr.size() >> 8), char(vbr.size())};
    vbri.replace(36, 18, std::string("VBRI\0\x01\x02\x40\0\x4B", 10) + size + std::string(4, '\xFF'));
    vbri = zeroed(vbri, vbri.size() / 2, 4096);

    {
        SCOPED_TRACE("three stretches");
        ruvo::test::writeFile(dir + "three.mp3", three);
        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, dir + "three.mp3"));
        const TAudioNote note = audioNote(*wave.reader);
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        const QStringList lines = QString::fromStdString(note.lines).split('\n');
        ASSERT_EQ(lines.size(), 3) << note.lines;
        const std::vector<double> places = ruvo::test::placesIn(note.lines);
        // A fifth, half and four fifths of the audio, less what the
        // stretches before lost.
        const std::vector<double> near = {12, 30 - lost[0], 48 - lost[0] - lost[1]};
        double all = 0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(places[static_cast<std::size_t>(i)], near[static_cast<std::size_t>(i)], 0.1) << note.lines;
            // "at X s: a damaged stretch; Y s of audio lost: the audio after it follows on that much early"
            ASSERT_TRUE(lines[i].endsWith(" s of audio lost: the audio after it follows on that much early"))
                << note.lines;
            const int semicolon = lines[i].indexOf("; ");
            const double said = QLocale().toDouble(lines[i].mid(semicolon + 2, lines[i].indexOf(" s of audio") - semicolon - 2));
            EXPECT_NEAR(said, lost[static_cast<std::size_t>(i)], 0.03) << note.lines;
            all += said;
        }
        EXPECT_NEAR(wave.length / 22050.0, 60 - all, 0.03);
    }
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"xing", xing}, {"vbri", vbri}}) {
        SCOPED_TRACE(name);
        const std::string path = dir + name + ".mp3";
        ruvo::test::writeFile(path, bytes);
        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, path));
        const TAudioNote note = audioNote(*wave.reader);
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        ASSERT_EQ(QString::fromStdString(note.lines).split('\n').size(), 1) << note.lines;
        EXPECT_TRUE(QString::fromStdString(note.lines).endsWith("a damaged stretch; audio lost, how much is not known: "
                                                                "the audio after it follows on early"))
            << note.lines;
        EXPECT_NEAR(ruvo::test::placesIn(note.lines).at(0), 2.5, 0.5) << note.lines;
    }
}

// MP3 frames carry no numbers: the cached samples' note gives the audio a
// damaged stretch lost only where the file measures it (the encoder's frame
// count), and says it is not known where a download cut short has another
// file joined after it; a damaged start is said at 0 s with the audio after
// it in its place.
TEST(HwavDamage, AnMp3SaysTheAudioLostOnlyAsFarAsItIsKnown)
{
    const std::string dir = ruvo::test::scratchDir("hwav-mp3-loss");
    const std::string intact = encoded(dir, "mp3", 30);
    const std::string other = encoded(ruvo::test::scratchDir("hwav-mp3-other"), "mp3", 10);
    ASSERT_FALSE(intact.empty());
    ASSERT_FALSE(other.empty());
    const std::size_t half = intact.size() / 2;
    std::string zeroedStart = intact;
    std::fill(zeroedStart.begin(), zeroedStart.begin() + 4096, '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* said;       // what the one line says after the place
        double lostSeconds;     // -1: not given
        double lengthSeconds;   // of the cached samples, within a frame
    };
    const Case cases[] = {
        {"cut-and-joined", intact.substr(0, half) + other, "audio lost, how much is not known", -1, -1},
        {"8k-removed", intact.substr(0, half) + intact.substr(half + 8192), "of audio lost: the audio after it follows on",
         8192.0 * 8 / 128000, 30 - 8192.0 * 8 / 128000},
        {"start-zeroed", zeroedStart, "of silence in its place", -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".mp3";
        ruvo::test::writeFile(path, c.bytes);
        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, path));
        const TAudioNote note = audioNote(*wave.reader);
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        const QStringList lines = QString::fromStdString(note.lines).split('\n');
        ASSERT_EQ(lines.size(), 1) << note.lines;
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.said))) << note.lines;
        if (std::string(c.name) == "start-zeroed") {
            EXPECT_TRUE(lines[0].startsWith("at 0.00 s:")) << note.lines;
        }
        if (c.lostSeconds > 0) {
            // "at X s: a damaged stretch; Y s of audio lost: ..."
            const int semicolon = lines[0].indexOf("; ");
            const double lost = QLocale().toDouble(lines[0].mid(semicolon + 2, lines[0].indexOf(" s of audio") - semicolon - 2));
            EXPECT_NEAR(lost, c.lostSeconds, 0.03) << note.lines;
        }
        if (c.lengthSeconds > 0) {
            EXPECT_NEAR(wave.length / 22050.0, c.lengthSeconds, 0.03);
        }
    }
}
