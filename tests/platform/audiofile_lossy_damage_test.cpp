// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis and MP3 files damaged as disks and downloads damage them (a
// sector of zeros, bytes overwritten, a download cut short, another file
// joined after it): the reader says each damaged stretch once, where it
// begins, with the silence put in its place and the audio it held; an Ogg
// hole keeps its time; seeks land where reading is. The oggdec and mpg123
// programs (scripts/deps.sh installs them) are the reference decoders.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/reference_decoders.h"
#include "tests/platform/ogg_damage.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace st = pal::status;

namespace {

constexpr int kRate = 44100;

using Whole = ruvo::test::WholeReading;

std::vector<short> melody(double seconds, std::uint32_t seed)
{
    return ruvo::test::melodyInNoise(seconds, seed);
}

// The output of a program run through the shell (its standard error too).
std::string outputOf(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), &::pclose);
    if (!pipe)
        return out;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, got);
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// `bytes` with `count` bytes from `at` on replaced: zeros, or noise.
std::string damaged(std::string bytes, std::size_t at, std::size_t count, bool noise, std::uint32_t seed = 1)
{
    for (std::size_t i = at; i < at + count && i < bytes.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = noise ? static_cast<char>(seed >> 24) : '\0';
    }
    return bytes;
}

std::vector<short> readOn(pal::AudioFile& file, bool* failed = nullptr)
{
    return ruvo::test::readToTheEnd(file, failed);
}

Whole readWhole(const std::string& path)
{
    return ruvo::test::readWholeFile(path);
}

bool sameDamage(const std::vector<pal::AudioDamage>& a, const std::vector<pal::AudioDamage>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const pal::AudioDamage& x, const pal::AudioDamage& y) {
        return x.at == y.at && x.silence == y.silence && x.lost == y.lost && x.endsAudio == y.endsAudio;
    });
}

