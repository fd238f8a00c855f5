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
#include <cmath>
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

// Where the frames of `flac` (made by the flac program, in blocks of one
// size) start: each header (sync code, CRC-8 right) carrying the frame
// number that follows the one before.
std::vector<std::size_t> frameStarts(const std::string& flac)
{
    const auto byte = [&](std::size_t at) { return at < flac.size() ? static_cast<unsigned char>(flac[at]) : 0u; };
    std::vector<std::size_t> starts;
    for (std::size_t at = ruvo::test::flacFirstFrame(flac); at + 16 < flac.size(); ++at) {
        if (byte(at) != 0xFF || byte(at + 1) != 0xF8)
            continue;
        const unsigned first = byte(at + 4), blockCode = byte(at + 2) >> 4, rateCode = byte(at + 2) & 0x0F;
        unsigned extra = 0;
        while (extra < 7 && (first & (0x80u >> extra)))
            ++extra;
        unsigned number = extra == 0 ? first : first & (0x7Fu >> extra);
        for (unsigned i = 1; i < extra; ++i)
            number = number << 6 | (byte(at + 4 + i) & 0x3F);
        std::size_t length = 4 + std::max(extra, 1u);
        length += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
        length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
        if (extra != 1 && number == starts.size() && crc8(flac.substr(at, length)) == byte(at + length))
            starts.push_back(at);
    }
    return starts;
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

// Another stream's frames put in among a FLAC's frames (60 s, in blocks of
// 4,096) at a frame boundary after 300 bytes of junk: 2 s of frames in blocks
// of 1,152 or 4,096, numbered from 0, at one, two or three places (at the
// start, the middle and the end of the file's audio), with junk after them
// too, or over a second of the file's frames, and 0.2 s of them (which the
// file's frame headers reach over, one to the next, so that the file seemed
// to follow its length claim) at one and two places. Read through the cached
// samples front to back and by a second reader in a shuffled order, the
// file is the intact file, as long, sample for sample but for the silence
// in the place of the frames lost; each place is said once, where the
// frames were put in (the first where the flac program's audio of the file
// first differs from its audio of the intact file), with nothing lost or
// the silence of the frames lost: the audio after it keeps its place. Frames
// put in after the file's last frame are read after it, the audio lost not
// known.
TEST(HwavDamage, AnotherStreamsFramesPutInAmongAFlacsFramesArePassedOver)
{
    const std::string dir = ruvo::test::scratchDir("hwav-flac-put-in");
    const std::string a = flacOf(dir, "a", 60), c = flacOf(dir, "c", 2, "-b 1152"), d = flacOf(dir, "d", 2),
                      e = flacOf(dir, "e", 0.2, "-b 1152");
    ASSERT_FALSE(a.empty() || c.empty() || d.empty() || e.empty());
    const std::vector<std::size_t> frames = frameStarts(a);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(60 * kRate + 4095) / 4096);
    const std::string cFrames = c.substr(ruvo::test::flacFirstFrame(c)), dFrames = d.substr(ruvo::test::flacFirstFrame(d)),
                      eFrames = e.substr(ruvo::test::flacFirstFrame(e));
    std::uint32_t seed = 17;
    const auto junk = [&] { return ruvo::test::damagedBytes(std::string(300, '\0'), 0, 300, true, ++seed); };
    // The frame nearest `seconds`, and where it starts in the audio.
    const auto frame = [&](double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate / 4096)); };
    const auto at = [&](double seconds) { return frames[frame(seconds)]; };
    const auto when = [&](double seconds) { return static_cast<double>(frame(seconds) * 4096) / kRate; };
    const auto upTo = [&](double seconds) { return a.substr(0, at(seconds)); };
    const auto from = [&](double seconds) { return a.substr(at(seconds)); };
    const auto between = [&](double x, double y) { return a.substr(at(x), at(y) - at(x)); };
    // The time of the first frame at or after a share of the bytes, where a
    // search that halves them looks.
    const auto atShare = [&](double share) {
        const auto middle = static_cast<std::size_t>(static_cast<double>(frames.front() + a.size()) * share);
        return static_cast<double>(std::lower_bound(frames.begin(), frames.end(), middle) - frames.begin()) * 4096
               / kRate;
    };
    const double half = atShare(0.5), quarter = atShare(0.25);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<double> places;  // where each stretch is said
        double lostSeconds;          // the silence of the frames lost at the last one
        bool putInAtTheEnd;          // 2 s put in after the last frame
    };
    const Case cases[] = {
        {"middle", upTo(30) + junk() + cFrames + from(30), {when(30)}, 0, false},
        {"blocks-of-4096", upTo(30) + junk() + dFrames + from(30), {when(30)}, 0, false},
        {"junk-after-them", upTo(30) + junk() + cFrames + junk() + from(30), {when(30)}, 0, false},
        {"two", upTo(20) + junk() + cFrames + between(20, 40) + junk() + dFrames + from(40), {when(20), when(40)}, 0,
         false},
        {"three", upTo(10) + junk() + cFrames + between(10, 30) + junk() + dFrames + between(30, 50) + junk() + cFrames
                      + from(50),
         {when(10), when(30), when(50)}, 0, false},
        {"over-a-second", upTo(30) + junk() + cFrames + from(31), {when(30)}, when(31) - when(30), false},
        {"short", upTo(half) + junk() + eFrames + from(half), {when(half)}, 0, false},
        {"short-two", upTo(quarter) + junk() + eFrames + between(quarter, half) + junk() + eFrames + from(half),
         {when(quarter), when(half)}, 0, false},
        {"middle-and-end", upTo(30) + junk() + cFrames + from(30) + junk() + cFrames, {when(30), 60}, 0, true}};
    bool same = false;
    const std::vector<std::vector<int>> intact = blocksOf(dir + "a.flac", same);
    ASSERT_FALSE(intact.empty());
    const std::vector<short> theirsIntact = ruvo::test::referenceDecoding(dir + "a.flac");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + k.name + ".flac";
        ruvo::test::writeFile(path, k.bytes);
        hwav wave(22050);
        ASSERT_TRUE(ruvo::test::readCachedWhole(wave, path));
        const TAudioNote note = audioNote(*wave.reader);
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        const std::vector<std::pair<double, std::string>> said = ruvo::test::linesOf(note.lines);
        ASSERT_EQ(said.size(), k.places.size()) << note.lines;
        for (std::size_t i = 0; i < said.size(); ++i) {
            EXPECT_NEAR(said[i].first, k.places[i], 0.01) << note.lines;
            const bool last = i + 1 == said.size();
            if (last && k.putInAtTheEnd)
                EXPECT_NE(said[i].second.find("how much is not known"), std::string::npos) << note.lines;
            else if (last && k.lostSeconds > 0)
                EXPECT_NE(said[i].second.find(QLocale().toString(k.lostSeconds, 'f', 2).toStdString() + " s of silence"),
                          std::string::npos)
                    << note.lines;
            else
                EXPECT_NE(said[i].second.find("passed over; no audio lost"), std::string::npos) << note.lines;
        }
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path);
        EXPECT_NEAR(said[0].first, ruvo::test::firstDifference(theirs, theirsIntact, 2, kRate), 0.01) << note.lines;

        const std::vector<std::vector<int>> ours = blocksOf(path, same);
        EXPECT_TRUE(same) << "blocks read in a shuffled order are those read front to back";
        ASSERT_EQ(ours.size(), intact.size() + (k.putInAtTheEnd ? 2 : 0));
        // Every block is the intact file's but those the silence of frames
        // lost reaches, or the audio put in at the end (and the resampler's
        // filter next to them).
        const double silenceFrom = k.places.back(), silenceTo = k.places.back() + k.lostSeconds;
        for (std::size_t i = 0; i + (k.putInAtTheEnd ? 1 : 0) < intact.size(); ++i) {
            const auto second = static_cast<double>(i);
            if (k.lostSeconds == 0 || second + 1 < silenceFrom - 0.01 || second > silenceTo + 0.01) {
                EXPECT_TRUE(ours[i] == intact[i]) << "the block at " << i << " s";
            }
        }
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
                             "flac-4096-sample-frames-each-before-a-false-65535-header.flac",
                             "flac-frames-each-before-a-false-long-header-read-as-448-s.flac",
                             "flac-frames-each-before-a-false-long-header-read-as-490-s.flac"}) {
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
