// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file service: description, conversion to a client format, tell
// and seek, over format x rate x channels, and failures on files that hold
// no audio.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace st = pal::status;

namespace {

// The reference signal: two partials per channel, a different phase per
// channel so that swapped or mixed channels show. Amplitude 0.6 at most.
double reference(double t, int channel)
{
    return 0.4 * std::sin(2 * M_PI * 440.0 * t) + 0.2 * std::sin(2 * M_PI * 1234.0 * t + channel * 1.3);
}

std::vector<short> referenceSamples(int rate, int channels, int frames)
{
    std::vector<short> s;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<short>(std::lround(reference(double(f) / rate, c) * 32767)));
    return s;
}

std::vector<short> readAll(pal::AudioFile& file, int channels, std::size_t limit = 10000000)
{
    std::vector<short> all;
    std::vector<short> block(1000 * channels);
    for (;;) {
        std::uint32_t frames = 1000;
        EXPECT_EQ(file.read(block.data(), frames), st::kOk);
        if (frames == 0 || all.size() > limit)
            break;
        all.insert(all.end(), block.begin(), block.begin() + frames * channels);
    }
    return all;
}

struct Format
{
    const char* name;
    const char* ext;
    int sfFormat;
    bool linear;
    int bits;           // fileBits reported
    bool mp3;
    long lengthSlack;   // frames the reported length may be off
    double tolerance;   // largest allowed error of a sample, full scale 1
};