// The largest difference between two files' samples over `frames` frames
// from `from` (a large number when either ends before).
int farthest(const std::vector<short>& a, const std::vector<short>& b, std::int64_t from, std::int64_t frames)
{
    const auto first = static_cast<std::size_t>(from) * 2, last = static_cast<std::size_t>(from + frames) * 2;
    if (from < 0 || last > a.size() || last > b.size())
        return 1 << 16;
    int most = 0;
    for (std::size_t i = first; i < last; ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// A reader of the file opened afresh: seeks to 30 places in no order (each
// lands where reading `through` has the audio, sample for sample, for half a
// second), then reads from the start
// to the end. The damage it says then is what reading through says.
void checkSeeksAndDamageOnce(const std::string& path, const Whole& through)
{
    pal::AudioFile file;
    ASSERT_EQ(file.open(path), st::kOk);
    const auto length = static_cast<std::int64_t>(through.samples.size() / 2);
    constexpr std::uint32_t kRead = kRate / 2;
    std::uint32_t pick = 17;
    int off = 0;
    std::vector<short> got(kRead * 2);
    for (int i = 0; i < 30; ++i) {
        pick = pick * 1103515245u + 12345u;
        const std::int64_t to = static_cast<std::int64_t>((pick >> 8) % static_cast<std::uint32_t>(length - kRead));
        ASSERT_EQ(file.seek(to), st::kOk) << to;
        std::uint32_t frames = kRead;
        file.read(got.data(), frames);
        ASSERT_EQ(frames, kRead) << to;
        const std::vector<short> wanted(through.samples.begin() + to * 2, through.samples.begin() + (to + kRead) * 2);
        int worst = 0;
        for (std::size_t k = 0; k < got.size(); ++k)
            worst = std::max(worst, std::abs(got[k] - wanted[k]));
        off += worst > 0 ? 1 : 0;
    }
    EXPECT_EQ(off, 0) << "seeks of 30 that landed elsewhere than reading has the audio";
    ASSERT_EQ(file.seek(0), st::kOk);
    EXPECT_EQ(readOn(file), through.samples) << "read again from the start";
    EXPECT_TRUE(sameDamage(file.damage(), through.damage)) << "each stretch said once, at the same place";
}

}  // namespace

// Ogg Vorbis (oggenc, 30 s of a melody, stereo) damaged: 4 KB of zeros in
// the middle, 16 bytes of noise in each of 20 pages spread over the file,
// 16 bytes in its first audio page, a download cut at 60 % alone and with
// another file joined after it. Each hole (a run of damaged pages) is said
// once, where the audio of the page before it ends, and keeps its time in
// silence: the file is as long as the intact one, and the audio after each
// hole is the intact file's at the same time (oggdec, which warns "hole in
// data" for each hole inside the audio, puts it that much early); no more
// than its bytes could hold when the page after it claims hours, and then
// how much audio it held is not known. A cut
// link is said at its end, its lost audio not known, and ends the audio
// when it is last; the file joined after it follows on whole. Reading
// again, or after seeks, says the same; seeks land where reading is.
TEST(AudioFileLossyDamage, OggHolesKeepTheirTimeAndAreSaidOnceWhereTheyAre)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-ogg-holes");
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "a.wav", melody(30, 3), kRate, 2));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "b.wav", melody(12, 4), kRate, 2));
    for (const char* name : {"a", "b"}) {
        const std::string command = "oggenc -Q -o '" + dir + name + ".ogg' '" + dir + name + ".wav' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the oggenc program encodes it";
    }
    const std::string a = ruvo::test::readText(dir + "a.ogg"), b = ruvo::test::readText(dir + "b.ogg");
    const Whole intact = readWhole(dir + "a.ogg"), bAlone = readWhole(dir + "b.ogg");
    ASSERT_GT(intact.length, 29 * kRate);
    EXPECT_TRUE(intact.damage.empty()) << "an intact file says nothing";
    EXPECT_TRUE(readWhole(dir + "b.ogg").damage.empty());

    // The pages, where they start, and the first audio page (the first
    // that bears a granule position past the headers').
    const std::vector<std::string> pages = ruvo::test::oggPages(a);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0, at = 0; i < pages.size(); at += pages[i].size(), ++i)
        starts.push_back(at);
    std::size_t firstAudio = 0;
    while (firstAudio < pages.size() && ruvo::test::oggGranule(pages[firstAudio]) <= 0)
        ++firstAudio;
    ASSERT_GT(pages.size(), firstAudio + 60) << "pages of a few tenths of a second";
    // 16 bytes of noise in the middle of each of these pages.
    const auto inPages = [&](const std::vector<std::size_t>& hit) {
        std::string bytes = a;
        for (const std::size_t page : hit)
            bytes = damaged(bytes, starts[page] + pages[page].size() / 2, 16, true, static_cast<std::uint32_t>(page));
        return bytes;
    };
    std::vector<std::size_t> spots;
    for (std::size_t k = 0; k < 20; ++k)
        spots.push_back(firstAudio + 2 + k * (pages.size() - firstAudio - 4) / 20);
    const std::size_t middle = a.size() / 2;
    std::size_t zeroed = 0;  // the first page the zeros reach
    while (starts[zeroed] + pages[zeroed].size() <= middle)
        ++zeroed;

    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> holes;  // the first page of each hole
        bool startLost = false;           // the first audio page is lost
    };
    const Case cases[] = {
        {"zeros-4k", damaged(a, middle, 4096, false), {zeroed}},
        {"spots-16-bytes", inPages(spots), spots},
        {"first-audio-page", inPages({firstAudio}), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".ogg";
        ruvo::test::writeFile(path, c.bytes);
        const Whole r = readWhole(path);
        EXPECT_FALSE(r.failed);
        EXPECT_NEAR(static_cast<double>(r.length), static_cast<double>(intact.length), kRate / 10.0)
            << "the holes keep their time";
        ASSERT_EQ(static_cast<std::int64_t>(r.samples.size() / 2), r.length) << "reads as long as it says";
        ASSERT_EQ(r.damage.size(), c.holes.size() + (c.startLost ? 1 : 0)) << "each hole said once";
        const std::string oggdec = outputOf("oggdec -o /dev/null '" + path + "'");
        EXPECT_EQ(occurrences(oggdec, "hole in data"), c.holes.size()) << "as many holes as oggdec finds";
        for (std::size_t k = 0; k < r.damage.size(); ++k) {
            const pal::AudioDamage& d = r.damage[k];
            SCOPED_TRACE(k);
            const bool atStart = c.startLost && k == 0;
            // Where the audio of the whole page before the hole ends.
            const std::int64_t where = atStart ? 0 : ruvo::test::oggGranule(pages[c.holes[k - (c.startLost ? 1 : 0)] - 1]);
            EXPECT_NEAR(static_cast<double>(d.at), static_cast<double>(where), kRate / 10.0) << "where the hole is";
            EXPECT_GT(d.silence, 0) << "its time kept in silence";
            EXPECT_EQ(d.lost, 0);
            EXPECT_FALSE(d.endsAudio);
            // From half a second after the hole's silence on, the intact
            // file's audio at the same time.
            const std::int64_t after = d.at + d.silence + kRate / 2;
            EXPECT_LE(farthest(r.samples, intact.samples, after, kRate / 5), 2) << "the audio after it keeps its time";
        }
        checkSeeksAndDamageOnce(path, r);
    }

    // A hole whose next page claims to be hours on (its checksum right):
    // the silence is no more than the hole's bytes could hold, how much
    // audio it held is not known (its bytes could not hold what the page
    // claims), and the audio after it follows on.
    {
        std::string bytes = inPages({spots[10]});
        const std::size_t next = spots[10] + 1;
        std::string page = pages[next];
        for (int i = 0; i < 8; ++i)
            page[6 + static_cast<std::size_t>(i)] = static_cast<char>(((std::int64_t(1) << 40) >> (8 * i)) & 0xFF);
        bytes.replace(starts[next], page.size(), ruvo::test::sealedOggPage(page));
        const std::string path = dir + "claims-hours.ogg";
        ruvo::test::writeFile(path, bytes);
        const Whole r = readWhole(path);
        ASSERT_EQ(r.damage.size(), 1u);
        EXPECT_GT(r.damage[0].silence, 0);
        EXPECT_LT(r.damage[0].silence, 2 * kRate) << "no more than its bytes could hold";
        EXPECT_EQ(r.damage[0].lost, -1) << "not the hours the page claims";
        EXPECT_NEAR(static_cast<double>(r.length), static_cast<double>(intact.length), 2.0 * kRate);
        checkSeeksAndDamageOnce(path, r);
    }

    // A download cut at 60 %, alone and with another file joined after it.
    const std::string cut = a.substr(0, a.size() * 6 / 10);
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "cut, then another file" : "cut");
        const std::string path = dir + (joined ? "cut-joined.ogg" : "cut.ogg");
        ruvo::test::writeFile(path, joined ? cut + b : cut);
        const Whole r = readWhole(path);
        const std::int64_t cutLength = r.length - (joined ? bAlone.length : 0);
        EXPECT_GT(cutLength, 17 * kRate);
        EXPECT_LT(cutLength, 19 * kRate);
        EXPECT_EQ(farthest(r.samples, intact.samples, 0, cutLength), 0) << "the cut link as far as it goes";
        if (joined) {
            EXPECT_EQ(std::vector<short>(r.samples.begin() + cutLength * 2, r.samples.end()), bAlone.samples)
                << "the file joined after it follows on whole";
        }
        ASSERT_EQ(r.damage.size(), 1u);
        EXPECT_EQ(r.damage[0].at, cutLength) << "said where the cut link ends";
        EXPECT_EQ(r.damage[0].silence, 0);
        EXPECT_EQ(r.damage[0].lost, -1) << "what the rest held is not known";
        EXPECT_EQ(r.damage[0].endsAudio, !joined);
        EXPECT_EQ(occurrences(outputOf("oggdec -o /dev/null '" + path + "'"), "hole in data"), 0u);
        checkSeeksAndDamageOnce(path, r);
    }
}

