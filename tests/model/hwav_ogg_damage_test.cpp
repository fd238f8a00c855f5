// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg files with pages cut out, as the cached samples meet them: read front
// to back and then in blocks in a shuffled order (each a seek), every block
// reads the same both ways, the damage is said once, and the note names no
// more time than the pages cut out could hold.
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "tests/model/hwav_reading.h"
#include "tests/platform/ogg_damage.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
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

// The times a note gives ("12.34 s"), in seconds.
std::vector<double> timesIn(const std::string& lines)
{
    std::vector<double> times;
    static const QRegularExpression time(QStringLiteral("([0-9]+(?:[.,][0-9]+)?) s\\b"));
    for (auto match = time.globalMatch(QString::fromStdString(lines)); match.hasNext();)
        times.push_back(QLocale().toDouble(match.next().captured(1)));
    return times;
}

// Where `ours` (interleaved stereo) differs from `intact`: the first frame
// of each stretch that differs, stretches closer than `apart` frames one.
std::vector<double> stretchesUnlike(const std::vector<short>& ours, const std::vector<short>& intact, std::size_t apart)
{
    std::vector<double> starts;
    std::size_t last = 0;
    bool any = false;
    for (std::size_t f = 0; f < std::min(ours.size(), intact.size()) / 2; ++f) {
        if (ours[2 * f] == intact[2 * f] && ours[2 * f + 1] == intact[2 * f + 1])
            continue;
        if (!any || f > last + apart)
            starts.push_back(static_cast<double>(f) / kRate);
        any = true;
        last = f;
    }
    return starts;
}

// A file read through the cached samples at its own rate, a second a
// block, front to back or in a shuffled order: each channel's samples, and
// what was said.
struct CachedReading
{
    int length = -1;
    std::vector<int> left, right;
    TAudioNote note;
    std::size_t stretches = 0;  // damaged stretches the reads met
};

CachedReading readCached(const std::string& path, bool shuffled)
{
    CachedReading r;
    hwav wave(kRate);
    if (wave.readWave(hfilename(path)) != 0)
        return r;
    r.length = wave.length;
    std::vector<int> order(static_cast<std::size_t>((wave.length + kRate - 1) / kRate));
    std::iota(order.begin(), order.end(), 0);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(57));
    r.left.resize(order.size() * kRate);
    r.right.resize(order.size() * kRate);
    std::vector<int> block;
    for (const int i : order) {
        for (const auto mode : {hwav::chLeft, hwav::chRight}) {
            wave.setStereoMode(mode);
            wave.makeBlock(block, i * kRate, kRate);
            std::copy(block.begin(), block.end(), (mode == hwav::chLeft ? r.left : r.right).begin() + i * kRate);
        }
    }
    r.left.resize(static_cast<std::size_t>(wave.length));
    r.right.resize(static_cast<std::size_t>(wave.length));
    r.note = audioNote(*wave.reader);
    r.stretches = wave.reader->damage.size();
    return r;
}

}  // namespace

