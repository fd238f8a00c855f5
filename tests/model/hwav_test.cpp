// SPDX-License-Identifier: GPL-3.0-or-later
// Cached audio samples: whole and windowed loading, blocks in every stereo
// mode, window moves in both directions, selection, copies and failures.
#include "model/hwav.h"
#include "model/wavereader.h"
#include "tests/model/wav_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A pattern whose every frame differs, left and right unrelated.
short leftAt(int f) { return static_cast<short>((f * 7 + 13) % 65536 - 32768); }
short rightAt(int f) { return static_cast<short>((f * 11 + 5000) % 65536 - 32768); }
int sumAt(int f) { return (leftAt(f) + rightAt(f)) / 2; }

int updates = 0;
void countUpdate() { ++updates; }

class HwavTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = ruvo::test::scratchDir("hwav");
        auto stereo = [](int f, int c) { return c == 0 ? leftAt(f) : rightAt(f); };
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "short.wav", 22050, 2, 100000, stereo));
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "exact.wav", 22050, 2, hwav::kRingFrames, stereo));
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "long.wav", 22050, 2, kLong, stereo));
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "mono.wav", 22050, 1, 1000,
                                           [](int f, int) { return leftAt(f); }));
    }
    static constexpr int kLong = 700001;
    static std::string dir;
};
std::string HwavTest::dir;

}  // namespace

TEST_F(HwavTest, ShortFilesLoadWhole)
{
    for (const auto& [name, frames] : {std::pair<std::string, int>{"short.wav", 100000},
                                       {"exact.wav", hwav::kRingFrames}}) {
        SCOPED_TRACE(name);
        hwav w(22050);
        ASSERT_EQ(w.readWave(dir + name), 0);
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(w.wholeFile);
        EXPECT_EQ(w.length, frames);
        EXPECT_EQ(w.channels_count(), 2);
        EXPECT_EQ(w.fileName.str(), dir + name);
        EXPECT_EQ(w.sourceName, dir + name);
        std::vector<int> block;
        w.makeBlock(block, frames - 5, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block[i], sumAt(frames - 5 + i));
    }
}

TEST_F(HwavTest, BlocksOutsideTheFileAreZero)
{
    hwav w(22050);
    ASSERT_EQ(w.readWave(dir + "short.wav"), 0);
    w.setStereoMode(hwav::chLeft);
    std::vector<int> block;
    w.makeBlock(block, -10, 20);
    ASSERT_EQ(block.size(), 20u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block[i], 0);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(block[i], leftAt(i - 10));
    w.makeBlock(block, w.length, 7);
    EXPECT_EQ(block, std::vector<int>(7, 0));
    w.makeBlock(block, -30, 20);
    EXPECT_EQ(block, std::vector<int>(20, 0));
    w.makeBlock(block, w.length - 3, 6);
    EXPECT_EQ(block, (std::vector<int>{leftAt(w.length - 3), leftAt(w.length - 2), leftAt(w.length - 1), 0, 0, 0}));
    w.makeBlock(block, 5, 0);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(w.getSample(-1), 0);
    EXPECT_EQ(w.getSample(w.length), 0);
    EXPECT_EQ(w.getSample(77), leftAt(77));
}

TEST_F(HwavTest, StereoModes)
{
    const std::string path = dir + "modes.wav";
    const short pairs[][2] = {{32767, 32767}, {-1, 0}, {-3, 0}, {-32768, -32768}, {100, -7}};
    ASSERT_TRUE(ruvo::test::writeWav16(path, 22050, 2, 5, [&](int f, int c) { return pairs[f][c]; }));
    struct Case { hwav::TChannelMode mode; std::vector<int> expected; };
    const Case cases[] = {
        {hwav::chLeft, {32767, -1, -3, -32768, 100}},
        {hwav::chRight, {32767, 0, 0, -32768, -7}},
        {hwav::chSum, {32767, 0, -1, -32768, 46}},
        {hwav::chDifference, {0, 0, -1, 0, 53}},
    };
    hwav w(22050);
    ASSERT_EQ(w.readWave(path), 0);
    EXPECT_EQ(w.stereoMode, hwav::chSum);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        w.setStereoMode(c.mode);
        std::vector<int> block;
        w.makeBlock(block, 0, 5);
        EXPECT_EQ(block, c.expected);
        EXPECT_EQ(w.getSample(4), c.expected[4]);
    }
}

