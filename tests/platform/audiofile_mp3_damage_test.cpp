// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader says of an MP3's damage is so: MP3 frames carry no sample
// numbers, so where the audio lost cannot be measured (a download cut and
// another file joined after it) it is said not known, and where a figure is
// given (bytes zeroed or removed, junk inserted, the start zeroed) the audio
// after the stretch is where that figure puts it, within a frame. The
// mpg123 program is the reference decoder for where the damage is.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace st = pal::status;

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = 1152;  // samples of an MPEG-1 layer III frame

using ruvo::test::WholeReading;

// Where in `intact` the audio of `damaged` at frame `at` is: the shift d
// with damaged[at + k] == intact[at + d + k] (within 2) for a tenth of a
// second; none when it is nowhere.
std::optional<std::int64_t> shiftAt(const std::vector<short>& damaged, const std::vector<short>& intact,
                                    std::int64_t at)
{
    const std::int64_t n = kRate / 10;
    const auto frames = [](const std::vector<short>& s) { return static_cast<std::int64_t>(s.size() / 2); };
    if (at < 0 || at + n > frames(damaged))
        return std::nullopt;
    const auto same = [&](std::int64_t from, std::int64_t k) {
        return std::abs(damaged[static_cast<std::size_t>(at + k) * 2] - intact[static_cast<std::size_t>(from + k) * 2])
               <= 2;
    };
    for (std::int64_t from = 0; from + n <= frames(intact); ++from) {
        std::int64_t k = 0;
        while (k < n && same(from, k))
            ++k;
        if (k == n)
            return from - at;
    }
    return std::nullopt;
}

// A reader of the file opened afresh: seeks to a dozen places in no order
// land where reading `through` has the audio; read again from the start it
// says what reading through said.
void checkSeeks(const std::string& path, const WholeReading& through)
{
    pal::AudioFile file;
    ASSERT_EQ(file.open(path), st::kOk);
    constexpr std::uint32_t kRead = kRate / 4;
    std::vector<short> got(kRead * 2);
    std::uint32_t pick = 23;
    for (int i = 0; i < 12; ++i) {
        pick = pick * 1103515245u + 12345u;
        const std::int64_t to = i == 0 ? 0 : static_cast<std::int64_t>((pick >> 8) % (through.length - kRead));
        ASSERT_EQ(file.seek(to), st::kOk) << to;
        std::uint32_t frames = kRead;
        file.read(got.data(), frames);
        ASSERT_EQ(frames, kRead) << to;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), through.samples.begin() + to * 2)) << "a seek to " << to;
    }
    ASSERT_EQ(file.seek(0), st::kOk);
    bool failed = false;
    EXPECT_EQ(ruvo::test::readToTheEnd(file, &failed), through.samples) << "read again from the start";
    EXPECT_FALSE(failed);
    const std::vector<pal::AudioDamage>& again = file.damage();
    ASSERT_EQ(again.size(), through.damage.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].at, through.damage[i].at);
        EXPECT_EQ(again[i].silence, through.damage[i].silence);
        EXPECT_EQ(again[i].lost, through.damage[i].lost);
    }
}

std::string describe(const std::vector<pal::AudioDamage>& damage)
{
    std::string text;
    for (const pal::AudioDamage& d : damage)
        text += "at " + std::to_string(static_cast<double>(d.at) / kRate) + " s silence "
                + std::to_string(static_cast<double>(d.silence) / kRate) + " s lost "
                + (d.lost < 0 ? std::string("not known") : std::to_string(static_cast<double>(d.lost) / kRate) + " s")
                + (d.endsAudio ? " ends" : "") + "; ";
    return text;
}

}  // namespace