// FLAC in Ogg (5 s, `flac --ogg`: 18 pages, the audio from the fifth on, 4
// frames a page) with single pages lost a page or more apart, two, three or four of them, at the start, in
// the middle and at the end (cut out, their bytes gone; or 2 KB of each
// zeroed, their bytes there), and with a granule position before them that
// claims far more than its page holds (3e18; 2^60 with the page numbers
// after the first hole 40 on): read through the cached samples, front to
// back and in a shuffled order, the audio is the flac program's sample for
// sample (each hole silence in its place, the audio after it where it
// belongs) and the note says each hole, where the flac program's audio
// first differs from the intact file's, as silence in its place, and
// nothing else.
TEST(HwavOggDamage, HolesAPageApartKeepTheirTimeEachByItsOwnPages)
{
    const std::string dir = ruvo::test::scratchDir("hwav-ogg-holes");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, 5 * kRate), kRate, 2);
    const std::string intact = ruvo::test::encodeFlac(dir + "tone.wav", dir + "intact.oga", "--ogg");
    const std::vector<std::string> pages = ruvo::test::oggPages(intact);
    ASSERT_EQ(pages.size(), 18u);
    const std::vector<short> theirsIntact = ruvo::test::referenceDecoding(dir + "intact.oga");
    // The pages but those in `lost` (or with them zeroed), page `claiming`'s
    // granule position `granule`, and the numbers of the pages after the
    // first lost `renumbered` on; checksums made right.
    const auto damaged = [&](const std::vector<std::size_t>& lost, bool zeroed, std::size_t claiming = 0,
                             std::uint64_t granule = 0, std::uint32_t renumbered = 0) {
        std::string out;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            std::string page = pages[i];
            const bool isLost = std::find(lost.begin(), lost.end(), i) != lost.end();
            if (isLost && !zeroed)
                continue;
            if (isLost) {
                out += ruvo::test::damagedBytes(page, page.size() / 2 - 1024, 2048);
                continue;
            }
            if (i == claiming)
                for (std::size_t b = 0; b < 8; ++b)
                    page[6 + b] = static_cast<char>((granule >> (8 * b)) & 0xFF);
            if (renumbered > 0 && i > lost.front()) {
                const std::uint32_t number = ruvo::test::readLe32(page, 18) + renumbered;
                for (std::size_t b = 0; b < 4; ++b)
                    page[18 + b] = static_cast<char>((number >> (8 * b)) & 0xFF);
            }
            out += ruvo::test::sealedOggPage(page);
        }
        return out;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut-9-11", damaged({9, 11}, false)},
        {"cut-5-7-9-11", damaged({5, 7, 9, 11}, false)},
        {"cut-5-7", damaged({5, 7}, false)},
        {"cut-5-7-9", damaged({5, 7, 9}, false)},
        {"cut-8-10-12", damaged({8, 10, 12}, false)},
        {"cut-14-16", damaged({14, 16}, false)},
        {"cut-12-14-16", damaged({12, 14, 16}, false)},
        {"cut-5-10-15", damaged({5, 10, 15}, false)},
        {"zeroed-9-11", damaged({9, 11}, true)},
        {"zeroed-5-10-15", damaged({5, 10, 15}, true)},
        {"claims-3e18-cut-9-11", damaged({9, 11}, false, 6, 3000000000000000000u)},
        {"claims-2e60-renumbered-cut-9-11", damaged({9, 11}, false, 6, std::uint64_t(1) << 60, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".oga";
        ruvo::test::writeFile(path, c.bytes);
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path);
        ASSERT_FALSE(theirs.empty());
        std::vector<int> left, right;
        for (std::size_t i = 0; i + 1 < theirs.size(); i += 2) {
            left.push_back(theirs[i]);
            right.push_back(theirs[i + 1]);
        }
        const std::vector<double> holes = stretchesUnlike(theirs, theirsIntact, 4096);

        for (const bool shuffled : {false, true}) {
            SCOPED_TRACE(shuffled ? "shuffled" : "in order");
            const CachedReading ours = readCached(path, shuffled);
            EXPECT_EQ(ours.length, static_cast<int>(left.size()));
            EXPECT_TRUE(ours.left == left && ours.right == right) << "the flac program's audio";
            const std::vector<double> places = ruvo::test::placesIn(ours.note.lines);
            EXPECT_EQ(ours.note.kind, TAudioNote::Kind::Damaged) << ours.note.text();
            EXPECT_EQ(places.size(), holes.size()) << ours.note.lines;
            if (places.size() != holes.size())
                continue;
            for (std::size_t i = 0; i < holes.size(); ++i)
                EXPECT_NEAR(places[i], holes[i], 0.05) << ours.note.lines;
            for (const QString& line : QString::fromStdString(ours.note.lines).split('\n'))
                EXPECT_TRUE(line.endsWith("of silence in its place")) << ours.note.lines;
            EXPECT_EQ(ours.stretches, holes.size()) << "each said once";
        }
    }
}

