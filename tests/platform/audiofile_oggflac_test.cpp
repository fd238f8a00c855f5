// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC in Ogg (what `flac --ogg` makes), whole, damaged as disks and
// downloads damage files, and chained with a Vorbis file, against the flac
// program's own reading of it; a FLAC of only its header.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/ogg_damage.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace st = pal::status;

constexpr int kRate = 44100;

// The file read front to back at its own rate in 16 bits; `failed` tells
// whether a read said the file is damaged.
std::vector<short> readThrough(pal::AudioFile& file, bool& failed)
{
    std::vector<short> all, block(4096 * 2);
    failed = false;
    for (;;) {
        std::uint32_t frames = 4096;
        const int status = file.read(block.data(), frames);
        all.insert(all.end(), block.begin(), block.begin() + frames * 2);
        failed = failed || status != st::kOk;
        if (frames == 0 || status != st::kOk)
            return all;
    }
}

// The file at `path` opened and read through: its length (-1: it did not
// open) and its audio, as readThrough.
std::vector<short> openAndReadThrough(pal::AudioFile& file, const std::string& path, std::int64_t& length, bool& failed)
{
    length = -1;
    failed = true;
    if (file.open(path) != st::kOk || file.lengthFrames(length) != st::kOk)
        return {};
    return readThrough(file, failed);
}

// Of 20 seeks in no order (from `seed`), each followed by a read of 4096
// frames, how many land elsewhere than `ours`, the file read through, has
// the audio (or fail).
int seeksElsewhere(pal::AudioFile& file, const std::vector<short>& ours, std::uint32_t seed)
{
    const auto length = static_cast<std::uint32_t>(ours.size() / 2);
    int off = 0;
    std::vector<short> got(4096 * 2);
    for (int i = 0; i < 20; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t to = (seed >> 8) % (length - 4096);
        std::uint32_t frames = 4096;
        const bool read = file.seek(to) == st::kOk && file.read(got.data(), frames) == st::kOk && frames == 4096;
        off += read && std::equal(got.begin(), got.end(), ours.begin() + std::ptrdiff_t(to) * 2) ? 0 : 1;
    }
    return off;
}

}  // namespace

// A stretch of zeros, of noise, a large stretch of zeros, a download cut
// short, a damaged frame in a page whose checksum is right: the audio is the flac program's, sample for sample (the frames of
// a lost page silence where it has them silent), up to where a file cut
// short ends, where the reader says the audio ends; each hole is said once,
// where the flac program's audio first differs from the intact file's, with
// its silence; seeks in no order land where reading is; the intact file
// says nothing.
TEST(AudioFileOggFlac, ReadsAsTheFlacProgramAndSaysEachHoleOnce)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-oggflac");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, 20 * kRate), kRate, 2);
    const std::string intact = ruvo::test::encodeFlac(dir + "tone.wav", dir + "intact.oga", "--ogg");
    ASSERT_FALSE(intact.empty());
    const std::vector<short> intactAudio = ruvo::test::referenceDecoding(dir + "intact.oga");
    struct Case
    {
        const char* name;
        std::string bytes;
        bool damaged;
        bool cut;
    };
    const std::size_t middle = intact.size() / 2;
    // 16 bytes of noise inside the middle page, its checksum made right: a
    // file whose pages are whole, one frame of it damaged.
    std::string resealed;
    {
        const std::vector<std::string> pages = ruvo::test::oggPages(intact);
        for (std::size_t i = 0; i < pages.size(); ++i)
            resealed += i == pages.size() / 2 ? ruvo::test::sealedOggPage(ruvo::test::damagedBytes(
                                                    pages[i], pages[i].size() / 2, 16, true))
                                              : pages[i];
    }
    const Case cases[] = {
        {"intact", intact, false, false},
        {"zeros-4k", ruvo::test::damagedBytes(intact, middle, 4096), true, false},
        {"noise-3000", ruvo::test::damagedBytes(intact, intact.size() / 4, 3000, true), true, false},
        {"zeros-300k", ruvo::test::damagedBytes(intact, middle, 300 * 1024), true, false},
        {"cut", intact.substr(0, intact.size() * 6 / 10), true, true},
        {"frame-in-a-whole-page", resealed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".oga";
        ruvo::test::writeFile(path, c.bytes);
        const std::vector<short> theirs = ruvo::test::referenceDecoding(path);
        ASSERT_FALSE(theirs.empty());

        pal::AudioFile file;
        std::int64_t length = 0;
        bool failed = false;
        const std::vector<short> ours = openAndReadThrough(file, path, length, failed);
        ASSERT_EQ(static_cast<std::int64_t>(ours.size() / 2), length) << "as long as it says";
        EXPECT_EQ(failed, c.cut) << "the audio of a file cut short ends in damage";
        if (c.cut) {
            ASSERT_LE(ours.size(), theirs.size());
            EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin())) << "the flac program's audio up to there";
        } else {
            EXPECT_EQ(ours, theirs) << "the flac program's audio";
        }
        const std::vector<pal::AudioDamage> damage = file.damage();
        ASSERT_EQ(damage.size(), c.damaged ? 1u : 0u);
        if (c.cut) {
            EXPECT_TRUE(damage[0].endsAudio);
            EXPECT_EQ(damage[0].at, length);
        } else if (c.damaged) {
            const double place = ruvo::test::firstDifference(theirs, intactAudio, 2, kRate);
            EXPECT_NEAR(static_cast<double>(damage[0].at) / kRate, place, 0.1);
            EXPECT_GT(damage[0].silence, 0);
            EXPECT_EQ(damage[0].lost, 0);
            EXPECT_FALSE(damage[0].endsAudio);
        }

        EXPECT_EQ(seeksElsewhere(file, ours, 29), 0) << "seeks of 20 that landed elsewhere than reading has the audio";
        EXPECT_EQ(file.damage().size(), damage.size()) << "a hole read again is said once";
    }
}