// MP3s (lame, 30 s of a melody, stereo, at a constant and a variable bit
// rate) with 30 KB overwritten by noise in the middle, 1 KB of zeros there,
// cut at 60 %, and with 3 KB of noise after the end; intact, joined with
// themselves, and tagged (ID3v2 and ID3v1) and joined. A damaged stretch is
// said once, where the audio first differs from the intact file's, with
// the audio it held as what reading it lost (within a second: an estimate
// from the file's bit rate); mpg123 says it skips bytes there. At the end
// it ends the audio, its audio not known. The intact and joined files say
// nothing. Reading again, or after seeks, says the same; seeks land where
// reading is.
TEST(AudioFileLossyDamage, Mp3SkippedStretchesAreSaidOnceWhereTheyBegin)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3-skipped");
    const std::vector<short> samples = melody(30, 5);
    struct Encoding { const char* name; const char* options; };
    for (const Encoding& e : {Encoding{"cbr", "-b 128"}, Encoding{"vbr", "-V 2"}, Encoding{"tagged", "-b 128 --add-id3v2"}}) {
        SCOPED_TRACE(e.name);
        const std::string intactPath = dir + e.name + ".mp3";
        ASSERT_TRUE(ruvo::test::writeMp3WithLame(intactPath, samples, kRate, 2, e.options));
        const std::string bytes = ruvo::test::readText(intactPath);
        const Whole intact = readWhole(intactPath);
        ASSERT_GT(intact.length, 29 * kRate);
        EXPECT_TRUE(intact.damage.empty()) << "an intact file says nothing";
        const std::size_t middle = bytes.size() / 2;
        struct Variant
        {
            const char* name;
            std::string bytes;
            bool damage;          // one stretch said
            bool endsAudio;       // at the end
            const char* mpg123;   // what the mpg123 program says of it (null: nothing)
        };
        const Variant variants[] = {
            {"joined", bytes + bytes, false, false, nullptr},
            {"noise-30k", damaged(bytes, middle, 30 * 1024, true, 2), true, false, "Skipped"},
            {"zeros-1k", damaged(bytes, middle, 1024, false), true, false, "Skipped"},
            {"cut", bytes.substr(0, bytes.size() * 6 / 10), true, true, nullptr},
            {"noise-after", bytes + damaged(std::string(3000, '\0'), 0, 3000, true), true, true, "during resync"},
        };
        for (const Variant& v : variants) {
            if (std::string(e.name) != "cbr" && !(v.name == std::string("joined") || v.name == std::string("noise-30k")))
                continue;
            SCOPED_TRACE(v.name);
            const std::string path = dir + e.name + "-" + v.name + ".mp3";
            ruvo::test::writeFile(path, v.bytes);
            const Whole r = readWhole(path);
            ASSERT_EQ(static_cast<std::int64_t>(r.samples.size() / 2), r.length) << "reads as long as it says";
            ASSERT_EQ(r.damage.size(), v.damage ? 1u : 0u);
            const std::string mpg123 = outputOf("mpg123 --resync-limit -1 -w /dev/null '" + path + "'");
            if (v.mpg123)
                EXPECT_GE(occurrences(mpg123, v.mpg123), 1u) << "the mpg123 program says it skips bytes";
            else
                EXPECT_EQ(occurrences(mpg123, "resync"), 0u);
            if (v.damage) {
                const pal::AudioDamage& d = r.damage[0];
                EXPECT_EQ(d.endsAudio, v.endsAudio);
                if (v.endsAudio) {
                    EXPECT_EQ(d.at, r.length) << "said where the audio ends";
                    EXPECT_EQ(d.lost, -1);
                } else {
                    std::int64_t differs = 0;
                    while (differs < r.length && farthest(r.samples, intact.samples, differs, 1) <= 2)
                        ++differs;
                    EXPECT_NEAR(static_cast<double>(d.at), static_cast<double>(differs), kRate * 0.1)
                        << "said where the audio first differs";
                    const double lostReading = static_cast<double>(intact.length - r.length + d.silence);
                    EXPECT_NEAR(static_cast<double>(d.lost), lostReading, kRate) << "the audio it held, estimated";
                }
            }
            checkSeeksAndDamageOnce(path, r);
        }
    }
}