const Format kFormats[] = {
    {"wav16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, 16, false, 0, 0},
    {"wav24", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true, 24, false, 0, 0},
    {"wavfloat", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, 32, false, 0, 0},
    {"aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, 16, false, 0, 0},
    {"au", "au", SF_FORMAT_AU | SF_FORMAT_PCM_16, true, 16, false, 0, 0},
    {"caf", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, true, 16, false, 0, 0},
    {"flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, 0, false, 0, 0},
    {"flac24", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false, 0, false, 0, 0},
    {"flac8", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, false, 0, false, 0, 0.01},
    {"ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, 0, false, 0, 0.06},
    {"mp3", "mp3", 0, false, 0, true, 3000, 0.08},  // made by lame
};

// The largest difference between decoded samples and the reference over the
// middle of the signal (ends excluded), at the delay of `decoded` against the
// reference (within +-maxLag frames) that fits best: MPEG decoders may keep
// the encoder's delay. `want(frame, channel)` is the reference, full scale 1.
template <typename Want>
double worstError(const std::vector<short>& decoded, int channels, std::size_t frames, int maxLag,
                  Want want)
{
    const std::size_t n = decoded.size() / channels;
    auto error = [&](int lag, std::size_t from, std::size_t to, bool worst) {
        double result = 0;
        for (std::size_t i = from; i < to; ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j < 0 || static_cast<std::size_t>(j) >= n)
                continue;
            for (int c = 0; c < channels; ++c) {
                const double d = decoded[j * channels + c] / 32768.0 - want(i, c);
                result = worst ? std::max(result, std::fabs(d)) : result + d * d;
            }
        }
        return result;
    };
    int bestLag = 0;
    double best = 1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const double e = error(lag, frames / 2, frames / 2 + 1024, false);
        if (e < best) {
            best = e;
            bestLag = lag;
        }
    }
    return error(bestLag, frames / 10, frames * 9 / 10, true);
}

}  // namespace

// Every format at several rates and channel counts: the description, the
// length, the samples at the file's own format (bit-exact for lossless
// formats) and at 22050 Hz (within the resampler's error).
TEST(AudioFile, DecodesEveryFormatRateAndChannelCount)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-formats");
    for (const Format& fmt : kFormats)
        for (int rate : {22050, 44100, 48000})
            for (int channels : {1, 2}) {
                const std::string label = std::string(fmt.name) + " " + std::to_string(rate) + " Hz "
                                          + std::to_string(channels) + " ch";
                SCOPED_TRACE(label);
                const int frames = rate / 2;
                const std::vector<short> written = referenceSamples(rate, channels, frames);
                const std::string path = dir + fmt.name + std::to_string(rate) + "_" +
                                         std::to_string(channels) + "." + fmt.ext;
                if (fmt.sfFormat)
                    ASSERT_TRUE(ruvo::test::writeSndfile(path, written, rate, channels, fmt.sfFormat));
                else
                    ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, written, rate, channels));

                pal::AudioFile file;
                ASSERT_EQ(file.open(path), st::kOk);
                pal::AudioFileFormat f;
                ASSERT_EQ(file.fileFormat(f), st::kOk);
                EXPECT_EQ(f.sampleRate, rate);
                EXPECT_EQ(f.channels, channels);
                EXPECT_EQ(f.linearPCM, fmt.linear);
                EXPECT_EQ(f.bitsPerChannel, fmt.bits);
                EXPECT_EQ(f.bytesPerFrame, fmt.bits * channels / 8);
                EXPECT_EQ(f.mpegLayer3, fmt.mp3);
                std::int64_t length = 0;
                ASSERT_EQ(file.lengthFrames(length), st::kOk);
                EXPECT_LE(std::labs(static_cast<long>(length) - frames), fmt.lengthSlack);

                // The file's own rate and channels at 16 bits.
                pal::AudioClientFormat client;
                ASSERT_EQ(file.clientFormat(client), st::kOk);
                EXPECT_EQ(client.sampleRate, rate);
                EXPECT_EQ(client.channels, channels);
                EXPECT_EQ(client.bitsPerChannel, 16);
                const std::vector<short> own = readAll(file, channels);
                EXPECT_LE(std::labs(static_cast<long>(own.size() / channels) - frames), fmt.lengthSlack);
                if (fmt.tolerance == 0) {
                    EXPECT_EQ(own, written);
                } else {
                    // Lossy: compare with the reference away from the ends.
                    EXPECT_LE(worstError(own, channels, frames, fmt.lengthSlack,
                                         [&](std::size_t i, int c) { return written[i * channels + c] / 32768.0; }),
                              fmt.tolerance);
                }

                // 22050 Hz stereo from the start.
                ASSERT_EQ(file.setClientFormat(22050, 2, 16), st::kOk);
                ASSERT_EQ(file.seek(0), st::kOk);
                const std::vector<short> low = readAll(file, 2);
                const long expectedFrames = 11025;
                EXPECT_LE(std::labs(static_cast<long>(low.size() / 2) - expectedFrames),
                          2 + fmt.lengthSlack * 22050 / rate);
                const double worst = worstError(low, 2, expectedFrames, fmt.lengthSlack * 22050 / rate,
                                                [&](std::size_t i, int c) { return reference(i / 22050.0, channels == 1 ? 0 : c); });
                EXPECT_LE(worst, fmt.tolerance + 0.002);
            }
}

