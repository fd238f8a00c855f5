// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file reader on files the tests make (WAV with the program's
// writer, MP3 with lame, 24-bit WAV with sox).
#include "model/wavereader.h"
#include "platform/status.h"
#include "tests/model/wav_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace {

short tone(int frame, int channel, int rate)
{
    return static_cast<short>(std::lround(12000 * std::sin(2 * M_PI * 441.0 * frame / rate + channel)));
}

class WaveReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = ruvo::test::scratchDir("wavereader");
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "s44.wav", 44100, 2, 44100,
                                           [](int f, int c) { return tone(f, c, 44100); }));
        ASSERT_TRUE(ruvo::test::writeWav16(dir + "m22.wav", 22050, 1, 5000,
                                           [](int f, int) { return static_cast<short>(f * 5 - 12000); }));
        haveLame = ruvo::test::haveProgram("lame")
                   && ruvo::test::run("lame --quiet " + dir + "s44.wav " + dir + "s44.mp3");
    }
    static std::string dir;
    static bool haveLame;
};
std::string WaveReaderTest::dir;
bool WaveReaderTest::haveLame = false;

}  // namespace

TEST_F(WaveReaderTest, IdentifyDescribesAndReleases)
{
    TWaveReader r;
    ASSERT_TRUE(r.Identify(dir + "s44.wav"));
    EXPECT_FALSE(r.isOpen);
    EXPECT_EQ(r.fileRef, nullptr);
    EXPECT_TRUE(r.infoValid);
    EXPECT_EQ(r.fileKind, 1u);
    EXPECT_FALSE(r.isCompressed);
    EXPECT_EQ(r.fileBits, 16);
    EXPECT_EQ(r.fileChannels, 2);
    EXPECT_EQ(r.fileSampleRate, 44100u);
    EXPECT_EQ(r.fileFrames, 44100u);
    EXPECT_EQ(r.fileSize, 46 + 44100 * 4);
    EXPECT_EQ(r.bytesPerSecond, 44100u * 4);

    if (!haveLame)
        GTEST_SKIP() << "lame is not installed";
    ASSERT_TRUE(r.Identify(dir + "s44.mp3"));
    EXPECT_FALSE(r.isOpen);
    EXPECT_TRUE(r.infoValid);
    EXPECT_EQ(r.fileKind, 2u);
    EXPECT_TRUE(r.isCompressed);
    EXPECT_EQ(r.fileBits, 0);

    // Open(path) of a compressed file: its own rate and channels at 16 bits.
    ASSERT_TRUE(r.Open(dir + "s44.mp3"));
    EXPECT_TRUE(r.isOpen);
    EXPECT_EQ(r.clientSampleRate, 44100u);
    EXPECT_EQ(r.clientChannels, 2);
    EXPECT_EQ(r.clientBits, 16);
    EXPECT_EQ(r.clientBytesPerFrame, 4);
    EXPECT_EQ(r.clientFormat.formatFlags, TStreamFormat::kFlagIsSignedInteger);
    std::vector<short> buffer(2 * 50000);
    const unsigned got = r.ReadSamples(buffer.data(), 50000);
    EXPECT_NEAR(static_cast<double>(got), 44100.0, 1200.0);
}