// FLAC in Ogg (30 s) with one page lost near its end, the frames after it
// numbered 37 s on (the pages of a longer encoding, numbered on from the
// page lost): the hole keeps no more silence than the page lost could
// hold, so the audio is about as long as the pages hold, what comes before
// the hole is the flac program's audio (which ends where STREAMINFO's
// total does), and what comes after it is the flac program's audio of the
// longer encoding's last pages. The hole is said once, how much audio it
// held not known; seeks land where reading is.
TEST(AudioFileOggFlac, AHoleKeepsNoMoreSilenceThanItsPagesCouldHold)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-oggflac-renumbered");
    const ruvo::test::RenumberedOggFlac made = ruvo::test::renumberedOggFlac(dir);
    ASSERT_FALSE(made.bytes.empty());
    const std::string path = dir + "renumbered.oga";
    const std::vector<short> theirs = ruvo::test::referenceDecoding(path);
    ASSERT_FALSE(theirs.empty());

    pal::AudioFile file;
    std::int64_t length = 0;
    bool failed = false;
    const std::vector<short> ours = openAndReadThrough(file, path, length, failed);
    ASSERT_EQ(static_cast<std::int64_t>(ours.size() / 2), length) << "as long as it says";
    EXPECT_FALSE(failed);
    EXPECT_LT(length, made.before + made.after + 2 * kRate) << "the pages' audio and no more than a page's silence";
    const std::vector<pal::AudioDamage> damage = file.damage();
    ASSERT_EQ(damage.size(), 1u);
    const double place = ruvo::test::firstDifference(theirs, ours, 2, kRate);
    EXPECT_NEAR(static_cast<double>(damage[0].at) / kRate, place, 0.1) << "where the flac program's audio breaks off";
    EXPECT_LT(damage[0].silence, kRate) << "no more than a page could hold";
    EXPECT_EQ(damage[0].lost, -1) << "not the 37 s the numbers claim";
    EXPECT_FALSE(damage[0].endsAudio);
    const std::size_t tail = 5 * kRate * 2;
    ASSERT_GT(ours.size(), tail);
    const std::vector<short> longer = ruvo::test::referenceDecoding(dir + "long.oga");
    EXPECT_TRUE(std::equal(ours.end() - static_cast<std::ptrdiff_t>(tail), ours.end(),
                           longer.end() - static_cast<std::ptrdiff_t>(tail)))
        << "the audio after the hole is the flac program's";

    EXPECT_EQ(seeksElsewhere(file, ours, 31), 0) << "seeks of 20 that landed elsewhere than reading has the audio";
    EXPECT_EQ(file.damage().size(), 1u) << "said once";

    // With 4 KB zeroed before the hole too (a hole that keeps its time, in
    // a file whose frames do not all lie at their numbers): a second reader,
    // which finds the file counted, reads and says what the first did.
    const std::string zeroed = dir + "renumbered-zeroed.oga";
    ruvo::test::writeFile(zeroed, ruvo::test::damagedBytes(made.bytes, made.bytes.size() / 3, 4096));
    pal::AudioFile first, second;
    std::int64_t firstLength = 0, secondLength = 0;
    const std::vector<short> firstAudio = openAndReadThrough(first, zeroed, firstLength, failed);
    const std::vector<short> secondAudio = openAndReadThrough(second, zeroed, secondLength, failed);
    ASSERT_EQ(first.damage().size(), 2u);
    EXPECT_GT(first.damage()[0].silence, 0) << "the zeroed hole keeps its time";
    EXPECT_EQ(secondLength, firstLength);
    EXPECT_TRUE(secondAudio == firstAudio) << "the second reader reads what the first did";
    EXPECT_EQ(second.damage().size(), 2u);
}