// Widths 8, 24 and 32 bits, little-endian and (8 bits) unsigned; mono from a
// stereo file is the mean of its channels.
TEST(AudioFile, ClientWidthsAndDownmix)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-widths");
    const std::vector<short> written = {0x1234, -0x1234, 32767, -32001, -256, 256, 0, 130};
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "s.wav", written, 8000, 2));
    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "s.wav"), st::kOk);

    struct Case { int bits; int channels; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        {8, 2, {0x92, 0x6E, 0xFF, 0x03, 0x7F, 0x81, 0x80, 0x81}},
        {16, 1, {0x00, 0x00, 0x7F, 0x01, 0x00, 0x00, 0x41, 0x00}},
        {24, 1, {0x00, 0x00, 0x00, 0x00, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00}},
        {32, 2, {0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xCC, 0xED, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x82,
                 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x82, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(file.setClientFormat(8000, c.channels, c.bits), st::kOk);
        pal::AudioClientFormat client;
        file.clientFormat(client);
        EXPECT_EQ(client.bytesPerFrame, c.channels * c.bits / 8);
        ASSERT_EQ(file.seek(0), st::kOk);
        std::vector<unsigned char> bytes(64, 0xEE);
        std::uint32_t frames = 10;
        ASSERT_EQ(file.read(bytes.data(), frames), st::kOk);
        EXPECT_EQ(frames, 4u);
        bytes.resize(frames * client.bytesPerFrame);
        EXPECT_EQ(bytes, c.bytes);
    }
    for (int bad : {0, 12, 64})
        EXPECT_EQ(file.setClientFormat(8000, 2, bad), st::kFileUnsupportedDataFormat);
    EXPECT_EQ(file.setClientFormat(8000, 0, 16), st::kFileUnsupportedDataFormat);
    EXPECT_EQ(file.setClientFormat(0, 2, 16), st::kFileUnsupportedDataFormat);
}

// Seeks take frames of the file's rate and land exactly, also while
// converting; tell follows reads; reads at the end give 0 frames.
TEST(AudioFile, SeekTellAndEnd)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-seek");
    const std::vector<short> written = referenceSamples(44100, 1, 44100);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "m.wav", written, 44100, 1));
    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "m.wav"), st::kOk);

    ASSERT_EQ(file.seek(30000), st::kOk);
    std::int64_t pos = -1;
    EXPECT_EQ(file.tell(pos), st::kOk);
    EXPECT_EQ(pos, 30000);
    std::vector<short> block(500);
    std::uint32_t frames = 500;
    ASSERT_EQ(file.read(block.data(), frames), st::kOk);
    ASSERT_EQ(frames, 500u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), written.begin() + 30000));
    file.tell(pos);
    EXPECT_EQ(pos, 30500);

    // At half the rate a client frame is two file frames.
    ASSERT_EQ(file.setClientFormat(22050, 1, 16), st::kOk);
    file.tell(pos);
    EXPECT_EQ(pos, 30500);  // the position survives a format change
    ASSERT_EQ(file.seek(22050), st::kOk);
    frames = 100;
    ASSERT_EQ(file.read(block.data(), frames), st::kOk);
    file.tell(pos);
    EXPECT_EQ(pos, 22250);
    for (int i = 20; i < 100; ++i)  // after the filter's settling
        EXPECT_NEAR(block[i] / 32768.0, reference((22050 + 2 * i) / 44100.0, 0), 0.003) << i;

    // The end: a short read, then 0 frames without an error.
    ASSERT_EQ(file.setClientFormat(44100, 1, 16), st::kOk);
    ASSERT_EQ(file.seek(44000), st::kOk);
    frames = 500;
    ASSERT_EQ(file.read(block.data(), frames), st::kOk);
    EXPECT_EQ(frames, 100u);
    frames = 500;
    EXPECT_EQ(file.read(block.data(), frames), st::kOk);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(file.seek(-1), st::kExtFileInvalidSeek);
    EXPECT_EQ(file.seek(50000), st::kExtFileInvalidSeek);
}

// While converting the rate, a client frame reads the same however it is
// reached: after a seek to it (seekClient), after a seek by file frame (to
// the first client frame at or after it), and reading through from the
// start, also where a client frame lies between two file frames (8 kHz into
// 22050 Hz), at a rate whose client frames fall between file frames in a
// cycle of 147 (48 kHz), and at the end, where the filter's tail is read.
TEST(AudioFile, ConvertedFramesAreTheSameHoweverReached)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-converted-seeks");
    for (const int rate : {48000, 8000, 44100}) {
        SCOPED_TRACE(rate);
        const std::string path = dir + std::to_string(rate) + ".wav";
        ASSERT_TRUE(ruvo::test::writeSndfile(path, referenceSamples(rate, 2, rate * 9 + 13), rate, 2));
        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        ASSERT_EQ(file.setClientFormat(22050, 2, 16), st::kOk);
        const std::vector<short> all = readAll(file, 2);
        const auto frames = static_cast<std::int64_t>(all.size() / 2);
        ASSERT_GT(frames, 9 * 22050);
        auto readAt = [&](std::int64_t at, std::size_t count) {
            std::vector<short> block(count * 2);
            std::uint32_t got = static_cast<std::uint32_t>(count);
            EXPECT_EQ(file.read(block.data(), got), st::kOk) << at;
            block.resize(got * 2);
            return block;
        };
        auto expected = [&](std::int64_t at, std::size_t count) {
            const auto from = all.begin() + static_cast<std::ptrdiff_t>(2 * at);
            const auto to = all.begin() + static_cast<std::ptrdiff_t>(2 * std::min<std::int64_t>(at + count, frames));
            return std::vector<short>(from, to);
        };
        for (const std::int64_t at : {std::int64_t(150000), std::int64_t(3), std::int64_t(65537), frames - 500,
                                      std::int64_t(98304), std::int64_t(98303), std::int64_t(20)}) {
            ASSERT_EQ(file.seekClient(at), st::kOk) << at;
            EXPECT_EQ(readAt(at, 3000), expected(at, 3000)) << "client frame " << at;
            const std::int64_t fileFrame = at * rate / 22050;
            const std::int64_t first = (fileFrame * 22050 + rate - 1) / rate;
            ASSERT_EQ(file.seek(fileFrame), st::kOk) << fileFrame;
            EXPECT_EQ(readAt(first, 3000), expected(first, 3000)) << "file frame " << fileFrame;
        }
    }
}

