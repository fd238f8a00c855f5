// SPDX-License-Identifier: GPL-3.0-or-later
// Chained Ogg files whose links claim what they do not hold (a rate no
// recording has, granule positions over packets that are no audio) or cannot
// be read (another codec, a link whose first pages are lost): each costs
// what it holds, and what is passed over is noted where the audio after it
// follows on.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace st = pal::status;
using Why = pal::AudioPassedOver::Why;

namespace {

std::vector<short> tone(int rate, double seconds, double hz)
{
    std::vector<short> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return samples;
}

// What a file reads as: its length, the frames read (mono or the first
// channel), whether the read that reached the end said damage, and the
// notes of what was passed over.
struct Reading
{
    std::int64_t length = -1;
    std::vector<short> samples;
    bool damagedEnd = false;
    std::vector<pal::AudioPassedOver> passedOver;
    std::vector<pal::AudioDamage> damage;
};

Reading readWhole(const std::string& path)
{
    Reading r;
    pal::AudioFile file;
    if (file.open(path) != st::kOk)
        return r;
    file.lengthFrames(r.length);
    pal::AudioFileFormat format;
    file.fileFormat(format);
    r.passedOver = file.passedOver();
    // Nothing is read of a file that claims far more than a few links hold.
    if (r.length > 100 * static_cast<std::int64_t>(format.sampleRate))
        return r;
    const auto channels = static_cast<std::size_t>(format.channels);
    std::vector<short> block(4096 * channels);
    for (;;) {
        std::uint32_t frames = 4096;
        const int status = file.read(block.data(), frames);
        for (std::size_t f = 0; f < frames; ++f)
            r.samples.push_back(block[f * channels]);
        if (frames == 0 || status != st::kOk) {
            r.damagedEnd = status == st::kFileInvalid;
            break;
        }
    }
    r.damage = file.damage();
    return r;
}

}  // namespace