// FLAC in Ogg with an Ogg Vorbis file joined after it: the FLAC is read,
// and the Vorbis link is said to be passed over where the FLAC ends.
TEST(AudioFileOggFlac, ALinkJoinedAfterItIsPassedOver)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-oggflac-chained");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, 2 * kRate), kRate, 2);
    const std::string flac = ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.oga", "--ogg");
    ASSERT_EQ(std::system(("oggenc -Q -o '" + dir + "tone.ogg' '" + dir + "tone.wav' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("lame --quiet '" + dir + "tone.wav' '" + dir + "tone.mp3' 2>/dev/null").c_str()), 0);
    ruvo::test::writeFile(dir + "chained.ogg", flac + ruvo::test::readText(dir + "tone.ogg"));
    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "chained.ogg"), st::kOk);
    bool failed = false;
    EXPECT_EQ(readThrough(file, failed), ruvo::test::referenceDecoding(dir + "tone.oga"));
    EXPECT_FALSE(failed);
    ASSERT_EQ(file.passedOver().size(), 1u);
    EXPECT_EQ(file.passedOver()[0].why, pal::AudioPassedOver::Why::NotFirst);
    EXPECT_EQ(file.passedOver()[0].codec, "Vorbis");
    EXPECT_EQ(file.passedOver()[0].at, 2 * kRate);
    EXPECT_TRUE(file.damage().empty());
}

// A FLAC of only its header (its first 42 bytes, the marker and STREAMINFO)
// holds no audio, and says so; so does FLAC in Ogg of only its header pages
// (those before the first that has a granule position).
TEST(AudioFileFlacHeader, AFlacOfOnlyItsHeaderHoldsNoAudio)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-header");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, kRate), kRate, 2);
    const std::string flac = ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.flac");
    ASSERT_GT(flac.size(), 42u);
    ruvo::test::writeFile(dir + "header.flac", flac.substr(0, 42));
    const std::string ogg = ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.oga", "--ogg");
    ruvo::test::writeFile(dir + "header.oga", ogg.substr(0, ruvo::test::headersEnd(ogg, "oga")));
    for (const char* name : {"header.flac", "header.oga"}) {
        pal::AudioFile file;
        EXPECT_EQ(file.open(dir + name), st::kFileNoAudio) << name;
    }
    EXPECT_EQ(pal::fileStatusText(st::kFileNoAudio), "The audio file holds no audio, only its headers");
}

// A FLAC, FLAC in Ogg, Ogg Vorbis or MP3 file in which no audio can be read
// (the flac program, oggdec and mpg123 read none of it either) is refused,
// said by what follows its headers (an MP3's: the Info frame that gives its
// length): nothing (its metadata, padding too, and no frame; an ID3v1 tag at
// the end is no audio), the start of its audio cut short (a download cut
// after its headers), or bytes that are no audio (every frame zeroed or
// overwritten).
TEST(AudioFileFlacHeader, AStreamWithNoReadableAudioIsSaidByWhatFollowsItsHeaders)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-no-audio");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(kRate, kRate), kRate, 2);
    ASSERT_EQ(std::system(("oggenc -Q -o '" + dir + "tone.ogg' '" + dir + "tone.wav' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("lame --quiet '" + dir + "tone.wav' '" + dir + "tone.mp3' 2>/dev/null").c_str()), 0);
    const struct
    {
        const char* kind;
        std::string bytes;
    } streams[] = {
        {"flac", ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.flac")},
        {"oga", ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.oga", "--ogg")},
        {"ogg", ruvo::test::readText(dir + "tone.ogg")},
        {"mp3", ruvo::test::readText(dir + "tone.mp3")},
    };
    for (const auto& stream : streams) {
        const std::size_t headers = ruvo::test::headersEnd(stream.bytes, stream.kind);
        ASSERT_LT(headers + 300, stream.bytes.size()) << stream.kind;
        const struct
        {
            const char* name;
            std::string bytes;
            int status;
        } cases[] = {
            {"headers", stream.bytes.substr(0, headers), st::kFileNoAudio},
            {"tagged", stream.bytes.substr(0, headers) + "TAG" + std::string(125, ' '), st::kFileNoAudio},
            {"cut", stream.bytes.substr(0, headers + 300), st::kFileCutAfterHeaders},
            {"zeroed", ruvo::test::damagedBytes(stream.bytes, headers, stream.bytes.size()), st::kFileNoReadableAudio},
            {"noise", ruvo::test::damagedBytes(stream.bytes, headers, stream.bytes.size(), true),
             st::kFileNoReadableAudio},
        };
        for (const auto& c : cases) {
            const std::string path = dir + c.name + "." + stream.kind;
            SCOPED_TRACE(path);
            ruvo::test::writeFile(path, c.bytes);
            pal::AudioFile file;
            EXPECT_EQ(file.open(path), c.status);
            EXPECT_FALSE(file.isOpen());
            EXPECT_TRUE(ruvo::test::referenceDecoding(path).empty());
        }
    }
    EXPECT_EQ(pal::fileStatusText(st::kFileCutAfterHeaders),
              "The audio file holds no audio, only its headers: it is cut short after them");
    EXPECT_EQ(pal::fileStatusText(st::kFileNoReadableAudio),
              "The audio file holds no audio that can be read: it is damaged");
}