// Read to the end through a rate conversion, whose last frames may reach a
// little past the file's: the position is the file's end, no further, and
// the format can change there.
TEST(AudioFile, TheEndAfterARateConversionIsTheFilesEnd)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-converted-end");
    const std::vector<short> written = referenceSamples(44100, 2, 44100 * 3 + 17);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "s.wav", written, 44100, 2));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "s.flac", written, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "s.mp3", written, 44100, 2));
    for (const char* name : {"s.wav", "s.flac", "s.mp3"}) {
        pal::AudioFile file;
        ASSERT_EQ(file.open(dir + name), st::kOk);
        std::int64_t length = -1;
        ASSERT_EQ(file.lengthFrames(length), st::kOk);
        for (const double rate : {22050.0, 48000.0, 8000.0, 11025.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(rate));
            ASSERT_EQ(file.setClientFormat(rate, 2, 16), st::kOk);
            ASSERT_EQ(file.seek(0), st::kOk);
            readAll(file, 2);
            // Within the last client frame (one covers 44100 / rate file
            // frames), never beyond the end.
            std::int64_t end = -1;
            file.tell(end);
            EXPECT_LE(end, length);
            EXPECT_GE(end, length - static_cast<std::int64_t>(std::ceil(44100 / rate)));
            EXPECT_EQ(file.setClientFormat(44100, 2, 16), st::kOk);
            std::int64_t pos = -1;
            file.tell(pos);
            EXPECT_EQ(pos, end);
        }
    }
}

// Files that hold no audio fail to open with a status, never a crash.
TEST(AudioFile, FilesWithoutAudioFailToOpen)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-bad");
    const std::vector<short> good = referenceSamples(22050, 2, 22050);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "good.wav", good, 22050, 2));
    const std::vector<char> bytes = ruvo::test::readFile(dir + "good.wav");
    ruvo::test::writeFile(dir + "empty.wav", "");
    ruvo::test::writeFile(dir + "text.wav", "This is not audio at all, just some text.\n");
    ruvo::test::writeFile(dir + "header-cut.wav", std::string(bytes.begin(), bytes.begin() + 30));
    ruvo::test::writeFile(dir + "riff-only.wav", std::string("RIFF\x24\0\0\0WAVE", 12));
    std::filesystem::create_directory(dir + "folder.wav");

    struct Case { const char* name; int status; };
    const Case cases[] = {
        {"missing.wav", st::kFileNotFound},
        {"folder.wav", st::kFileUnsupportedType},
        {"empty.wav", st::kFileUnsupportedType},
        {"text.wav", st::kFileUnsupportedType},
        {"header-cut.wav", 0},  // any failure status
        {"riff-only.wav", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pal::AudioFile file;
        const int status = file.open(dir + c.name);
        if (c.status)
            EXPECT_EQ(status, c.status);
        else
            EXPECT_NE(status, st::kOk);
        EXPECT_FALSE(file.isOpen());
        std::uint32_t frames = 10;
        short buffer[20];
        EXPECT_EQ(file.read(buffer, frames), st::kBadObject);
        EXPECT_EQ(frames, 0u);
    }

    bool isFolder = false;
    EXPECT_EQ(pal::AudioFile::checkPath(dir + "folder.wav", isFolder), st::kOk);
    EXPECT_TRUE(isFolder);
    EXPECT_EQ(pal::AudioFile::checkPath(dir + "good.wav", isFolder), st::kOk);
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(pal::AudioFile::checkPath(dir + "missing.wav", isFolder), st::kFileNotFound);
    EXPECT_EQ(pal::AudioFile::checkPath("", isFolder), st::kFileNotFound);
}