// Links of 2 s (Vorbis, mono, 22.05 kHz) joined with links that claim or
// hold something else. A link whose header says a rate that is not read
// (below 1000 Hz, above 768 kHz, below a sixteenth of the first link's:
// 1378 Hz in 22.05 kHz; 1379 Hz is read, converted) is damage: at the end
// of the file the audio ends before it and the last read says damage; in
// the middle it is passed over and noted, and the link after it follows on,
// sample for sample as it reads alone. A link of packets that are no audio
// whose pages claim half a long block a packet (of 2048, and of 8192 in its
// header) holds nothing; one of audio packets of the short block holds
// what they decode to, not what the pages claim. Links of another codec (Opus, FLAC in Ogg) and
// the rest of a link whose first pages are lost are passed over and noted;
// of a file whose first link is Opus the first link is read and the
// links after it are noted.
TEST(AudioFileOggLinks, LinksCostWhatTheyHoldAndWhatIsNotReadIsNoted)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-ogg-links");
    const int rate = 22050;
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "a.ogg", tone(rate, 2, 440), rate, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "b.ogg", tone(rate, 2, 660), rate, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "opus.ogg", tone(48000, 2, 550), 48000, 1, SF_FORMAT_OGG | SF_FORMAT_OPUS));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "f.wav", tone(rate, 2, 330), rate, 1));
    const std::string flacCommand = "flac -s -f --ogg -o '" + dir + "f.oga' '" + dir + "f.wav' 2>/dev/null";
    ASSERT_EQ(std::system(flacCommand.c_str()), 0) << "the flac program writes FLAC in Ogg";
    const std::string a = ruvo::test::readText(dir + "a.ogg"), b = ruvo::test::readText(dir + "b.ogg");
    const std::string opus = ruvo::test::readText(dir + "opus.ogg"), flac = ruvo::test::readText(dir + "f.oga");
    const Reading aAlone = readWhole(dir + "a.ogg"), bAlone = readWhole(dir + "b.ogg");
    const Reading opusAlone = readWhole(dir + "opus.ogg");
    ASSERT_GT(aAlone.length, rate);
    ASSERT_EQ(static_cast<std::int64_t>(bAlone.samples.size()), bAlone.length);
    const std::int64_t lengthA = aAlone.length, lengthB = bAlone.length;
    const auto claiming = [&](std::uint32_t hz) { return ruvo::test::vorbisLinkClaimingRate(b, hz); };
    // Packets of silence of the short block under granule positions of half
    // the long block: they hold what the oggdec program decodes of them.
    const std::string shortBlocks = ruvo::test::vorbisLinkOfOneBytePackets(a, 20, 0);
    ruvo::test::writeFile(dir + "short-blocks.ogg", shortBlocks);
    const std::string oggdec = "oggdec -Q -R -o '" + dir + "short-blocks.raw' '" + dir + "short-blocks.ogg' 2>/dev/null";
    ASSERT_EQ(std::system(oggdec.c_str()), 0) << "the oggdec program decodes the link";
    const auto shortBlocksHold = static_cast<std::int64_t>(ruvo::test::readText(dir + "short-blocks.raw").size() / 2);
    ASSERT_GT(shortBlocksHold, 0);
    ASSERT_LT(shortBlocksHold, 20 * 255 * 1024 / 4) << "far less than the granule positions claim";
    // A note: why, the codec named, and where (-1: at the first link's end).
    struct Note { Why why; const char* codec; long rate; };
    struct Case
    {
        const char* name;
        std::string bytes;
        std::int64_t length;
        bool damagedEnd;
        std::vector<Note> notes;
        bool bFollows;  // link b is read right after the first link
    };
    const Case cases[] = {
        {"claims-1-hz-last", a + claiming(1), lengthA, true, {}, false},
        {"claims-10-hz-last", a + claiming(10), lengthA, true, {}, false},
        {"claims-1378-hz-last", a + claiming(1378), lengthA, true, {}, false},
        {"claims-800-khz-last", a + claiming(800000), lengthA, true, {}, false},
        {"claims-1379-hz-last", a + claiming(1379), lengthA + std::llround(lengthB * 22050.0 / 1379), false, {}, false},
        {"claims-1-hz-inside", a + claiming(1) + b, lengthA + lengthB, false, {{Why::Rate, "Vorbis", 1}}, true},
        {"no-audio-first", ruvo::test::vorbisLinkOfOneBytePackets(a, 300, 1) + b, lengthB, false, {}, false},
        {"no-audio-8192-first", ruvo::test::vorbisLinkOfOneBytePackets(a, 300, 1, 13) + b, lengthB, false, {}, false},
        {"no-audio-inside", a + ruvo::test::vorbisLinkOfOneBytePackets(a, 300, 1, 13) + b, lengthA + lengthB, false, {}, true},
        {"short-blocks-first", shortBlocks + b, shortBlocksHold + lengthB, false, {}, false},
        {"opus-inside", a + opus + b, lengthA + lengthB, false, {{Why::OtherCodec, "Opus", 0}}, true},
        {"flac-inside", a + flac + b, lengthA + lengthB, false, {{Why::OtherCodec, "FLAC", 0}}, true},
        {"first-page-lost-inside", a + ruvo::test::oggLinkWithoutItsStart(b, 1) + b, lengthA + lengthB, false,
         {{Why::StartLost, "", 0}}, true},
        {"header-pages-lost-last", a + ruvo::test::oggLinkWithoutItsStart(b, 2), lengthA, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".ogg";
        ruvo::test::writeFile(path, c.bytes);
        const Reading r = readWhole(path);
        ASSERT_EQ(r.length, c.length) << "as long as the links it reads";
        EXPECT_EQ(static_cast<std::int64_t>(r.samples.size()), r.length) << "reads as long as it says";
        EXPECT_EQ(r.damagedEnd, c.damagedEnd) << "the last read says whether the file ends damaged";
        EXPECT_TRUE(r.damage.empty()) << "the links read are whole: what is not read is said as passed over";
        ASSERT_EQ(r.passedOver.size(), c.notes.size());
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(r.passedOver[i].why, c.notes[i].why);
            EXPECT_EQ(r.passedOver[i].codec, c.notes[i].codec);
            EXPECT_EQ(r.passedOver[i].rate, c.notes[i].rate);
            EXPECT_EQ(r.passedOver[i].at, lengthA) << "where the audio after it follows on";
        }
        if (c.bFollows && static_cast<std::int64_t>(r.samples.size()) == lengthA + lengthB) {
            const std::vector<short> after(r.samples.begin() + lengthA, r.samples.end());
            EXPECT_EQ(after, bAlone.samples) << "the link after it follows on, as it reads alone";
        }
    }

    // An Ogg file whose first link is Opus: that link is read, and the link
    // after it is noted.
    ruvo::test::writeFile(dir + "opus-first.ogg", opus + b);
    const Reading r = readWhole(dir + "opus-first.ogg");
    EXPECT_EQ(r.length, opusAlone.length);
    EXPECT_EQ(static_cast<std::int64_t>(r.samples.size()), opusAlone.length);
    EXPECT_FALSE(r.damagedEnd);
    ASSERT_EQ(r.passedOver.size(), 1u);
    EXPECT_EQ(r.passedOver[0].why, Why::NotFirst);
    EXPECT_EQ(r.passedOver[0].codec, "Vorbis");
    EXPECT_EQ(r.passedOver[0].at, opusAlone.length);
}