TEST_F(HwavTest, MonoFilesGiveTheirSamples)
{
    hwav w(22050);
    ASSERT_EQ(w.readWave(dir + "mono.wav"), 0);
    EXPECT_EQ(w.channels_count(), 1);
    w.setStereoMode(hwav::chDifference);
    EXPECT_EQ(w.stereoMode, hwav::chSum);  // ignored
    std::vector<int> block;
    w.makeBlock(block, 0, 1000);
    for (int f = 0; f < 1000; ++f)
        ASSERT_EQ(block[f], leftAt(f));
}

// A long file through the window: blocks of 220 frames forwards and
// backwards, one large block, and random blocks all give the file's frames;
// walking through reads the file about once per 65536 frames.
TEST_F(HwavTest, LongFilesThroughTheWindow)
{
    hwav w(22050);
    ASSERT_EQ(w.readWave(dir + "long.wav"), 0);
    EXPECT_FALSE(w.wholeFile);
    EXPECT_EQ(w.length, kLong);
    EXPECT_EQ(w.buffer.size(), 2u * hwav::kRingFrames + 2);
    w.setOnBufferUpdate(countUpdate);

    auto check = [&](const std::vector<int>& block, int begin) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            const int f = begin + static_cast<int>(i);
            const int want = f >= 0 && f < kLong ? sumAt(f) : 0;
            if (block[i] != want)
                return ::testing::AssertionFailure() << "frame " << f << ": " << block[i] << " != " << want;
        }
        return ::testing::AssertionSuccess();
    };

    std::vector<int> block;
    updates = 0;
    for (int begin = 0; begin < kLong; begin += 220) {
        w.makeBlock(block, begin, 220);
        ASSERT_TRUE(check(block, begin));
    }
    const int steps = (kLong - hwav::kRingFrames) / hwav::kWindowStep + 1;
    EXPECT_LE(updates, 2 * steps);  // a move is one read, two where the ring wraps
    EXPECT_GE(updates, steps);

    updates = 0;
    for (int begin = kLong - 220; begin > -220; begin -= 220) {
        w.makeBlock(block, begin, 220);
        ASSERT_TRUE(check(block, begin));
    }
    EXPECT_LE(updates, 2 * steps + 2);

    for (int begin : {0, 150000, 450000, kLong - 200000, 3}) {
        w.makeBlock(block, begin, 200000);
        ASSERT_TRUE(check(block, begin)) << "block of 200000 at " << begin;
    }

    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        const int begin = static_cast<int>(random() % (kLong + 1000)) - 500;
        const int count = static_cast<int>(random() % 70000);
        w.makeBlock(block, begin, count);
        ASSERT_TRUE(check(block, begin)) << begin << " + " << count;
        const int f = static_cast<int>(random() % kLong);
        ASSERT_EQ(w.getSample(f), sumAt(f)) << f;
    }

    std::vector<short> direct(2 * 100);
    w.ReadDirectly(direct.data(), 400000, 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(direct[2 * i], leftAt(400000 + i));
        EXPECT_EQ(direct[2 * i + 1], rightAt(400000 + i));
    }
    w.ReadDirectly(direct.data(), kLong - 50, 100);
    EXPECT_EQ(direct[2 * 49], leftAt(kLong - 1));
    EXPECT_EQ(direct[2 * 50], 0);  // past the end
}