// Ogg Vorbis (oggenc, 30 s of a noisy tone) with one page cut out of its
// middle, and with three, the granule positions after them claiming ten
// hours more, or one with those after it 10 s back (said as audio lost, how
// much not known: "no audio lost" was said); FLAC in Ogg (30 s) with a page lost near its end and the
// frames after it numbered 37 s on (to 70 s, and to 64 s: fewer frames
// after the hole than STREAMINFO's total leaves, every one of them read).
// Each says one damaged stretch, where the page before ends (not that the
// audio ends early), and no time in its note beyond where the audio
// ends and a few seconds a page (ten hours, 37 s of silence were said);
// the file reads as long as its pages hold, give or take what the note
// says; blocks read after seeks are those read in order.
TEST(HwavOggDamage, PagesCutOutAreSaidAsNoMoreThanThePagesCouldHold)
{
    const std::string dir = ruvo::test::scratchDir("hwav-ogg-damage");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, 30 * kRate), kRate, 2);
    ASSERT_EQ(std::system(("oggenc -Q -o '" + dir + "tone.ogg' '" + dir + "tone.wav' 2>/dev/null").c_str()), 0);
    const std::string vorbis = ruvo::test::readText(dir + "tone.ogg");
    const std::vector<std::string> pages = ruvo::test::oggPages(vorbis);
    const double pageBefore = static_cast<double>(ruvo::test::oggGranule(pages[pages.size() / 2 - 1])) / kRate;
    const ruvo::test::RenumberedOggFlac renumbered = ruvo::test::renumberedOggFlac(dir);
    const ruvo::test::RenumberedOggFlac shortTail =
        ruvo::test::renumberedOggFlac(ruvo::test::scratchDir("hwav-ogg-damage-short-tail"), 64);
    ASSERT_FALSE(renumbered.bytes.empty());
    ASSERT_FALSE(shortTail.bytes.empty());
    struct Case
    {
        const char* name;
        std::string bytes;
        double where;      // seconds
        double longest;    // the most seconds the file reads
        double mostSaid;   // the most seconds a figure of the note gives, but for the place
        const char* said = "";  // what the note says of it
    };
    const Case cases[] = {
        {"page-cut.ogg", ruvo::test::oggPagesCutOut(vorbis, 1), pageBefore, 30.1, 1},
        {"ten-hours.ogg", ruvo::test::oggPagesCutOut(vorbis, 3, std::int64_t(36000) * kRate), pageBefore, 33, 3},
        {"ten-seconds-back.ogg", ruvo::test::oggPagesCutOut(vorbis, 1, -10 * kRate), pageBefore, 30.1, 1,
         "audio lost, how much is not known"},
        {"renumbered.oga", renumbered.bytes, static_cast<double>(renumbered.before) / kRate,
         static_cast<double>(renumbered.before + renumbered.after) / kRate + 2, 2},
        {"renumbered-short-tail.oga", shortTail.bytes, static_cast<double>(shortTail.before) / kRate,
         static_cast<double>(shortTail.before + shortTail.after) / kRate + 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        ruvo::test::writeFile(path, c.bytes);
        hwav wave(22050);
        ASSERT_EQ(wave.readWave(hfilename(path)), 0);
        std::vector<int> block;
        std::vector<std::vector<int>> inOrder;
        for (int at = 0; at < wave.length; at += 22050) {
            wave.makeBlock(block, at, 22050);
            inOrder.push_back(block);
        }
        const std::vector<pal::AudioDamage> frontToBack = wave.reader->damage;

        hwav again(22050);
        ASSERT_EQ(again.readWave(hfilename(path)), 0);
        std::vector<int> order(inOrder.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(91));
        int off = 0;
        for (const int i : order) {
            again.makeBlock(block, i * 22050, 22050);
            off += block == inOrder[static_cast<std::size_t>(i)] ? 0 : 1;
        }
        EXPECT_EQ(off, 0) << "blocks read after a seek that are not those read in order";
        ASSERT_EQ(again.reader->damage.size(), frontToBack.size()) << "said the same after seeks";

        EXPECT_LE(wave.length / 22050.0, c.longest);
        const TAudioNote note = audioNote(*wave.reader);
        ASSERT_EQ(note.kind, TAudioNote::Kind::Damaged) << note.text();
        const std::vector<double> times = timesIn(note.lines);
        ASSERT_FALSE(times.empty()) << note.lines;
        EXPECT_NEAR(times[0], c.where, 0.1) << note.lines;
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_LE(times[i], c.mostSaid) << note.lines;
        EXPECT_EQ(std::count(note.lines.begin(), note.lines.end(), '\n'), 0) << "one place: " << note.lines;
        EXPECT_NE(note.lines.find(c.said), std::string::npos) << note.lines;
    }
}