// 60 s MP3s (lame: 128 kbit/s, 192 kbit/s, a variable rate; with the
// header frame that counts the frames and without it) damaged as downloads
// and disks damage them, each read whole. A download cut at half or 70 %
// of its bytes with another MP3 joined after it says its lost audio is not
// known (30 s and 18 s are gone; the reader said a fragment of a frame).
// 4 KB and 8 KB removed from the middle, 64 KB zeroed there, two stretches
// of 16 KB zeroed, 200 KB of junk holding frame syncs inserted: the audio
// each stretch is said to have lost is what the intact file's audio after
// it shows lost, within a frame (none where the junk was inserted), or not
// known where nothing measures it (bytes removed from a file without the
// frame count, stretches of a variable rate the count does not share out).
// Three stretches, 2 KB zeroed, 8 KB removed and 4 KB zeroed (also with
// the first stretch just after the header frame), are each measured alone;
// two stretches of bytes removed are not known, nor is a stretch in a file
// whose frame count says more frames than its bytes could hold (2^32-1), nor
// one holding a false frame of another rate (decoded as silence, which is
// no measure of what it lost).
// The first 4 KB zeroed is said at the start; at a constant rate the audio
// after it keeps its time (about as much silence as was lost), at a
// variable rate what was lost is not known. Junk before a stream that
// starts with its header frame, and zeros after a tag, are no damage. Each
// stretch is said where
// mpg123's audio first differs from its audio of the intact file; seeks
// land where reading is, and reading again says the same.
TEST(AudioFileMp3Damage, WhatIsSaidLostIsWhatTheAudioAfterItShows)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3-said-lost");
    const std::vector<short> samples = ruvo::test::melodyInNoise(60, 11);
    struct Encoding { const char* name; const char* options; };
    const Encoding encodings[] = {{"cbr", "-b 128"}, {"vbr", "-V 2"}, {"cbr192", "-b 192"},
                                  {"cbr-uncounted", "-b 128 -t"}, {"vbr-uncounted", "-V 2 -t"}};
    // Each intact file as read, and as mpg123 decodes it.
    std::map<std::string, std::pair<WholeReading, std::vector<short>>> intactFiles;
    for (const Encoding& e : encodings) {
        const std::string path = dir + e.name + ".mp3";
        ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, samples, kRate, 2, e.options));
        intactFiles[e.name] = {ruvo::test::readWholeFile(path), ruvo::test::referenceDecoding(path)};
        ASSERT_GT(intactFiles[e.name].first.length, 59 * kRate);
        EXPECT_TRUE(intactFiles[e.name].first.damage.empty()) << "an intact file says nothing";
    }
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "other.mp3", ruvo::test::melodyInNoise(20, 12), kRate, 2, "-b 128"));
    const std::string other = ruvo::test::readText(dir + "other.mp3");
    // Junk holding false frame syncs of MPEG-1 layer III at the file's rate,
    // of any bit rate, one every 100 bytes, 200 KB of it.
    const std::vector<char> kept = ruvo::test::readFile(ruvo::test::dataPath("junk-with-false-mp3-syncs.bin"));
    std::string syncs;
    while (syncs.size() < 200 * 1024)
        syncs.append(kept.begin(), kept.end());
    syncs.resize(200 * 1024);

    const auto cutThenOther = [&](double part) {
        return [&, part](const std::string& a) {
            return a.substr(0, static_cast<std::size_t>(static_cast<double>(a.size()) * part)) + other;
        };
    };
    const auto removed = [](std::size_t bytes) {
        return [bytes](const std::string& a) { return a.substr(0, a.size() / 2) + a.substr(a.size() / 2 + bytes); };
    };
    const auto inserted = [](const std::string& bytes) {
        return [bytes](const std::string& a) { return a.substr(0, a.size() / 2) + bytes + a.substr(a.size() / 2); };
    };
    const auto first = [](const std::string& bytes) { return [bytes](const std::string& a) { return bytes + a; }; };
    const auto zeroed = [](std::vector<double> places, std::size_t bytes) {
        return [places, bytes](std::string a) {
            for (const double place : places)
                a = ruvo::test::damagedBytes(a, static_cast<std::size_t>(static_cast<double>(a.size()) * place), bytes);
            return a;
        };
    };
    const auto both = [](std::function<std::string(const std::string&)> a,
                         std::function<std::string(const std::string&)> b) {
        return [a, b](const std::string& bytes) { return b(a(bytes)); };
    };
    // The frame count of the header frame (a Xing or Info tag after the
    // side information of MPEG-1 stereo) set to 2^32-1.
    const auto countOfAll = [](std::string a) {
        const bool tag = a.compare(36, 4, "Xing") == 0 || a.compare(36, 4, "Info") == 0;
        return tag ? a.replace(36 + 8, 4, std::string(4, '\xFF')) : std::string();
    };
    // A frame of another rate (48 kHz), decoded as silence where it lies.
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "48k.mp3", ruvo::test::melodyInNoise(1, 13), 48000, 2, "-b 128 -t"));
    const std::string otherRate = ruvo::test::readText(dir + "48k.mp3").substr(0, 384);
    ASSERT_EQ(otherRate.substr(0, 2), "\xFF\xFB");
    const auto zeroedHolding = [](std::vector<double> places, std::size_t bytes, std::string frame) {
        return [places, bytes, frame](std::string a) {
            for (const double place : places) {
                const auto at = static_cast<std::size_t>(static_cast<double>(a.size()) * place);
                a.replace(at, bytes, std::string(bytes, '\0'));
                a.replace(at + bytes / 4, frame.size(), frame);
            }
            return a;
        };
    };
    // 2000 bytes of noise; an ID3v2.3 tag of 10 bytes.
    const std::string noise = ruvo::test::damagedBytes(std::string(2000, 'x'), 0, 2000, true);
    const std::string tag = std::string("ID3\x03\0\0\0\0\0\x0A", 10) + std::string(10, 'T');
    enum class Said { NotKnown, Figure, AboutSilence };
    struct Case
    {
        const char* name;
        const char* encoding;
        std::function<std::string(const std::string&)> damage;
        Said said;
        std::size_t stretches = 1;
    };
    const Case cases[] = {
        {"cut-at-half-then-another", "cbr", cutThenOther(0.5), Said::NotKnown},
        {"cut-at-70-then-another", "cbr", cutThenOther(0.7), Said::NotKnown},
        {"vbr-cut-at-half-then-another", "vbr", cutThenOther(0.5), Said::NotKnown},
        {"4k-removed", "cbr", removed(4096), Said::Figure},
        {"8k-removed", "cbr", removed(8192), Said::Figure},
        {"vbr-8k-removed", "vbr", removed(8192), Said::Figure},
        {"uncounted-4k-removed", "cbr-uncounted", removed(4096), Said::NotKnown},
        {"64k-zeroed", "cbr192", zeroed({0.5}, 64 * 1024), Said::Figure},
        {"vbr-64k-zeroed", "vbr", zeroed({0.5}, 64 * 1024), Said::Figure},
        {"uncounted-64k-zeroed", "cbr-uncounted", zeroed({0.5}, 64 * 1024), Said::Figure},
        {"vbr-uncounted-64k-zeroed", "vbr-uncounted", zeroed({0.5}, 64 * 1024), Said::NotKnown},
        {"two-16k-zeroed", "cbr", zeroed({0.3, 0.6}, 16 * 1024), Said::Figure, 2},
        {"vbr-two-16k-zeroed", "vbr", zeroed({0.3, 0.6}, 16 * 1024), Said::NotKnown, 2},
        // Stretches of several kinds: each is measured by its own bytes, the
        // frames the count has left over go to the one whose bytes are no
        // whole number of frames, and where two are, neither is measured.
        {"2k-zeroed-8k-removed-4k-zeroed", "cbr", both(both(zeroed({0.2}, 2048), zeroed({0.8}, 4096)), removed(8192)),
         Said::Figure, 3},
        {"start-zeroed-8k-removed-4k-zeroed", "cbr",
         both(both(zeroed({0.8}, 4096), removed(8192)),
              [](std::string a) { return a.replace(1000, 4096, std::string(4096, '\0')); }),
         Said::Figure, 3},
        {"4k-and-8k-removed", "cbr", both(removed(8192), [](const std::string& a) {
             const std::size_t at = a.size() * 3 / 10;
             return a.substr(0, at) + a.substr(at + 4096);
         }), Said::NotKnown, 2},
        {"uncounted-2k-zeroed-4k-zeroed", "cbr-uncounted", both(zeroed({0.2}, 2048), zeroed({0.8}, 4096)),
         Said::Figure, 2},
        // A count of more frames than the file's bytes could hold is no
        // measure.
        {"vbr-count-of-all-4k-zeroed", "vbr", both(countOfAll, zeroed({0.5}, 4096)), Said::NotKnown},
        {"count-of-all-8k-removed", "cbr", both(countOfAll, removed(8192)), Said::NotKnown},
        // A false frame of another rate in a stretch whose loss is not known
        // is no silence said in its place.
        {"vbr-two-zeroed-holding-another-rate", "vbr", zeroedHolding({0.3, 0.6}, 16 * 1024, otherRate),
         Said::NotKnown, 2},
        {"200k-syncs-inserted", "cbr", inserted(syncs), Said::Figure},
        {"first-4k-zeroed", "cbr", zeroed({0.0}, 4096), Said::AboutSilence},
        {"vbr-first-4k-zeroed", "vbr", zeroed({0.0}, 4096), Said::NotKnown},
        // No damage: junk before a stream that starts with its header
        // frame, zeros after a tag before one that does not.
        {"junk-before", "cbr", first(noise), Said::NotKnown, 0},
        {"uncounted-tag-then-zeros", "cbr-uncounted", first(tag + std::string(1000, '\0')), Said::NotKnown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string intactPath = dir + c.encoding + ".mp3";
        const std::string path = dir + c.name + ".mp3";
        ruvo::test::writeFile(path, c.damage(ruvo::test::readText(intactPath)));
        const WholeReading& intact = intactFiles[c.encoding].first;
        const WholeReading r = ruvo::test::readWholeFile(path);
        ASSERT_EQ(static_cast<std::int64_t>(r.samples.size() / 2), r.length) << "reads as long as it says";
        ASSERT_EQ(r.damage.size(), c.stretches) << describe(r.damage);
        checkSeeks(path, r);
        if (c.stretches == 0)
            continue;
        // Where mpg123's audio first differs from its audio of the intact
        // file (with more frames than the header frame counts it keeps the
        // encoder's delay, and a frame of another rate changes the format
        // of all it writes: there the audio read of the intact file is the
        // reference).
        int rate = 0, channels = 0;
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path, &rate, &channels);
        const std::string name = c.name;
        const double place = name == "200k-syncs-inserted" || name == "vbr-two-zeroed-holding-another-rate"
                                 ? ruvo::test::firstDifference(r.samples, intact.samples, 2, kRate)
                                 : ruvo::test::firstDifference(theirs, intactFiles[c.encoding].second, channels,
                                                               rate);
        EXPECT_NEAR(static_cast<double>(r.damage[0].at) / kRate, place, 0.1) << describe(r.damage);
        std::int64_t early = 0;  // what the stretches so far lost
        for (std::size_t k = 0; k < r.damage.size(); ++k) {
            SCOPED_TRACE(k);
            const pal::AudioDamage& d = r.damage[k];
            EXPECT_FALSE(d.endsAudio) << describe(r.damage);
            if (c.said != Said::Figure) {
                EXPECT_EQ(d.lost, -1) << describe(r.damage);
                EXPECT_EQ(d.silence > 0, c.said == Said::AboutSilence) << describe(r.damage);
            }
            if (c.said == Said::NotKnown)
                continue;
            // The audio a second before the next stretch (or the end):
            // where it is in the intact file says what was lost before it
            // (the audio after a stretch follows on that much early; none
            // when it follows on late).
            const std::int64_t before = (k + 1 < r.damage.size() ? r.damage[k + 1].at : r.length) - kRate;
            const std::optional<std::int64_t> shift = shiftAt(r.samples, intact.samples, before);
            ASSERT_TRUE(shift.has_value()) << "the intact file's audio follows the stretch";
            early += std::max<std::int64_t>(d.lost, 0);
            EXPECT_NEAR(static_cast<double>(early), static_cast<double>(std::max<std::int64_t>(*shift, 0)), kFrame)
                << "the audio after it follows on " << static_cast<double>(*shift) / kRate << " s early; "
                << describe(r.damage);
        }
    }
}