// A WAV whose data stops early: the decoder delivers what is there.
TEST(AudioFile, TruncatedDataReadsWhatIsThere)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-truncated");
    const std::vector<short> good = referenceSamples(22050, 2, 22050);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "good.wav", good, 22050, 2));
    const std::vector<char> bytes = ruvo::test::readFile(dir + "good.wav");
    const std::size_t keep = 44 + 4 * 1000 + 2;  // 1000 frames and half a frame
    ruvo::test::writeFile(dir + "cut.wav", std::string(bytes.begin(), bytes.begin() + keep));

    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "cut.wav"), st::kOk);
    std::int64_t length = 0;
    file.lengthFrames(length);
    const std::vector<short> all = readAll(file, 2);
    ASSERT_LE(all.size(), static_cast<std::size_t>(length) * 2);
    ASSERT_GE(all.size(), 2000u);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 2000, good.begin()));
}

// An MP3 made by another encoder without an exact length header: the
// reported length is an estimate, the reads end where the data ends.
TEST(AudioFile, Mp3LengthIsAnEstimate)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3");
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "in.wav", referenceSamples(44100, 2, 90000), 44100, 2));
    ASSERT_EQ(std::system(("sox -q " + dir + "in.wav " + dir + "out.mp3 2>/dev/null").c_str()), 0);

    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "out.mp3"), st::kOk);
    pal::AudioFileFormat f;
    file.fileFormat(f);
    EXPECT_TRUE(f.mpegLayer3);
    EXPECT_FALSE(f.linearPCM);
    std::int64_t length = 0;
    file.lengthFrames(length);
    EXPECT_NEAR(static_cast<double>(length), 90000.0, 3000.0);
    const std::vector<short> all = readAll(file, 2);
    EXPECT_NEAR(static_cast<double>(all.size() / 2), 90000.0, 3000.0);
    std::uint32_t frames = 100;
    short buffer[200];
    EXPECT_EQ(file.read(buffer, frames), st::kOk);
    EXPECT_EQ(frames, 0u);
}

// Seeking inside a compressed file lands on the same samples a straight
// read gives there (an offset of one frame would be hundreds of units).
TEST(AudioFile, SeeksInCompressedFilesAreExact)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-seek-compressed");
    const std::vector<short> written = referenceSamples(44100, 2, 44100);
    struct Case { const char* name; bool lame; int format; int tolerance; };
    const Case cases[] = {
        {"s.flac", false, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        {"s.ogg", false, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
        {"s.mp3", true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        if (c.lame)
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, written, 44100, 2));
        else
            ASSERT_TRUE(ruvo::test::writeSndfile(path, written, 44100, 2, c.format));
        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        const std::vector<short> all = readAll(file, 2);
        ASSERT_GT(all.size(), 2u * 40000);
        for (int at : {30000, 1234, 0, 20000}) {
            ASSERT_EQ(file.seek(at), st::kOk);
            std::vector<short> block(2 * 500);
            std::uint32_t frames = 500;
            ASSERT_EQ(file.read(block.data(), frames), st::kOk);
            ASSERT_EQ(frames, 500u);
            for (int i = 0; i < 1000; ++i)
                ASSERT_NEAR(block[i], all[2 * at + i], c.tolerance) << "seek to " << at << ", sample " << i;
        }
    }
}