// Ogg Vorbis (oggenc) and FLAC in Ogg (`flac --ogg`) of 5 s whose last three
// pages come in reverse order, or two pages of the middle swapped (each
// with its number and granule position): the pages skipped where the
// numbers jump are in the file, so that the holes keep no more than a
// packet's silence and the file reads no longer than its pages hold (7.65 s
// and 2.59 s of silence were read); nothing is said to end early; blocks read
// after seeks are those read in order.
TEST(HwavOggDamage, PagesOutOfOrderHoldNoMoreTimeThanThePages)
{
    const std::string dir = ruvo::test::scratchDir("hwav-ogg-order");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, 5 * kRate), kRate, 2);
    ASSERT_EQ(std::system(("oggenc -Q -o '" + dir + "tone.ogg' '" + dir + "tone.wav' 2>/dev/null").c_str()), 0);
    const std::string vorbis = ruvo::test::readText(dir + "tone.ogg");
    const std::string flac = ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.oga", "--ogg");
    // The pages of `bytes` in the order `order` gives from page `from` on.
    const auto reordered = [](const std::string& bytes, std::size_t from, const std::vector<std::size_t>& order) {
        const std::vector<std::string> pages = ruvo::test::oggPages(bytes);
        std::string out;
        for (std::size_t i = 0; i < from; ++i)
            out += pages[i];
        for (const std::size_t i : order)
            out += pages[i];
        for (std::size_t i = from + order.size(); i < pages.size(); ++i)
            out += pages[i];
        return out;
    };
    const std::size_t vorbisPages = ruvo::test::oggPages(vorbis).size(), flacPages = ruvo::test::oggPages(flac).size();
    ASSERT_GT(vorbisPages, 12u);
    ASSERT_GT(flacPages, 12u);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"last-three-reversed.ogg",
         reordered(vorbis, vorbisPages - 3, {vorbisPages - 1, vorbisPages - 2, vorbisPages - 3})},
        {"middle-swapped.ogg", reordered(vorbis, vorbisPages / 2, {vorbisPages / 2 + 1, vorbisPages / 2})},
        {"last-three-reversed.oga", reordered(flac, flacPages - 3, {flacPages - 1, flacPages - 2, flacPages - 3})},
        {"middle-swapped.oga", reordered(flac, flacPages / 2, {flacPages / 2 + 1, flacPages / 2})},
    };
    static const QRegularExpression silence(QStringLiteral("([0-9]+(?:[.,][0-9]+)?) s of silence"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        ruvo::test::writeFile(path, c.bytes);
        const CachedReading inOrder = readCached(path, false);
        const CachedReading shuffled = readCached(path, true);
        EXPECT_LE(inOrder.length, 5.15 * kRate) << "5 s of pages and a packet's silence at each hole";
        EXPECT_GE(inOrder.length, 4.8 * kRate) << "the pages' audio";
        EXPECT_TRUE(shuffled.left == inOrder.left && shuffled.right == inOrder.right);
        EXPECT_EQ(shuffled.stretches, inOrder.stretches);
        EXPECT_EQ(inOrder.note.kind, TAudioNote::Kind::Damaged) << inOrder.note.text();
        EXPECT_EQ(inOrder.note.lines.find("ends"), std::string::npos) << inOrder.note.lines;
        for (auto match = silence.globalMatch(QString::fromStdString(inOrder.note.lines)); match.hasNext();)
            EXPECT_LE(QLocale().toDouble(match.next().captured(1)), 0.1) << inOrder.note.lines;
    }
}