// Ogg Vorbis (oggenc, 30 s of a melody, stereo) with pages cut out of its
// middle, their bytes gone: one page, whose time the granule positions
// after it bear out, keeps its time in silence, nothing said lost, and the
// audio after it is the intact file's at the same time (oggdec finds the
// hole there); three pages, the granule positions after them claiming ten
// hours more than the audio they held, keep no more time than three pages
// could hold, and how much audio they held is not known: no note names the
// ten hours lost. Reading again, or after seeks, says the same; seeks land
// where reading is.
TEST(AudioFileLossyDamage, OggPagesCutOutKeepNoMoreTimeThanPagesCouldHold)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-ogg-cut-out");
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "a.wav", melody(30, 3), kRate, 2));
    ASSERT_EQ(std::system(("oggenc -Q -o '" + dir + "a.ogg' '" + dir + "a.wav' 2>/dev/null").c_str()), 0);
    const Whole intact = readWhole(dir + "a.ogg");
    const std::vector<std::string> pages = ruvo::test::oggPages(ruvo::test::readText(dir + "a.ogg"));
    const std::size_t middle = pages.size() / 2;
    ASSERT_GT(ruvo::test::oggGranule(pages[middle - 1]), 10 * kRate);
    const std::int64_t pageTime = ruvo::test::oggGranule(pages[middle]) - ruvo::test::oggGranule(pages[middle - 1]);
    constexpr std::int64_t kTenHours = std::int64_t(36000) * kRate;
    struct Case
    {
        const char* name;
        std::size_t cut;        // pages cut out from the middle
        std::int64_t claimed;   // added to the granule positions after them
    };
    for (const Case& c : {Case{"one-page", 1, 0}, Case{"three-pages-ten-hours-on", 3, kTenHours}}) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ruvo::test::oggPagesCutOut(ruvo::test::readText(dir + "a.ogg"), c.cut, c.claimed);
        const std::string path = dir + c.name + ".ogg";
        ruvo::test::writeFile(path, bytes);
        const Whole r = readWhole(path);
        EXPECT_FALSE(r.failed);
        ASSERT_EQ(r.damage.size(), 1u) << "said once";
        const pal::AudioDamage& d = r.damage[0];
        EXPECT_NEAR(static_cast<double>(d.at), static_cast<double>(ruvo::test::oggGranule(pages[middle - 1])), kRate / 10.0)
            << "where the audio of the page before ends";
        EXPECT_FALSE(d.endsAudio);
        EXPECT_EQ(occurrences(outputOf("oggdec -o /dev/null '" + path + "'"), "hole in data"), 1u);
        if (c.claimed == 0) {
            EXPECT_NEAR(static_cast<double>(d.silence), static_cast<double>(pageTime), kRate / 20.0)
                << "the page's time kept in silence";
            EXPECT_EQ(d.lost, 0) << "nothing said lost";
            EXPECT_NEAR(static_cast<double>(r.length), static_cast<double>(intact.length), kRate / 10.0);
            EXPECT_LE(farthest(r.samples, intact.samples, d.at + d.silence + kRate / 2, kRate / 5), 2)
                << "the audio after it keeps its time";
        } else {
            EXPECT_GT(d.silence, 0);
            EXPECT_LE(d.silence, static_cast<std::int64_t>(c.cut) * 2 * pageTime + 4096)
                << "no more than three pages could hold";
            EXPECT_EQ(d.lost, -1) << "how much audio the pages held is not known";
            EXPECT_LT(r.length, intact.length + 3 * kRate);
        }
        checkSeeksAndDamageOnce(path, r);
    }
}