// A file at another rate comes at the target rate.
TEST_F(HwavTest, ResamplesToTheTargetRate)
{
    const std::string path = dir + "tone44.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(path, 44100, 1, 44100, [](int f, int) {
        return static_cast<short>(std::lround(10000 * std::sin(2 * M_PI * 300.0 * f / 44100)));
    }));
    hwav w(22050);
    ASSERT_EQ(w.readWave(path), 0);
    EXPECT_NEAR(w.length, 22050, 2);
    std::vector<int> block;
    w.makeBlock(block, 1000, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(block[i], 10000 * std::sin(2 * M_PI * 300.0 * (1000 + i) / 22050), 30) << i;
}

TEST_F(HwavTest, Selection)
{
    hwav w(22050);
    w.setSelection(1000, -1);
    EXPECT_EQ(w.selectionEnd, -1);
    ASSERT_EQ(w.readWave(dir + "short.wav"), 0);
    EXPECT_EQ(w.selectionBegin, 1000);
    EXPECT_EQ(w.selectionEnd, 100000);
    w.setSelection(5, 10);
    EXPECT_EQ(w.selectionEnd, 10);
    w.setSelection(0, -1);
    EXPECT_EQ(w.selectionEnd, 100000);
    w.closeWave();
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(w.length, 0);
    std::vector<int> block;
    w.makeBlock(block, 0, 4);
    EXPECT_EQ(block, std::vector<int>(4, 0));
}

TEST_F(HwavTest, CopiesReadTheFileThemselves)
{
    const std::string path = dir + "copy.wav";
    std::filesystem::copy_file(dir + "short.wav", path, std::filesystem::copy_options::overwrite_existing);
    hwav w(22050);
    w.setSelection(10, 20);
    ASSERT_EQ(w.readWave(path), 0);
    w.setStereoMode(hwav::chRight);

    hwav copy(w);
    EXPECT_TRUE(copy.loaded);
    EXPECT_NE(copy.reader, w.reader);
    EXPECT_EQ(copy.length, 100000);
    EXPECT_EQ(copy.stereoMode, hwav::chRight);
    EXPECT_EQ(copy.selectionBegin, 10);
    EXPECT_EQ(copy.selectionEnd, 20);
    EXPECT_EQ(copy.sourceName, path);
    EXPECT_EQ(copy.getSample(99), rightAt(99));

    hwav unloaded(8000);
    hwav fromUnloaded(unloaded);
    EXPECT_FALSE(fromUnloaded.loaded);
    EXPECT_EQ(fromUnloaded.sampleRate, 8000);

    std::filesystem::remove(path);
    hwav target(22050);
    try {
        target = w;
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Audio file is no longer accessible");
    }
    EXPECT_FALSE(target.loaded);
}

TEST_F(HwavTest, FilesThatCannotBeReadGiveOne)
{
    ruvo::test::writeFile(dir + "text.wav", "no audio here");
    ruvo::test::writeFile(dir + "empty.wav", "");
    const std::vector<char> good = ruvo::test::readFile(dir + "short.wav");
    ruvo::test::writeFile(dir + "header-cut.wav", std::string(good.begin(), good.begin() + 30));
    std::filesystem::create_directories(dir + "folder");
    for (const char* name : {"missing.wav", "text.wav", "empty.wav", "header-cut.wav", "folder"}) {
        SCOPED_TRACE(name);
        hwav w(22050);
        EXPECT_EQ(w.readWave(dir + name), 1);
        EXPECT_FALSE(w.loaded);
        EXPECT_EQ(w.length, 0);
        EXPECT_FALSE(w.reader->isOpen);
    }
    // A failed load after a good one leaves the object unloaded.
    hwav w(22050);
    ASSERT_EQ(w.readWave(dir + "short.wav"), 0);
    EXPECT_EQ(w.readWave(dir + "missing.wav"), 1);
    EXPECT_FALSE(w.loaded);
    std::vector<int> block;
    w.makeBlock(block, 0, 3);
    EXPECT_EQ(block, std::vector<int>(3, 0));
}