// A 44100 Hz file of 44100 frames read at 22050 Hz: 22050 client frames, and
// client frame 11025 is file frame 22050.
TEST_F(WaveReaderTest, ClientRateScalesLengthAndSeeks)
{
    TWaveReader r;
    ASSERT_TRUE(r.Open(dir + "s44.wav", 22050, 2, 16));
    EXPECT_EQ(r.clientFrames, 22050u);
    EXPECT_EQ(r.bytesPerSecond, 22050u * 4);
    ASSERT_TRUE(r.SetCurSample(11025));
    EXPECT_EQ(r.curSample, 11025u);
    std::int64_t position = 0;
    ASSERT_EQ(r.fileRef->tell(position), 0);
    EXPECT_EQ(position, 22050);
    std::vector<short> buffer(2 * 200);
    ASSERT_EQ(r.ReadSamples(buffer.data(), 200), 200u);
    EXPECT_EQ(r.curSample, 11225u);
    for (int i = 50; i < 200; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(buffer[2 * i + c], tone(22050 + 2 * i, c, 44100), 40) << i;
    EXPECT_TRUE(r.SetCurSample(11225));  // the current position: nothing to do

    // Back at the file's own rate the length is the file's again.
    ASSERT_TRUE(r.Open(44100, 2, 16));
    EXPECT_EQ(r.clientFrames, 44100u);
}

TEST_F(WaveReaderTest, ReopenAfterIdentifyOrCloseAll)
{
    TWaveReader r;
    r.CloseAll();
    EXPECT_FALSE(r.Open(22050, 1, 16));  // no file named yet

    ASSERT_TRUE(r.Identify(dir + "m22.wav"));
    ASSERT_TRUE(r.Open(22050, 1, 16));
    EXPECT_TRUE(r.isOpen);
    std::vector<short> buffer(6000);
    ASSERT_EQ(r.ReadSamples(buffer.data(), 6000), 5000u);
    for (int f = 0; f < 5000; ++f)
        ASSERT_EQ(buffer[f], f * 5 - 12000);
    EXPECT_EQ(r.curSample, 5000u);
    EXPECT_EQ(r.ReadSamples(buffer.data(), 10), 0u);  // at the end
    EXPECT_EQ(r.curSample, 5000u);
    EXPECT_EQ(r.ReadSamples(buffer.data(), 0), 0u);

    r.Close();  // keeps the description
    EXPECT_FALSE(r.isOpen);
    EXPECT_TRUE(r.infoValid);
    EXPECT_EQ(r.fileChannels, 1);
    EXPECT_EQ(r.clientFrames, 0u);
    EXPECT_EQ(r.ReadSamples(buffer.data(), 10), 0u);
    EXPECT_FALSE(r.SetCurSample(3));

    r.CloseAll();  // keeps only the name
    EXPECT_FALSE(r.infoValid);
    EXPECT_EQ(r.fileChannels, 0);
    EXPECT_EQ(r.fileName.str(), dir + "m22.wav");
    ASSERT_TRUE(r.Open(22050, 2, 16));  // mono file, stereo client
    ASSERT_EQ(r.ReadSamples(buffer.data(), 10), 10u);
    EXPECT_EQ(buffer[2], -11995);
    EXPECT_EQ(buffer[3], -11995);
}

TEST_F(WaveReaderTest, ClientWidths)
{
    struct Case { unsigned short bits; std::uint32_t flags; std::uint16_t bytesPerFrame; std::uint32_t bitsPerChannel; };
    const Case cases[] = {{8, 0, 2, 8}, {16, 4, 4, 16}, {0, 4, 4, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TWaveReader r;
        ASSERT_TRUE(r.Open(dir + "s44.wav", 44100, 2, c.bits));
        EXPECT_EQ(r.clientFormat.formatID, TStreamFormat::kLinearPCM);
        EXPECT_EQ(r.clientFormat.formatFlags, c.flags);
        EXPECT_EQ(r.clientBytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(r.clientFormat.bytesPerPacket, c.bytesPerFrame);
        EXPECT_EQ(r.clientFormat.framesPerPacket, 1u);
        EXPECT_EQ(r.clientFormat.bitsPerChannel, c.bitsPerChannel);
        std::vector<unsigned char> bytes(c.bytesPerFrame * 10);
        ASSERT_EQ(r.ReadSamples(bytes.data(), 10), 10u);
        if (c.bits == 8) {  // unsigned: silence is 128, the tone's sample ~ 128 + s/256
            EXPECT_NEAR(bytes[2], 128 + tone(1, 0, 44100) / 256.0, 1.0);
        }
    }
}

TEST_F(WaveReaderTest, FilesWithoutAudioFailWithStatusAndText)
{
    ruvo::test::writeFile(dir + "empty.wav", "");
    ruvo::test::writeFile(dir + "text.mp3", "not audio at all");
    const std::vector<char> good = ruvo::test::readFile(dir + "m22.wav");
    ruvo::test::writeFile(dir + "cut.wav", std::string(good.begin(), good.begin() + 20));
    std::filesystem::create_directories(dir + "folder.wav");

    for (const char* name : {"empty.wav", "text.mp3", "cut.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        TWaveReader r;
        EXPECT_FALSE(r.Identify(dir + name));
        EXPECT_FALSE(r.Open(dir + name));
        EXPECT_FALSE(r.Open(22050, 1, 16));
        EXPECT_NE(r.lastStatus, 0);
        EXPECT_FALSE(r.errorText.empty());
        EXPECT_FALSE(r.isOpen);
    }
    TWaveReader missing;
    EXPECT_FALSE(missing.Open(dir + "missing.wav"));
    EXPECT_EQ(missing.lastStatus, pal::status::kFileNotFound);
    EXPECT_EQ(missing.errorText, "No such file");  // the cause, not a bare code

    // A folder fails silently: status 0, the text unchanged.
    TWaveReader folder;
    folder.errorText = "earlier";
    EXPECT_FALSE(folder.Identify(dir + "folder.wav"));
    EXPECT_EQ(folder.lastStatus, 0);
    EXPECT_EQ(folder.errorText, "earlier");
    EXPECT_FALSE(folder.Open(22050, 1, 16));
    EXPECT_FALSE(folder.Open(dir + "folder.wav"));
    EXPECT_EQ(folder.lastStatus, 0);
    EXPECT_TRUE(folder.errorText.empty());  // cleared by Open's CloseAll
}

TEST_F(WaveReaderTest, CheckErr)
{
    TWaveReader r;
    EXPECT_FALSE(r.checkErr(0));
    EXPECT_EQ(r.lastStatus, 0);
    EXPECT_TRUE(r.errorText.empty());
    EXPECT_TRUE(r.checkErr(pal::status::kBadDevice));
    EXPECT_EQ(r.lastStatus, pal::status::kBadDevice);
    EXPECT_EQ(r.errorText, "Audio Hardware Bad Device");
}

TEST(WaveReaderTexts, ModuleTexts)
{
    EXPECT_EQ(wvr_szFileNotIdentified, "File is not identified.");
    EXPECT_EQ(wvr_szOpenFileFailed, "Attempt to open file failed.");
    EXPECT_EQ(wvr_szNoMemory, "No memory.");
    EXPECT_EQ(wvr_szUnknownExt, "Unknown audio file extension.");
    EXPECT_EQ(wvr_szBadFile, "Bad audio file.");
    EXPECT_EQ(wvr_szUnsupportedFormat, "Unsupported audio file format.");
}

// A compressed file that cannot be read to its end (here an MP3 and a FLAC
// cut short on disk after they were opened) says where its audio ends: the
// client frame reading stopped at, with the failing status; the reader
// forgets it when closed.
TEST_F(WaveReaderTest, FileUnreadableToItsEndSaysWhereItsAudioEnds)
{
    if (!haveLame)
        GTEST_SKIP() << "lame is not installed";
    // Ten seconds: more than the reader takes from the file at a time.
    std::vector<short> samples;
    for (int f = 0; f < 44100 * 10 * 2; ++f)
        samples.push_back(tone(f / 2, f % 2, 44100));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "cut-later.flac", samples, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "cut-later.mp3", samples, 44100, 2));
    for (const char* name : {"cut-later.mp3", "cut-later.flac"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "unreadable-" + name;
        const std::vector<char> bytes = ruvo::test::readFile(dir + name);
        ruvo::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
        TWaveReader reader;
        ASSERT_TRUE(reader.Open(hfilename(path), 22050, 2, 16));
        EXPECT_EQ(reader.readableEnd, -1);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
        std::vector<short> buffer(2 * 4096);
        std::uint64_t total = 0;
        for (unsigned got = 0; (got = reader.ReadSamples(buffer.data(), 4096)) > 0;)
            total += got;
        EXPECT_GT(total, reader.clientFrames / 4);
        EXPECT_LT(total, reader.clientFrames * 3 / 4);
        EXPECT_EQ(reader.readableEnd, static_cast<std::int64_t>(total));
        EXPECT_NE(reader.lastStatus, 0);
        EXPECT_FALSE(reader.errorText.empty());
        // Nothing is delivered beyond that end, also when the file is whole
        // again and the decoder could read there (the MP3's can; the FLAC's
        // refuses to seek after its failure); before it, the audio is still
        // there.
        ruvo::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
        reader.SetCurSample(static_cast<unsigned long>(total + 22050));
        EXPECT_EQ(reader.ReadSamples(buffer.data(), 4096), 0u);
        if (reader.SetCurSample(static_cast<unsigned long>(total - 100))) {
            EXPECT_EQ(reader.ReadSamples(buffer.data(), 4096), 100u);
        }
        reader.CloseAll();
        EXPECT_EQ(reader.readableEnd, -1);
    }
}
