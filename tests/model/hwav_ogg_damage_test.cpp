// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg files with pages cut out, as the cached samples meet them: read front
// to back and then in blocks in a shuffled order (each a seek), every block
// reads the same both ways, the damage is said once, and the note names no
// more time than the pages cut out could hold.
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/wavereader.h"
#include "tests/platform/ogg_damage.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QString>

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

}  // namespace

// Ogg Vorbis (oggenc, 30 s of a noisy tone) with one page cut out of its
// middle, and with three, the granule positions after them claiming ten
// hours more; FLAC in Ogg (30 s) with a page lost near its end and the
// frames after it numbered 37 s on. Each says one damaged stretch, where
// the page before ends, and no time in its note beyond where the audio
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
    ASSERT_FALSE(renumbered.bytes.empty());
    struct Case
    {
        const char* name;
        std::string bytes;
        double where;      // seconds
        double longest;    // the most seconds the file reads
        double mostSaid;   // the most seconds a figure of the note gives, but for the place
    };
    const Case cases[] = {
        {"page-cut.ogg", ruvo::test::oggPagesCutOut(vorbis, 1), pageBefore, 30.1, 1},
        {"ten-hours.ogg", ruvo::test::oggPagesCutOut(vorbis, 3, std::int64_t(36000) * kRate), pageBefore, 33, 3},
        {"renumbered.oga", renumbered.bytes, static_cast<double>(renumbered.before) / kRate,
         static_cast<double>(renumbered.before + renumbered.after) / kRate + 2, 2},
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
    }
}