// A WAV whose data stops early loads what is there: the length is what was
// read, not what the header promised.
TEST_F(HwavTest, TruncatedDataLoadsWhatIsThere)
{
    const std::vector<char> good = ruvo::test::readFile(dir + "long.wav");
    const std::size_t frames = 200000;
    ruvo::test::writeFile(dir + "long-cut.wav", std::string(good.begin(), good.begin() + 46 + 4 * frames + 3));
    hwav w(22050);
    ASSERT_EQ(w.readWave(dir + "long-cut.wav"), 0);
    EXPECT_EQ(w.length, static_cast<int>(frames));
    std::vector<int> block;
    w.makeBlock(block, static_cast<int>(frames) - 100, 200);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], sumAt(static_cast<int>(frames) - 100 + i));
    for (int i = 100; i < 200; ++i)
        ASSERT_EQ(block[i], 0);
}

// A compressed file's length claim is a hint: a FLAC written through a pipe
// (no length), one claiming 2^36 frames and one claiming a third of what it
// holds load as the frames they hold, here more than the ring, and read their
// last frames where they are.
TEST_F(HwavTest, FlacLengthClaimsAreHints)
{
    const int frames = 220500;  // ten seconds
    std::vector<short> samples;
    for (int f = 0; f < frames; ++f)
        samples.push_back(leftAt(f));
    for (const std::uint64_t claim : {std::uint64_t(0), (std::uint64_t(1) << 36) - 1, std::uint64_t(frames / 3)}) {
        SCOPED_TRACE(claim);
        const std::string path = dir + "claim" + std::to_string(claim) + ".flac";
        ASSERT_TRUE(ruvo::test::writeSndfile(path, samples, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        ASSERT_TRUE(ruvo::test::setFlacTotalSamples(path, claim));
        hwav w(22050);
        ASSERT_EQ(w.readWave(path), 0);
        EXPECT_EQ(w.length, frames);
        EXPECT_FALSE(w.wholeFile);
        std::vector<int> block;
        w.makeBlock(block, frames - 100, 200);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(block[i], leftAt(frames - 100 + i)) << i;
        for (int i = 100; i < 200; ++i)
            ASSERT_EQ(block[i], 0);
    }
}

namespace {

// What a reader at 22050 Hz delivers reading front to back in blocks until
// it gets nothing (as the audio expansion reads), and where it found the
// audio to end (-1: nowhere).
std::vector<short> readToTheEnd(const std::string& path, int channels, std::int64_t& readableEnd)
{
    TWaveReader reader;
    std::vector<short> all;
    readableEnd = -2;
    if (!reader.Open(hfilename(path), 22050, static_cast<unsigned short>(channels), 16))
        return all;
    std::vector<short> block(4096 * static_cast<std::size_t>(channels));
    for (unsigned got = 0; (got = reader.ReadSamples(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got * channels);
    readableEnd = reader.readableEnd;
    return all;
}

}  // namespace

// MP3s joined from a 44.1 kHz and a 48 kHz part, either way round and mono
// into stereo: loaded at the first try, in the first part's channels, as
// long as both
// parts, every block read through the window front to back is what reading
// the file through from the start gives, and the window goes back again.
TEST_F(HwavTest, JoinedMp3sOfTwoRatesLoadWhole)
{
    struct Part { int rate; int channels; };
    struct Case { const char* name; Part first, second; };
    const Case cases[] = {{"44k-48k", {44100, 2}, {48000, 2}},
                          {"48k-44k", {48000, 2}, {44100, 2}},
                          {"mono-44k-stereo-48k", {44100, 1}, {48000, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (const Part& p : {c.first, c.second}) {
            std::vector<short> samples;
            for (int f = 0; f < 6 * p.rate; ++f)
                for (int ch = 0; ch < p.channels; ++ch)
                    samples.push_back(static_cast<short>(std::lround(
                        9000 * std::sin(2 * M_PI * (220 + 40.0 * f / p.rate) * f / p.rate + ch))));
            const std::string part = dir + c.name + std::to_string(p.rate) + ".mp3";
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(part, samples, p.rate, p.channels));
            const std::vector<char> b = ruvo::test::readFile(part);
            bytes.append(b.begin(), b.end());
        }
        const std::string path = dir + c.name + ".mp3";
        ruvo::test::writeFile(path, bytes);

        hwav wave(22050);
        ASSERT_EQ(wave.readWave(hfilename(path)), 0);
        const int channels = c.first.channels;
        ASSERT_EQ(wave.channels_count(), channels) << "the first part's";
        EXPECT_GE(wave.length, 12 * 22050);
        EXPECT_LT(wave.length, 12 * 22050 + 3 * 1152);
        std::int64_t end = 0;
        const std::vector<short> all = readToTheEnd(path, channels, end);
        EXPECT_EQ(end, -1);
        // Reading on, the rate conversion's last frame or two follow.
        const auto n = static_cast<std::size_t>(channels);
        ASSERT_GE(all.size(), n * static_cast<std::size_t>(wave.length));
        ASSERT_LE(all.size(), n * static_cast<std::size_t>(wave.length + 4));
        wave.setStereoMode(hwav::chLeft);
        std::vector<int> block;
        const int step = 22050;
        for (int at = 0; at < wave.length; at += step) {
            wave.makeBlock(block, at, step);
            for (int i = 0; i < step && at + i < wave.length; ++i)
                ASSERT_NEAR(block[static_cast<std::size_t>(i)], all[n * static_cast<std::size_t>(at + i)], 2)
                    << "at " << at + i;
        }
        // And back again, through seeks: the blocks are all there.
        for (int at = (wave.length - 1) / step * step; at >= 0; at -= step) {
            wave.makeBlock(block, at, step);
            ASSERT_EQ(block.size(), static_cast<std::size_t>(step));
        }
    }
}

// A FLAC whose last frame is cut: the cached samples read no further than
// its length, and still find where its audio ends, where a reader reading
// on until it gets nothing (as the audio expansion does) finds it. A file
// without damage has no such end, nor has one whose audio goes on after
// damage (a third of a FLAC overwritten from its middle).
TEST_F(HwavTest, DamagedEndIsFoundWithoutReadingPastTheLength)
{
    std::vector<short> samples;
    for (int f = 0; f < 20 * 44100; ++f)
        for (int ch = 0; ch < 2; ++ch)
            samples.push_back(static_cast<short>(std::lround(9000 * std::sin(2 * M_PI * 330.0 * f / 44100 + ch))));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "whole.flac", samples, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::vector<char> bytes = ruvo::test::readFile(dir + "whole.flac");
    ruvo::test::writeFile(dir + "cut.flac", std::string(bytes.begin(), bytes.end() - 300));
    // The same in both channels, as much of a recording is: more samples a
    // byte than the stereo file above.
    std::vector<short> alike;
    for (std::size_t i = 0; i < samples.size(); i += 2)
        alike.insert(alike.end(), 2, samples[i]);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "alike.flac", alike, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::vector<char> alikeBytes = ruvo::test::readFile(dir + "alike.flac");
    std::string middle(alikeBytes.begin(), alikeBytes.end());
    std::mt19937 overwrite(3);
    for (std::size_t i = middle.size() / 2; i < middle.size() / 2 + middle.size() / 3; ++i)
        middle[i] = static_cast<char>(overwrite() & 0xff);
    ruvo::test::writeFile(dir + "middle.flac", middle);
    // MP3s damaged as files are: cut inside a frame, zeros and junk in the
    // middle. Reading on through the window finds what reading to the end
    // finds, whatever that is.
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "whole.mp3", samples, 44100, 2));
    std::string mp3;
    {
        const std::vector<char> b = ruvo::test::readFile(dir + "whole.mp3");
        mp3.assign(b.begin(), b.end());
    }
    ruvo::test::writeFile(dir + "cut.mp3", mp3.substr(0, mp3.size() - 777));
    std::string zeros = mp3, junk = mp3;
    std::fill(zeros.begin() + static_cast<std::ptrdiff_t>(zeros.size() / 2),
              zeros.begin() + static_cast<std::ptrdiff_t>(zeros.size() / 2 + 3000), '\0');
    std::mt19937 random(7);
    for (std::size_t i = junk.size() / 3; i < junk.size() / 3 + 5000; ++i)
        junk[i] = static_cast<char>(random() & 0xff);
    ruvo::test::writeFile(dir + "zeros.mp3", zeros);
    ruvo::test::writeFile(dir + "junk.mp3", junk);
    for (const char* name : {"cut.flac", "whole.flac", "middle.flac", "whole.mp3", "cut.mp3", "zeros.mp3", "junk.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + name;
        std::int64_t expected = 0;
        readToTheEnd(path, 2, expected);
        hwav wave(22050);
        ASSERT_EQ(wave.readWave(hfilename(path)), 0);
        std::vector<int> block;
        for (int at = 0; at < wave.length; at += 22050)
            wave.makeBlock(block, at, 22050);
        EXPECT_EQ(wave.reader->readableEnd, expected);
        if (std::string(name) == "cut.flac") {
            EXPECT_GT(expected, 19 * 22050);
            EXPECT_EQ(wave.reader->readableEnd, wave.length) << "the audio ends where it ends";
        }
        if (std::string(name) == "middle.flac") {
            EXPECT_EQ(wave.reader->readableEnd, -1) << "the audio goes on after the damage";
        }
    }
}

namespace {

// `seconds` of notes changing every half second over faint noise, at `rate`
// in `channels` channels (each with notes of its own), interleaved: audio
// whose every stretch differs from its neighbours.
std::vector<short> notesInNoise(int rate, int channels, double seconds, std::uint32_t seed)
{
    std::vector<std::vector<std::int16_t>> parts;
    for (int ch = 0; ch < channels; ++ch) {
        ruvo::test::synth::TSignal s(seconds, rate);
        for (int k = 0; k * 0.5 < seconds; ++k)
            s.note(45 + (k * 7 + ch * 5) % 31, k * 0.5, 0.7, 0.12, 6);
        s.noise(0, seconds, 0.01, seed + static_cast<std::uint32_t>(ch));
        parts.push_back(s.toPcm16());
    }
    std::vector<short> interleaved;
    for (std::size_t f = 0; f < parts[0].size(); ++f)
        for (const auto& part : parts)
            interleaved.push_back(part[f]);
    return interleaved;
}

// Each channel of the cached samples of `wave` over [begin, begin + count).
std::vector<int> channelsOf(hwav& wave, int begin, int count)
{
    std::vector<int> all, block;
    for (const hwav::TChannelMode mode : {hwav::chLeft, hwav::chRight}) {
        wave.setStereoMode(mode);
        wave.makeBlock(block, begin, count);
        all.insert(all.end(), block.begin(), block.end());
        if (wave.channels_count() == 1)
            break;
    }
    return all;
}

}  // namespace

// A sample of the cached audio is the same however it was reached: blocks
// read in no order (at random places, and across the seams of the window's
// moves) through a second object of the file are what reading the file
// front to back gives, sample for sample. Files of rates whose frames fall
// between the target rate's (48 kHz, 8 kHz) and of twice it, decoded by
// each decoder, and MP3s joined from parts of two rates. The WAVs read front
// to back are the sox program's conversion to 22050 Hz, within a step.
TEST_F(HwavTest, BlocksReadTheSameHoweverTheyAreReached)
{
    struct Case { const char* name; int rate; int channels; };
    const Case cases[] = {{"48k-mono.wav", 48000, 1},    {"44k-stereo.wav", 44100, 2},
                          {"8k-mono.wav", 8000, 1},      {"44k-stereo.mp3", 44100, 2},
                          {"44k-stereo.ogg", 44100, 2},  {"44k-48k-joined.mp3", 44100, 2}};
    const double seconds = 14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name, path = dir + name;
        const std::vector<short> samples = notesInNoise(c.rate, c.channels, seconds, 11);
        if (name == "44k-48k-joined.mp3") {
            std::string bytes;
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(path + ".1.mp3", samples, c.rate, c.channels));
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(path + ".2.mp3", notesInNoise(48000, c.channels, seconds / 2, 12),
                                                     48000, c.channels));
            for (const char* part : {".1.mp3", ".2.mp3"}) {
                const std::vector<char> b = ruvo::test::readFile(path + part);
                bytes.append(b.begin(), b.end());
            }
            ruvo::test::writeFile(path, bytes);
        } else if (name.size() > 4 && name.substr(name.size() - 4) == ".mp3") {
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, samples, c.rate, c.channels));
        } else if (name.size() > 4 && name.substr(name.size() - 4) == ".ogg") {
            ASSERT_TRUE(ruvo::test::writeSndfile(path + ".wav", samples, c.rate, c.channels));
            const std::string command = "oggenc -Q -o '" + path + "' '" + path + ".wav' 2>/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << "the oggenc program encodes it";
        } else {
            ASSERT_TRUE(ruvo::test::writeSndfile(path, samples, c.rate, c.channels));
        }

        hwav inOrder(22050);
        ASSERT_EQ(inOrder.readWave(hfilename(path)), 0);
        ASSERT_GT(inOrder.length, 2 * hwav::kRingFrames);
        const int length = inOrder.length;
        const int channels = inOrder.channels_count();
        std::vector<std::vector<int>> frontToBack;  // per channel
        frontToBack.resize(static_cast<std::size_t>(channels));
        const int step = 4096;
        for (int at = 0; at < length; at += step) {
            const int count = std::min(step, length - at);
            const std::vector<int> block = channelsOf(inOrder, at, count);
            for (int ch = 0; ch < channels; ++ch)
                frontToBack[static_cast<std::size_t>(ch)].insert(
                    frontToBack[static_cast<std::size_t>(ch)].end(), block.begin() + ch * count,
                    block.begin() + (ch + 1) * count);
        }

        if (name.substr(name.size() - 4) == ".wav") {
            const std::string raw = path + ".sox.raw";
            const std::string command = "sox '" + path + "' -D -r 22050 -t raw -e signed -b 16 '" + raw + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << "the sox program converts it";
            const std::vector<char> bytes = ruvo::test::readFile(raw);
            const auto* theirs = reinterpret_cast<const std::int16_t*>(bytes.data());
            const std::size_t frames = bytes.size() / 2 / static_cast<std::size_t>(channels);
            EXPECT_NEAR(static_cast<double>(frames), length, 1);
            int worst = 0;
            for (std::size_t f = 0; f < std::min<std::size_t>(frames, static_cast<std::size_t>(length)); ++f)
                for (int ch = 0; ch < channels; ++ch)
                    worst = std::max(worst, std::abs(theirs[f * static_cast<std::size_t>(channels)
                                                            + static_cast<std::size_t>(ch)]
                                                     - frontToBack[static_cast<std::size_t>(ch)][f]));
            EXPECT_LE(worst, 1) << "as the sox program converts it";
        }

        hwav again(22050);
        ASSERT_EQ(again.readWave(hfilename(path)), 0);
        ASSERT_EQ(again.length, length);
        std::vector<int> places = {3 * hwav::kWindowStep - 100, 150000, 5, length - step,
                                   2 * hwav::kRingFrames - 2000, 98304 - 10, 40000};
        std::mt19937 random(82);
        for (int i = 0; i < 40; ++i)
            places.push_back(static_cast<int>(random() % static_cast<unsigned>(length - step)));
        int blocksOff = 0;
        for (const int at : places) {
            const std::vector<int> block = channelsOf(again, at, step);
            int differing = 0, worst = 0;
            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < step; ++k) {
                    const int d = std::abs(block[static_cast<std::size_t>(ch * step + k)]
                                           - frontToBack[static_cast<std::size_t>(ch)][static_cast<std::size_t>(at + k)]);
                    differing += d != 0 ? 1 : 0;
                    worst = std::max(worst, d);
                }
            EXPECT_EQ(differing, 0) << "the block at " << at << " differs by up to " << worst << " steps";
            blocksOff += differing != 0 ? 1 : 0;
        }
        EXPECT_EQ(blocksOff, 0) << "blocks of " << places.size() << " read otherwise than front to back";
    }
}
