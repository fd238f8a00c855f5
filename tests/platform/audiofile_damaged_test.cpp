// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and unusual audio files: headers claiming rates no recording has,
// a named pipe, a WAV whose sizes were never written, samples that are no
// number, and the texts that say why a file does not open.
#include "platform/audiofile.h"
#include "platform/flacdecoder.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <string>
#include <vector>

namespace st = pal::status;

namespace {

// A canonical 44-byte RIFF WAVE header followed by `data`.
std::string wavFile(int format, int channels, int rate, int bits, const std::string& data,
                    std::uint32_t dataSize, std::uint32_t riffSize)
{
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const int align = channels * bits / 8;
    return "RIFF" + le(riffSize, 4) + "WAVEfmt " + le(16, 4) + le(format, 2) + le(channels, 2) + le(rate, 4) +
           le(rate * align, 4) + le(align, 2) + le(bits, 2) + "data" + le(dataSize, 4) + data;
}

std::string pcm16(const std::vector<short>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

std::vector<short> readShorts(pal::AudioFile& file, int channels)
{
    std::vector<short> all, block(1024 * channels);
    for (;;) {
        std::uint32_t frames = 1024;
        file.read(block.data(), frames);
        if (frames == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + frames * channels);
    }
    return all;
}

std::vector<short> ramp(int n)
{
    std::vector<short> s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<short>((i * 37) % 20000 - 10000));
    return s;
}

// `n` bytes of seeded junk.
std::string bytesOf(std::size_t n, unsigned& noise)
{
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        noise = noise * 1103515245u + 12345u;
        c = static_cast<char>((noise >> 16) & 0xFF);
    }
    return bytes;
}

// The samples `flac -d -F` decodes of the FLAC at `path`: all that its WAV
// holds after the header (whose length is the first stream's claim).
std::vector<short> flacProgramReads(const std::string& path)
{
    const std::string wav = path + ".flac-program.wav";
    const std::string decode = "flac -s -d -F -f '" + path + "' -o '" + wav + "' >/dev/null 2>&1";
    std::system(decode.c_str());
    const std::vector<char> bytes = ruvo::test::readFile(wav);
    const std::size_t data = std::string(bytes.begin(), bytes.end()).find("data");
    if (data == std::string::npos || data + 8 > bytes.size())
        return {};
    std::vector<short> samples((bytes.size() - data - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

// The whole file, as the reader delivers it in its own format; `status`
// gets the last read's.
std::vector<short> readWhole(pal::AudioFile& reader, int channels, int& status)
{
    std::vector<short> all, block(4096 * static_cast<std::size_t>(channels));
    for (;;) {
        std::uint32_t got = 4096;
        status = reader.read(block.data(), got);
        all.insert(all.end(), block.begin(), block.begin() + got * static_cast<std::uint32_t>(channels));
        if (got < 4096)
            break;
    }
    return all;
}

std::string stretchesText(const std::vector<pal::AudioDamage>& stretches)
{
    std::string text;
    for (const pal::AudioDamage& d : stretches)
        text += "[at " + std::to_string(d.at) + " silence " + std::to_string(d.silence) + " lost "
                + std::to_string(d.lost) + (d.endsAudio ? " ends" : "") + "] ";
    return text;
}

bool sameStretches(const std::vector<pal::AudioDamage>& a, const std::vector<pal::AudioDamage>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const pal::AudioDamage& x, const pal::AudioDamage& y) {
        return x.at == y.at && x.silence == y.silence && x.lost == y.lost && x.endsAudio == y.endsAudio;
    });
}

// The number of `read` samples (of `channels`) unlike `intact` that lie in
// no damaged stretch's silence.
std::size_t unlikeOutsideTheStretches(const std::vector<short>& read, const std::vector<short>& intact, int channels,
                                      const std::vector<pal::AudioDamage>& stretches)
{
    std::size_t unlike = 0;
    for (std::size_t i = 0; i < std::min(read.size(), intact.size()); ++i) {
        const auto frame = static_cast<std::int64_t>(i / static_cast<std::size_t>(channels));
        const bool silenced = std::any_of(stretches.begin(), stretches.end(), [frame](const pal::AudioDamage& d) {
            return frame >= d.at && frame < d.at + d.silence;
        });
        unlike += read[i] != intact[i] && !silenced ? 1 : 0;
    }
    return unlike;
}

}  // namespace

// A header's rate decides how long the audio lasts: rates below 1000 Hz or
// above 768 kHz are damage and refused with their own status; the edges
// open.
TEST(AudioFileDamaged, RatesNoRecordingHasAreRefused)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-rates");
    const std::string data = pcm16(ramp(400));
    struct Case { int rate; int status; };
    const Case cases[] = {{1, st::kFileUnsupportedSampleRate}, {999, st::kFileUnsupportedSampleRate},
                          {1000, st::kOk}, {768000, st::kOk}, {768001, st::kFileUnsupportedSampleRate}};
    for (const Case& c : cases) {
        const std::string path = dir + std::to_string(c.rate) + ".wav";
        ruvo::test::writeFile(path, wavFile(1, 1, c.rate, 16, data, 800, 836));
        pal::AudioFile file;
        EXPECT_EQ(file.open(path), c.status) << c.rate;
        EXPECT_EQ(file.isOpen(), c.status == st::kOk);
    }
    // The 1 Hz FLAC kept from fuzzing (it read as 27 hours at 22050 Hz).
    pal::AudioFile flac;
    EXPECT_EQ(flac.open(ruvo::test::dataPath("fuzz-regressions/audio/rate-one-hertz.flac")),
              st::kFileUnsupportedSampleRate);
    EXPECT_EQ(pal::fileStatusText(st::kFileUnsupportedSampleRate), "Sample rate not supported (1000 Hz to 768 kHz)");
}

// A named pipe given as an audio file is refused at once, writer or not.
TEST(AudioFileDamaged, NamedPipeIsRefusedAtOnce)
{
    const std::string path = ruvo::test::scratchDir("audiofile-fifo") + "pipe.wav";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&] {
        pal::AudioFile file;
        return file.open(path);
    });
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go before failing.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        opened.wait();
        if (fd >= 0)
            ::close(fd);
        FAIL() << "opening a named pipe blocked";
    }
    EXPECT_EQ(opened.get(), st::kFileUnsupportedType);
}

// What a recorder leaves when it dies before writing the sizes (RIFF size
// 38, data size 0, the audio after it) reads to the end of the file, as does
// a data size that runs past the end, and a size from a header update made
// while recording when more audio follows; the size is kept when a further
// chunk follows the data, or when it is the file's.
TEST(AudioFileDamaged, WavWithUnwrittenSizesReadsToTheEnd)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-unpatched");
    const std::vector<short> samples = ramp(3000);  // 1500 stereo frames
    const std::string data = pcm16(samples);
    struct Case { const char* name; std::uint32_t dataSize, riffSize; std::size_t frames; bool patched; };
    const Case cases[] = {
        {"unpatched.wav", 0, 38, 1500, true},
        {"past-end.wav", 1000000, 1000036, 1500, false},
        {"all-ones.wav", 0xFFFFFFFF, 0xFFFFFFFF, 1500, false},
        {"mid-recording.wav", 4000, 4036, 1500, true},  // the header of 2 s before the end
        {"complete.wav", 6000, 6036, 1500, false},
        {"chunk-after.wav", 4000, 6036, 1000, false},  // 2000 bytes: a chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = wavFile(1, 2, 22050, 16, data, c.dataSize, c.riffSize);
        if (std::string(c.name) == "chunk-after.wav") {
            bytes.resize(44 + 4000);
            bytes += "LIST" + std::string("\xE8\x07\0\0", 4) + std::string(2024, 'i');
        }
        ruvo::test::writeFile(dir + c.name, bytes);
        pal::AudioFile file;
        ASSERT_EQ(file.open(dir + c.name), st::kOk);
        EXPECT_EQ(file.sizesPatched(), c.patched);
        std::int64_t length = 0;
        file.lengthFrames(length);
        EXPECT_EQ(length, static_cast<std::int64_t>(c.frames));
        const std::vector<short> read = readShorts(file, 2);
        ASSERT_EQ(read.size(), c.frames * 2);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), samples.begin()));
        // Seeks work in the patched view too.
        ASSERT_EQ(file.seek(700), st::kOk);
        short frame[2];
        std::uint32_t one = 1;
        file.read(frame, one);
        EXPECT_EQ(frame[0], samples[1400]);
    }
    // An odd byte at the end is not a frame.
    ruvo::test::writeFile(dir + "odd.wav", wavFile(1, 2, 22050, 16, data + "x", 0, 38));
    pal::AudioFile odd;
    ASSERT_EQ(odd.open(dir + "odd.wav"), st::kOk);
    EXPECT_EQ(readShorts(odd, 2).size(), 3000u);
}

// Samples that are no number read as silence at every client width and
// through the resampler, without touching their neighbours.
TEST(AudioFileDamaged, NotANumberReadsAsSilence)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-nan");
    std::vector<float> samples(2000);
    for (int i = 0; i < 2000; ++i)
        samples[i] = i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
    const std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    ruvo::test::writeFile(dir + "nan.wav", wavFile(3, 1, 22050, 32, data, 8000, 8036));

    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        pal::AudioFile file;
        ASSERT_EQ(file.open(dir + "nan.wav"), st::kOk);
        ASSERT_EQ(file.setClientFormat(22050, 1, bits), st::kOk);
        std::vector<unsigned char> bytes(2000 * 4);
        std::uint32_t frames = 2000;
        file.read(bytes.data(), frames);
        ASSERT_EQ(frames, 2000u);
        const int width = bits / 8;
        for (int i = 0; i < 14; ++i) {
            long long v = 0;
            for (int b = width - 1; b >= 0; --b)
                v = (v << 8) | bytes[static_cast<size_t>(i * width + b)];
            if (bits == 8)
                v -= 128;
            else if (v >= (1LL << (bits - 1)))
                v -= 1LL << bits;
            const long long half = 1LL << (bits - 2);
            if (i % 7 == 0)
                EXPECT_EQ(v, 0) << i;
            else
                EXPECT_NEAR(static_cast<double>(v), static_cast<double>(half), 1.0) << i;
        }
    }

    // Through the resampler the silence stays where it was: the audio around
    // it is not lost.
    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "nan.wav"), st::kOk);
    ASSERT_EQ(file.setClientFormat(44100, 1, 16), st::kOk);
    const std::vector<short> read = readShorts(file, 1);
    ASSERT_GT(read.size(), 3000u);
    int loud = 0;
    for (std::size_t i = 1000; i < 3000; ++i)
        loud += std::abs(read[i]) > 8000;
    EXPECT_GT(loud, 1000);
}

// Each way a file can fail to open has a text that says why.
TEST(AudioFileDamaged, StatusesSayTheCause)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-causes");
    ruvo::test::writeFile(dir + "text.wav", "This is not audio at all, just some text.\n");
    ruvo::test::writeFile(dir + "locked.wav", wavFile(1, 1, 22050, 16, pcm16(ramp(100)), 200, 236));
    ::chmod((dir + "locked.wav").c_str(), 0);
    struct Case { std::string name; int status; const char* text; };
    std::vector<Case> cases = {
        {"missing.wav", st::kFileNotFound, "No such file"},
        {"text.wav", st::kFileUnsupportedType, "Not an audio file"},
    };
    if (::geteuid() != 0)  // the superuser reads anything
        cases.push_back({"locked.wav", st::kFilePermission, "Permission denied"});
    for (const Case& c : cases) {
        pal::AudioFile file;
        EXPECT_EQ(file.open(dir + c.name), c.status) << c.name;
        EXPECT_EQ(pal::fileStatusText(c.status), c.text);
    }
    EXPECT_EQ(pal::fileStatusText(st::kFileUnsupportedDataFormat), "Audio format not supported");
    EXPECT_EQ(pal::fileStatusText(st::kFileInvalid), "The audio file is damaged");
    EXPECT_EQ(pal::fileStatusText(st::kBadDevice), "");
    EXPECT_EQ(pal::fileStatusText(st::kOk), "");
}

// A compressed file's length claim is a hint: a FLAC written through a pipe
// (length unknown), a FLAC or an Ogg file claiming far more than it holds, a
// FLAC claiming a little more and one claiming a third of what it holds, and
// an Ogg file claiming some 15 times what it holds (a few dozen frames a
// byte, which music can hold) all read as the frames they hold; a file
// telling the truth keeps its claim.
TEST(AudioFileDamaged, LengthClaimsOfCompressedFilesAreHints)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-claims");
    const int frames = 30000;
    const std::vector<short> samples = ramp(frames);
    struct Case { const char* name; int format; std::int64_t claim; };
    const int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    const Case cases[] = {{"true.flac", flac, -1},
                          {"piped.flac", flac, 0},
                          {"claims-2^36.flac", flac, (std::int64_t(1) << 36) - 1},
                          {"claims-more.flac", flac, frames + 20000},
                          {"claims-less.flac", flac, frames / 3},
                          {"true.ogg", ogg, -1},
                          {"claims-2^40.ogg", ogg, std::int64_t(1) << 40},
                          {"claims-more.ogg", ogg, frames * 15}};
    for (const Case& c : cases) {
        const std::string path = dir + c.name;
        ASSERT_TRUE(ruvo::test::writeSndfile(path, samples, 22050, 1, c.format)) << c.name;
        if (c.claim >= 0 && c.format == flac) {
            ASSERT_TRUE(ruvo::test::setFlacTotalSamples(path, static_cast<std::uint64_t>(c.claim)));
        } else if (c.claim >= 0) {
            ASSERT_TRUE(ruvo::test::setOggLastGranule(path, c.claim));
        }
        if (c.claim > 0) {
            // The decoder itself takes the claim.
            SF_INFO info{};
            SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_NE(raw, nullptr);
            sf_close(raw);
            EXPECT_EQ(info.frames, c.claim) << c.name;
            if (c.format == ogg && c.claim == frames * 15) {
                EXPECT_LT(c.claim, 64 * static_cast<std::int64_t>(ruvo::test::readFile(path).size()))
                    << "a claim of a few dozen frames a byte";
            }
        }
        for (int pass = 0; pass < 2; ++pass) {  // the second open meets the counted length again
            pal::AudioFile file;
            ASSERT_EQ(file.open(path), st::kOk) << c.name;
            std::int64_t length = 0;
            file.lengthFrames(length);
            const std::size_t read = readShorts(file, 1).size();
            // Vorbis ends on a block boundary where the last page's claim
            // does not trim it.
            const int slack = c.format == ogg ? 2048 : 0;
            EXPECT_NEAR(static_cast<double>(length), frames, slack) << c.name;
            EXPECT_NEAR(static_cast<double>(read), frames, slack) << c.name;
            EXPECT_LE(read, static_cast<std::size_t>(length)) << c.name;
        }
    }
}

// An MP3's length is counted from its frames, never guessed: a variable-rate
// MP3 without a Xing header (lame -V 2 -t) whose first second is loud and the
// rest quiet (mpg123 guesses from the first frame: a fraction of the file),
// one quiet first (a guess far too long), and MP3s whose Xing header claims
// 60 times or a quarter of what they hold all read whole, as long as they
// are.
TEST(AudioFileDamaged, Mp3LengthsAreCountedNotGuessed)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3-lengths");
    const int rate = 22050, frames = 10 * rate;
    std::vector<short> loudFirst(frames, 0), quietFirst(frames, 0);
    unsigned noise = 1;
    for (int f = 0; f < frames; ++f) {
        noise = noise * 1103515245u + 12345u;
        const short loud = static_cast<short>(static_cast<int>((noise >> 16) & 0x7FFF) - 16384);
        const short quiet = static_cast<short>(std::lround(300 * std::sin(f * 0.05)));
        loudFirst[static_cast<std::size_t>(f)] = f < rate ? loud : quiet;
        quietFirst[static_cast<std::size_t>(f)] = f < frames - rate ? quiet : loud;
    }
    struct Case { const char* name; const std::vector<short>* samples; const char* options; double xing; };
    const Case cases[] = {{"loud-first.mp3", &loudFirst, "-V 2 -t", 0},
                          {"quiet-first.mp3", &quietFirst, "-V 2 -t", 0},
                          {"claims-60x.mp3", &loudFirst, "-V 2", 60},
                          {"claims-quarter.mp3", &loudFirst, "-V 2", 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, *c.samples, rate, 1, c.options));
        if (c.xing > 0) {
            const std::uint32_t mpegFrames = static_cast<std::uint32_t>(frames / 576 + 2);  // 576 a frame at 22050 Hz
            ASSERT_TRUE(ruvo::test::setXingFrames(path, static_cast<std::uint32_t>(mpegFrames * c.xing)));
        }
        // What the claim or the guess says, as libsndfile takes it.
        SF_INFO info{};
        SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(raw, nullptr);
        sf_close(raw);
        EXPECT_GT(std::abs(static_cast<double>(info.frames) - frames), frames / 5.0) << "the claim is off";

        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        std::int64_t length = 0;
        file.lengthFrames(length);
        const std::size_t read = readShorts(file, 1).size();
        EXPECT_EQ(static_cast<std::int64_t>(read), length);
        // The decoder adds the encoder's delay and padding where no header
        // says how much they are.
        EXPECT_GE(length, frames);
        EXPECT_LT(length, frames + 2400);
        ASSERT_EQ(file.seek(length - 10), st::kOk) << "the last frames are where they are";
        EXPECT_EQ(readShorts(file, 1).size(), 10u);
    }
}

// MP3s cut short, joined, and damaged by 1 KB of zeros or 2 KB of junk in
// the middle, made by lame at a constant rate, a variable rate and 22.05 kHz:
// their audio starts where the intact file's does (the LAME header's delay
// removed whatever its frame count), they are read past their damage, and
// they are as long as, and sample for sample, what the mpg123 program with an
// unlimited resync limit decodes (scripts/deps.sh installs it).
TEST(AudioFileDamaged, Mp3sCutJoinedOrDamagedStartInPlaceAndReadOn)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3-damage");
    auto decode = [](const std::string& path, std::int64_t& length) {
        pal::AudioFile file;
        length = -1;
        if (file.open(path) != st::kOk)
            return std::vector<short>();
        file.lengthFrames(length);
        return readShorts(file, 1);
    };
    // The largest difference between a and b over [from, from + n).
    auto farthest = [](const std::vector<short>& a, const std::vector<short>& b, std::size_t from, std::size_t n) {
        int most = 0;
        for (std::size_t i = from; i < from + n && i < a.size() && i < b.size(); ++i)
            most = std::max(most, std::abs(a[i] - b[i]));
        return from + n <= std::min(a.size(), b.size()) ? most : 1 << 16;
    };
    struct Encoding { const char* name; int rate; const char* options; };
    const Encoding encodings[] = {{"cbr", 44100, "-b 128"}, {"vbr", 44100, "-V 2"}, {"22k", 22050, "-b 64"}};
    for (const Encoding& e : encodings) {
        // A sweep in noise: every place in it is unlike every other.
        const int frames = 8 * e.rate;
        std::vector<short> samples(static_cast<std::size_t>(frames));
        unsigned noise = 7;
        for (int f = 0; f < frames; ++f) {
            noise = noise * 1103515245u + 12345u;
            const double t = static_cast<double>(f) / e.rate;
            samples[static_cast<std::size_t>(f)] = static_cast<short>(
                std::lround(8000 * std::sin(2 * M_PI * (200 + 150 * t) * t) + ((noise >> 16) & 0x0FFF) - 2048));
        }
        const std::string intact = dir + e.name + ".mp3";
        ASSERT_TRUE(ruvo::test::writeMp3WithLame(intact, samples, e.rate, 1, e.options)) << e.name;
        const std::vector<char> file = ruvo::test::readFile(intact);
        const std::string bytes(file.begin(), file.end());
        const std::size_t middle = bytes.size() / 2;
        std::string junk;
        for (int i = 0; i < 2048; ++i) {
            // Junk without a frame sync: a false frame header of another
            // rate would be a stream of another format.
            noise = noise * 1103515245u + 12345u;
            junk += static_cast<char>((noise >> 24) & 0x7F);
        }
        struct Variant { std::string name; std::string bytes; };
        const Variant variants[] = {
            {"intact", bytes},
            {"cut", bytes.substr(0, bytes.size() * 6 / 10)},
            {"joined", bytes + bytes},
            {"zeros", bytes.substr(0, middle) + std::string(1024, '\0') + bytes.substr(middle + 1024)},
            {"junk", bytes.substr(0, middle) + junk + bytes.substr(middle + junk.size())}};
        std::int64_t intactLength = 0;
        const std::vector<short> whole = decode(intact, intactLength);
        ASSERT_GT(whole.size(), static_cast<std::size_t>(frames - e.rate / 10)) << e.name;
        for (const Variant& v : variants) {
            const std::string name = std::string(e.name) + "-" + v.name;
            SCOPED_TRACE(name);
            const std::string path = dir + name + ".mp3";
            ruvo::test::writeFile(path, v.bytes);
            const std::string reference = dir + name + ".mpg123.wav";
            const std::string command =
                "mpg123 -q --resync-limit -1 -w '" + reference + "' '" + path + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << "the mpg123 program decodes it";
            int channels = 0;
            const std::vector<short> theirs = ruvo::test::readSndfile(reference, nullptr, &channels);
            ASSERT_EQ(channels, 1);
            std::int64_t length = 0;
            const std::vector<short> ours = decode(path, length);
            EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length) << "as long as it says";
            EXPECT_EQ(ours.size(), theirs.size()) << "as long as mpg123 decodes it";
            // The start (its first two seconds, before any damage) is the
            // intact file's, sample for sample.
            EXPECT_LE(farthest(ours, whole, 0, static_cast<std::size_t>(2 * e.rate)), 1) << "where the audio starts";
            // After the damage the audio is where mpg123 puts it.
            const std::size_t late = theirs.size() - static_cast<std::size_t>(e.rate);
            EXPECT_LE(farthest(ours, theirs, late, static_cast<std::size_t>(e.rate / 2)), 1) << "after the damage";
        }
    }
}

// MP3s of a piece, mono and stereo, at a constant and two variable bit
// rates, intact and damaged: in the middle by 1 KB of zeros, by 2 KB of junk
// holding frame syncs, by a false frame header of another rate or layer
// written over a frame's own (what libmpg123 meets in damage and takes for a
// stream of another format), and (stereo files) by 10 KB of junk holding
// false frame syncs of the file's rate every 100 bytes, in the middle and
// inside the first frame: each reads to its end without a failing status,
// as long as it says and as the mpg123 program with an unlimited resync
// limit decodes it, and
// sample for sample what it decodes but for the audio of false frames of
// another format within the damaged stretch, which is silence; and a seek to
// any of many frames, in no order, lands where reading from the start is.
// (The program's raw output is the reference: its WAV output starts the
// file again at each change of format and keeps only the audio after the
// last.)
TEST(AudioFileDamaged, Mp3sWithFalseFrameHeadersInDamageReadOnAsMpg123Does)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-mp3-false-headers");
    const int rate = 44100;
    ruvo::test::synth::TSignal piece(12.0, rate);
    for (int i = 0; i < 24; ++i)
        piece.note(48 + (i * 7) % 24, i * 0.5, 0.9, 0.15);
    const std::vector<std::int16_t> mono = piece.toPcm16();
    std::vector<short> stereo;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        stereo.push_back(mono[i]);
        stereo.push_back(static_cast<short>(mono[(i + 300) % mono.size()] / 2));
    }
    // The offsets of the MPEG-1 layer III frames lame writes (its Info frame
    // first).
    auto frameStarts = [](const std::string& b) {
        static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at + 4 <= b.size();) {
            const auto h1 = static_cast<unsigned char>(b[at + 1]), h2 = static_cast<unsigned char>(b[at + 2]);
            if (static_cast<unsigned char>(b[at]) != 0xFF || (h1 & 0xFE) != 0xFA || (h2 >> 4) == 0 || (h2 >> 4) == 15) {
                ++at;
                continue;
            }
            starts.push_back(at);
            at += static_cast<std::size_t>(144 * 1000 * kbps[h2 >> 4] / rate + ((h2 >> 1) & 1));
        }
        return starts;
    };
    struct Encoding { const char* name; int channels; const char* options; };
    const Encoding encodings[] = {{"cbr-mono", 1, "-b 128"}, {"cbr-stereo", 2, "-b 128"},
                                  {"vbr-mono", 1, "-V 2"}, {"vbr-stereo", 2, "-V 2"},
                                  {"vbr-4-stereo", 2, "-V 4"}};
    for (const Encoding& e : encodings) {
        const std::string intact = dir + e.name + ".mp3";
        ASSERT_TRUE(ruvo::test::writeMp3WithLame(intact, e.channels == 1 ? mono : stereo, rate, e.channels, e.options));
        const std::vector<char> file = ruvo::test::readFile(intact);
        const std::string bytes(file.begin(), file.end());
        const std::vector<std::size_t> starts = frameStarts(bytes);
        ASSERT_GT(starts.size(), 400u) << e.name;
        const std::size_t middle = bytes.size() / 2, frameAt = starts[starts.size() / 2];
        std::string junk;
        unsigned noise = 5;
        for (int i = 0; i < 2048; ++i) {
            noise = noise * 1103515245u + 12345u;
            junk += static_cast<char>(i % 97 == 0 ? 0xFF : (noise >> 24) & 0xFF);
        }
        // Junk holding false frame syncs of MPEG-1 layer III at the file's
        // rate, stereo and mono, of any bit rate, one every 100 bytes, a
        // few of them followed by another where their length ends.
        const std::vector<char> kept = ruvo::test::readFile(ruvo::test::dataPath("junk-with-false-mp3-syncs.bin"));
        const std::string falseSyncs(kept.begin(), kept.end());
        ASSERT_EQ(falseSyncs.size(), 10000u);
        std::string at48k = bytes, layerI = bytes;
        at48k[frameAt + 2] = static_cast<char>((at48k[frameAt + 2] & 0xF3) | 0x04);
        layerI[frameAt + 1] = static_cast<char>(0xFF);
        struct Variant { const char* name; std::string bytes; };
        const Variant variants[] = {
            {"intact", bytes},
            {"false-syncs-in-the-first-frame", bytes.substr(0, 192) + falseSyncs + bytes.substr(192)},
            {"false-syncs-in-the-middle", bytes.substr(0, frameAt + 100) + falseSyncs + bytes.substr(frameAt + 100)},
            {"zeros", bytes.substr(0, middle) + std::string(1024, '\0') + bytes.substr(middle + 1024)},
            {"junk", bytes.substr(0, middle) + junk + bytes.substr(middle + junk.size())},
            {"false-48k", at48k},
            {"false-layer-1", layerI}};
        for (const Variant& v : variants) {
            // In a mono file the junk's false stereo frames make the program
            // write what follows them as stereo: no reference.
            if (e.channels == 1 && std::string(v.name).find("false-syncs") == 0)
                continue;
            const std::string name = std::string(e.name) + "-" + v.name;
            SCOPED_TRACE(name);
            const std::string path = dir + name + ".mp3";
            ruvo::test::writeFile(path, v.bytes);
            const std::string reference = dir + name + ".mpg123.raw";
            const std::string command =
                "mpg123 -q --resync-limit -1 -s '" + path + "' 2>/dev/null | cat > '" + reference + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << "the mpg123 program decodes it";
            const std::vector<char> raw = ruvo::test::readFile(reference);
            std::vector<short> theirs(raw.size() / 2);
            std::memcpy(theirs.data(), raw.data(), theirs.size() * 2);

            pal::AudioFile reader;
            ASSERT_EQ(reader.open(path), st::kOk);
            std::int64_t length = 0;
            reader.lengthFrames(length);
            std::vector<short> ours, block(4096 * static_cast<std::size_t>(e.channels));
            for (;;) {
                std::uint32_t frames = 4096;
                ASSERT_EQ(reader.read(block.data(), frames), st::kOk) << "at " << ours.size() / e.channels;
                if (frames == 0)
                    break;
                ours.insert(ours.end(), block.begin(), block.begin() + frames * e.channels);
            }
            EXPECT_EQ(static_cast<std::int64_t>(ours.size()) / e.channels, length) << "as long as it says";
            ASSERT_EQ(ours.size(), theirs.size()) << "as long as mpg123 decodes it";
            std::size_t first = 0;
            while (first < ours.size() && std::abs(ours[first] - theirs[first]) <= 1)
                ++first;
            // The damage spans a few frames.
            const std::size_t stretch = 6 * 1152 * static_cast<std::size_t>(e.channels);
            for (std::size_t i = first; i < ours.size(); ++i) {
                if (std::abs(ours[i] - theirs[i]) <= 1)
                    continue;
                ASSERT_LT(i, first + stretch) << "after the damage the audio is mpg123's, at " << i / e.channels;
                ASSERT_EQ(ours[i], 0) << "a false frame's audio is silence, at " << i / e.channels;
            }
            unsigned pick = 99;
            int off = 0;
            for (int i = 0; i < 40; ++i) {
                pick = pick * 1103515245u + 12345u;
                const std::int64_t to = i == 0 ? length - 700 : static_cast<std::int64_t>((pick >> 8) % (length - 700));
                ASSERT_EQ(reader.seek(to), st::kOk) << to;
                std::vector<short> got(700 * static_cast<std::size_t>(e.channels));
                std::uint32_t frames = 700;
                ASSERT_EQ(reader.read(got.data(), frames), st::kOk) << to;
                ASSERT_EQ(frames, 700u) << to;
                int worst = 0;
                for (std::size_t k = 0; k < got.size(); ++k)
                    worst = std::max(worst, std::abs(got[k] - ours[static_cast<std::size_t>(to) * e.channels + k]));
                off += worst > 2 ? 1 : 0;
                EXPECT_LE(worst, 2) << "the seek to " << to << " lands there";
            }
            EXPECT_EQ(off, 0) << "seeks of 40 landed elsewhere";
        }
    }
}

// A FLAC with junk over a stretch of it (2 KB, and a third of the file) is
// read past the damage: as long as it is, the audio before and after the
// stretch where it is, sample for sample, silence in between.
TEST(AudioFileDamaged, FlacIsReadPastADamagedStretch)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-damage");
    const int rate = 22050, frames = 10 * rate;
    std::vector<short> samples(static_cast<std::size_t>(frames));
    unsigned noise = 11;
    for (int f = 0; f < frames; ++f) {
        noise = noise * 1103515245u + 12345u;
        const double t = static_cast<double>(f) / rate;
        samples[static_cast<std::size_t>(f)] =
            static_cast<short>(std::lround(8000 * std::sin(2 * M_PI * (200 + 150 * t) * t) + ((noise >> 16) & 0x0FFF) - 2048));
    }
    const std::string intact = dir + "intact.flac";
    ASSERT_TRUE(ruvo::test::writeSndfile(intact, samples, rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::vector<char> file = ruvo::test::readFile(intact);
    const std::string bytes(file.begin(), file.end());
    for (const std::size_t junkBytes : {std::size_t(2048), bytes.size() / 3}) {
        SCOPED_TRACE(junkBytes);
        std::string junk;
        for (std::size_t i = 0; i < junkBytes; ++i) {
            noise = noise * 1103515245u + 12345u;
            junk += static_cast<char>((noise >> 24) & 0x7F);
        }
        const std::size_t at = bytes.size() / 3;
        const std::string path = dir + "junk" + std::to_string(junkBytes) + ".flac";
        ruvo::test::writeFile(path, bytes.substr(0, at) + junk + bytes.substr(at + junk.size()));
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        std::int64_t length = 0;
        reader.lengthFrames(length);
        EXPECT_EQ(length, frames);
        const std::vector<short> read = readShorts(reader, 1);
        ASSERT_EQ(read.size(), samples.size());
        // Before the damage, the stretch, after it.
        std::size_t first = 0, last = read.size();
        while (first < read.size() && read[first] == samples[first])
            ++first;
        while (last > first && read[last - 1] == samples[last - 1])
            --last;
        EXPECT_GT(first, samples.size() / 5) << "the audio before the damage";
        EXPECT_LT(last, samples.size() * 9 / 10) << "the audio after the damage, where it is";
        for (std::size_t i = first; i < last; ++i)
            ASSERT_EQ(read[i], 0) << "silence in the damaged stretch, at " << i;
        // Said once, with that silence.
        ASSERT_EQ(reader.damage().size(), 1u) << stretchesText(reader.damage());
        const pal::AudioDamage& said = reader.damage()[0];
        EXPECT_TRUE(said.at <= static_cast<std::int64_t>(first) && said.at + said.silence >= static_cast<std::int64_t>(last)
                    && said.lost == 0 && !said.endsAudio)
            << stretchesText(reader.damage()) << "the samples unlike the file's own: " << first << " to " << last;
    }
}

// A short FLAC whose last part is a long stretch of junk (a download that
// went wrong): opening it and seeking in it each read no more than a couple
// of times the file's bytes, not the junk over again at each step of the
// search for a frame, and the seeks land where the audio is.
TEST(AudioFileDamaged, FlacWithALongJunkTailIsNotReadOverAndOver)
{
    if (ruvo::test::ioCount("rchar") < 0)
        GTEST_SKIP() << "no /proc/self/io";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-junk-tail");
    const int rate = 22050, frames = 2 * rate;
    const std::vector<short> samples = ramp(frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.flac", samples, rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::vector<char> file = ruvo::test::readFile(dir + "intact.flac");
    std::string bytes(file.begin(), file.end());
    unsigned noise = 5;
    std::string junk(std::size_t(16) << 20, '\0');
    for (char& c : junk) {
        noise = noise * 1103515245u + 12345u;
        c = static_cast<char>((noise >> 24) & 0x7F);
    }
    bytes += junk;
    const std::string path = dir + "junk-tail.flac";
    ruvo::test::writeFile(path, bytes);
    const auto size = static_cast<long long>(bytes.size());

    pal::AudioFile reader;
    long long before = ruvo::test::ioCount("rchar");
    ASSERT_EQ(reader.open(path), st::kOk);
    EXPECT_LT(ruvo::test::ioCount("rchar") - before, 3 * size) << "bytes read by the open";
    std::int64_t length = 0;
    reader.lengthFrames(length);
    EXPECT_EQ(length, frames);
    std::vector<short> block(1000);
    for (const std::int64_t to : {std::int64_t(frames - 1000), std::int64_t(frames / 2), std::int64_t(1)}) {
        SCOPED_TRACE(to);
        before = ruvo::test::ioCount("rchar");
        ASSERT_EQ(reader.seek(to), st::kOk);
        EXPECT_LT(ruvo::test::ioCount("rchar") - before, 2 * size) << "bytes read by the seek";
        std::uint32_t got = 1000;
        reader.read(block.data(), got);
        ASSERT_EQ(got, 1000u);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), samples.begin() + to)) << "where the seek lands";
    }
}

// A FLAC or MP3 cut short on disk after it was opened (before any read, or
// after a first stretch was read), to a header, a tenth or a half: the reads
// deliver the audio still there, as it was, and end with the failing
// status short of the length.
TEST(AudioFileDamaged, FileCutAfterItWasOpenedEndsWhereItsAudioEnds)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-cut-later");
    const int rate = 44100, frames = 30 * rate;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "whole.flac", samples, rate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const bool lame = ruvo::test::writeMp3WithLame(dir + "whole.mp3", samples, rate, 2);
    // The FLAC also behind junk, where it is read through a view that starts
    // at the audio.
    std::string junk;
    for (int i = 0; i < 2048; ++i)
        junk += static_cast<char>((i * 7919) % 251 & 0x7F);
    const std::vector<char> flac = ruvo::test::readFile(dir + "whole.flac");
    ruvo::test::writeFile(dir + "junk.flac", junk + std::string(flac.begin(), flac.end()));
    for (const char* name : {"whole.flac", "junk.flac", "whole.mp3"}) {
        if (!lame && std::strstr(name, "mp3"))
            continue;
        const std::vector<char> bytes = ruvo::test::readFile(dir + name);
        for (const std::size_t keep : {std::size_t(100), bytes.size() / 10, bytes.size() / 4, bytes.size() / 2})
            for (const bool readFirst : {false, true}) {
                SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep) + (readFirst ? " after a read" : ""));
                const std::string path = dir + "cut-" + name;
                ruvo::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
                pal::AudioFile reader;
                ASSERT_EQ(reader.open(path), st::kOk);
                ASSERT_EQ(reader.setClientFormat(22050, 2, 16), st::kOk);
                std::vector<short> block(2 * 4096);
                std::int64_t total = 0;
                std::uint32_t got = 0;
                // Twelve seconds (at the client's rate), more than a tenth
                // of the file holds.
                for (int i = 0; readFirst && i < 12 * 22050 / 4096; ++i) {
                    got = 4096;
                    ASSERT_EQ(reader.read(block.data(), got), st::kOk);
                    total += got;
                }
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(keep)), 0);
                int status = st::kOk;
                do {
                    got = 4096;
                    status = reader.read(block.data(), got);
                    total += got;
                } while (got == 4096);
                EXPECT_EQ(status, st::kFileInvalid);
                EXPECT_LT(total, frames / 2 * 3 / 4);
            }
    }
}

// A FLAC or MP3 rewritten in place after it was opened, with other audio
// of the same size (its second half zeroed) and its modification time set
// back as it was: a new open reads the new content's length, not the one
// counted from the old content.
TEST(AudioFileDamaged, FileRewrittenInPlaceIsCountedAgain)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-rewritten");
    const int rate = 44100, frames = 10 * rate;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "a.flac", samples, rate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const bool lame = ruvo::test::writeMp3WithLame(dir + "a.mp3", samples, rate, 2);
    for (const char* name : {"a.flac", "a.mp3"}) {
        if (!lame && std::strstr(name, "mp3"))
            continue;
        SCOPED_TRACE(name);
        const std::string path = dir + name;
        const std::vector<char> bytes = ruvo::test::readFile(path);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::int64_t length = 0;
        {
            pal::AudioFile reader;
            ASSERT_EQ(reader.open(path), st::kOk);
            reader.lengthFrames(length);
            EXPECT_NEAR(static_cast<double>(length), frames, 2 * 1152);
        }
        std::string halved(bytes.begin(), bytes.end());
        std::fill(halved.begin() + static_cast<std::ptrdiff_t>(halved.size() / 2), halved.end(), '\0');
        ruvo::test::writeFile(path, halved);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        reader.lengthFrames(length);
        ASSERT_EQ(reader.setClientFormat(rate, 2, 16), st::kOk);
        const std::int64_t read = static_cast<std::int64_t>(readShorts(reader, 2).size() / 2);
        EXPECT_EQ(length, read);
        EXPECT_LT(length, frames * 3 / 4);
    }
}

namespace {

std::uint8_t flacCrc8(const std::string& bytes, std::size_t from, std::size_t to)
{
    std::uint8_t crc = 0;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t flacCrc16(const std::string& bytes)
{
    std::uint16_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The length of the header of a fixed-blocksize FLAC frame at `at` (with its
// CRC-8) whose frame number is `number`; 0 when there is none.
std::size_t flacFrameHeader(const std::string& bytes, std::size_t at, unsigned number)
{
    if (at + 16 > bytes.size() || static_cast<unsigned char>(bytes[at]) != 0xFF
        || static_cast<unsigned char>(bytes[at + 1]) != 0xF8)
        return 0;
    const unsigned first = static_cast<unsigned char>(bytes[at + 4]);
    const int extra = first < 0x80 ? 0 : first < 0xE0 ? 1 : first < 0xF0 ? 2 : 3;
    unsigned value = extra == 0 ? first : first & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i)
        value = (value << 6) | (static_cast<unsigned char>(bytes[at + 4 + i]) & 0x3F);
    std::size_t length = 5 + static_cast<std::size_t>(extra);
    const unsigned block = static_cast<unsigned char>(bytes[at + 2]) >> 4, rate = bytes[at + 2] & 0x0F;
    length += block == 6 ? 1 : block == 7 ? 2 : 0;
    length += rate == 12 ? 1 : rate == 13 || rate == 14 ? 2 : 0;
    if (value != number || flacCrc8(bytes, at, at + length) != static_cast<unsigned char>(bytes[at + length]))
        return 0;
    return length + 1;
}

// Where the frames of an intact FLAC made by the flac program start.
std::vector<std::size_t> flacFrames(const std::string& bytes)
{
    std::vector<std::size_t> frames;
    for (std::size_t at = 42; at < bytes.size(); ++at)
        if (flacFrameHeader(bytes, at, static_cast<unsigned>(frames.size())) > 0)
            frames.push_back(at);
    return frames;
}

// The frame [at, end) with another frame number (its CRCs made right);
// `variable`: with a sample number instead, as in a stream of variable
// block sizes.
std::string renumberedFlacFrame(const std::string& bytes, std::size_t at, std::size_t end, unsigned from, unsigned number,
                                bool variable = false)
{
    const std::size_t header = flacFrameHeader(bytes, at, from);
    std::string utf8;
    if (number < 0x80) {
        utf8 = std::string(1, static_cast<char>(number));
    } else {
        int extra = 1;
        while (number >= (1u << (5 * (extra + 1) + 1)))
            ++extra;
        for (int i = 0; i < extra; ++i)
            utf8.insert(utf8.begin(), static_cast<char>(0x80 | ((number >> (6 * i)) & 0x3F)));
        utf8.insert(utf8.begin(), static_cast<char>(((0xFF00u >> (extra + 1)) & 0xFF) | (number >> (6 * extra))));
    }
    const unsigned first = static_cast<unsigned char>(bytes[at + 4]);
    const std::size_t oldNumber = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    std::string frame = bytes.substr(at, 4) + utf8 + bytes.substr(at + 4 + oldNumber, header - 5 - oldNumber);
    if (variable)
        frame[1] = '\xF9';
    frame += static_cast<char>(flacCrc8(frame, 0, frame.size()));
    frame += bytes.substr(at + header, end - 2 - at - header);
    const std::uint16_t crc = flacCrc16(frame);
    return frame + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

}  // namespace

// Damaged FLACs made by the flac program (mono and stereo; zeros, junk,
// scattered damage over every other frame, a frame cut at the end, junk or
// an ID3v1 tag after the end) read as `flac -d -F` reads them: as long, its
// audio where it has audio, and where it has silence either silence or the
// file's own audio there (the flac program also silences good frames next
// to damage; every readable frame is read). A seek after the damage lands
// where reading from the start has the audio. A frame whose number jumps
// far ahead (CRCs right) is damage: the audio around it stays where it is,
// and a jump to the largest frame number costs nothing. Bytes at the end
// that are no frame and no tag are reported by the last read.
TEST(AudioFileDamaged, FlacDamageReadsAsTheFlacProgramDoes)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-program");
    const int rate = 44100, frames = 10 * rate;
    const std::vector<short> stereo = ruvo::test::synth::noisyToneStereo(rate, frames);
    unsigned noise = 5;
    for (const int channels : {1, 2}) {
        std::vector<short> samples = stereo;
        if (channels == 1)
            for (int f = 0; f < frames; ++f)
                samples[static_cast<std::size_t>(f)] = stereo[2 * static_cast<std::size_t>(f)];
        samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        const std::string name = channels == 1 ? "mono" : "stereo";
        ASSERT_TRUE(ruvo::test::writeSndfile(dir + name + ".wav", samples, rate, channels));
        const std::string encode = std::string("flac -s -f ") + (channels == 1 ? "-8" : "-5") + " '" + dir + name
                                   + ".wav' -o '" + dir + name + ".flac'";
        ASSERT_EQ(std::system(encode.c_str()), 0);
        const std::vector<char> file = ruvo::test::readFile(dir + name + ".flac");
        const std::string bytes(file.begin(), file.end());
        const std::vector<std::size_t> at = flacFrames(bytes);
        ASSERT_GT(at.size(), 100u);
        const std::size_t n = bytes.size();
        std::string zeros = bytes, junked = bytes, scattered = bytes;
        for (int k = 1; k <= 4; ++k)
            zeros.replace(n * static_cast<std::size_t>(k) / 6, 1024, std::string(1024, '\0'));
        for (int k = 1; k <= 2; ++k)
            junked.replace(n * static_cast<std::size_t>(k) / 3, 2048, bytesOf(2048, noise));
        for (std::size_t i = 1; i < at.size(); i += 2)
            scattered.replace(at[i], 2, std::string(2, '\0'));
        // `kept`: the share of samples (%) that must be the file's own;
        // `stretches`: the damaged stretches said.
        struct Case { std::string name; std::string bytes; bool damagedEnd; std::size_t kept; std::size_t stretches; };
        const Case cases[] = {
            {"zeros", zeros, false, 90, 4},
            {"junk", junked, false, 90, 2},
            {"scattered", scattered, at.size() % 2 == 0, 49, at.size() / 2},
            {"cut", bytes.substr(0, n - 300), true, 99, 1},
            {"tail", bytes + bytesOf(3000, noise), true, 99, 1},
            {"id3v1", bytes + "TAG" + std::string(125, 'x'), false, 99, 0},
            {"jump", bytes.substr(0, at[1]) + renumberedFlacFrame(bytes, at[1], at[2], 1, 38759) + bytes.substr(at[2]),
             false, 98, 0},
            {"jump-far",
             bytes.substr(0, at[1]) + renumberedFlacFrame(bytes, at[1], at[2], 1, 0x7FFFFFFF) + bytes.substr(at[2]),
             false, 98, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(name + "-" + c.name);
            const std::string path = dir + name + "-" + c.name + ".flac";
            ruvo::test::writeFile(path, c.bytes);
            const bool jump = c.name.rfind("jump", 0) == 0;
            std::vector<short> theirs;
            if (jump) {
                // The flac program puts silence of its own before such a
                // frame, which moves the audio after it: the reference is
                // the intact file with the jumping frame's block silent.
                theirs = samples;
                std::fill(theirs.begin() + 4096 * channels, theirs.begin() + 8192 * channels, 0);
            } else {
                theirs = flacProgramReads(path);
                ASSERT_GT(theirs.size(), samples.size() / 2) << "the flac program decodes it";
            }
            pal::AudioFile reader;
            ASSERT_EQ(reader.open(path), st::kOk);
            std::int64_t length = 0;
            reader.lengthFrames(length);
            EXPECT_EQ(length * channels, static_cast<std::int64_t>(theirs.size())) << "as long as the flac program reads it";
            std::vector<short> ours, block(4096 * static_cast<std::size_t>(channels));
            int status = st::kOk;
            for (;;) {
                std::uint32_t got = 4096;
                status = reader.read(block.data(), got);
                ours.insert(ours.end(), block.begin(), block.begin() + got * static_cast<std::uint32_t>(channels));
                if (got < 4096)
                    break;
            }
            EXPECT_EQ(status, c.damagedEnd ? st::kFileInvalid : st::kOk) << "the last read says whether it ends in damage";
            ASSERT_EQ(ours.size(), theirs.size());
            // Where the flac program has audio, the same audio; where it
            // has silence, silence or the audio the file held there (the
            // flac program also silences good frames next to damage).
            std::size_t wrong = 0, first = ours.size(), kept = 0;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                kept += ours[i] == samples[i] ? 1 : 0;
                if (ours[i] != theirs[i] && (theirs[i] != 0 || ours[i] != samples[i])) {
                    ++wrong;
                    first = std::min(first, i);
                }
            }
            EXPECT_EQ(wrong, 0u) << "samples unlike the flac program's, the first at frame " << first / static_cast<std::size_t>(channels);
            EXPECT_GE(kept, ours.size() * c.kept / 100) << "the readable frames are read";
            // Each damaged stretch is said once: every sample unlike the
            // file's own lies in one's silence, and one that no audio
            // follows is where the audio ends.
            const std::vector<pal::AudioDamage> said = reader.damage();
            EXPECT_EQ(said.size(), c.stretches) << stretchesText(said);
            EXPECT_EQ(unlikeOutsideTheStretches(ours, samples, channels, said), 0u) << stretchesText(said);
            for (const pal::AudioDamage& d : said)
                EXPECT_EQ(d.endsAudio, c.damagedEnd && d.at + d.silence == length) << stretchesText(said);
            // A seek into the last third, after every damaged stretch.
            const std::int64_t to = length * 3 / 4 + 17;
            ASSERT_EQ(reader.seek(to), st::kOk);
            std::uint32_t got = 1000;
            ASSERT_EQ(reader.read(block.data(), got), st::kOk);
            ASSERT_EQ(got, 1000u);
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + 1000 * channels, ours.begin() + to * channels))
                << "where the seek lands";
            // Read again from the start, each stretch is the same one.
            ASSERT_EQ(reader.seek(0), st::kOk);
            readWhole(reader, channels, status);
            EXPECT_TRUE(sameStretches(reader.damage(), said)) << stretchesText(reader.damage());
        }
    }
}

namespace {

// `bytes` with the STREAMINFO block (right after "fLaC" and its header)
// saying other block sizes, rate or bits per sample (0: as it was).
std::string withStreamInfo(std::string bytes, unsigned minBlock, unsigned maxBlock, unsigned rate, unsigned bits)
{
    auto put = [&bytes](std::size_t at, unsigned value, int length) {
        for (int i = 0; i < length; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * (length - 1 - i))) & 0xFF);
    };
    if (minBlock != 0)
        put(8, minBlock, 2);
    if (maxBlock != 0)
        put(10, maxBlock, 2);
    std::uint64_t fields = 0;
    for (int i = 0; i < 8; ++i)
        fields = fields << 8 | static_cast<unsigned char>(bytes[18 + static_cast<std::size_t>(i)]);
    if (rate != 0)
        fields = (fields & ~(std::uint64_t(0xFFFFF) << 44)) | std::uint64_t(rate) << 44;
    if (bits != 0)
        fields = (fields & ~(std::uint64_t(31) << 36)) | std::uint64_t(bits - 1) << 36;
    for (int i = 0; i < 8; ++i)
        bytes[18 + static_cast<std::size_t>(i)] = static_cast<char>(fields >> (56 - 8 * i));
    return bytes;
}

// `bytes` with every frame from `from` on numbered `by` higher (CRCs right).
std::string renumberedFrom(const std::string& bytes, const std::vector<std::size_t>& at, std::size_t from, unsigned by)
{
    std::string out = bytes.substr(0, at[from]);
    for (std::size_t i = from; i < at.size(); ++i)
        out += renumberedFlacFrame(bytes, at[i], i + 1 < at.size() ? at[i + 1] : bytes.size(),
                                   static_cast<unsigned>(i), static_cast<unsigned>(i) + by);
    return out;
}

}  // namespace

// A FLAC made by the flac program whose STREAMINFO block disagrees with its
// frames (block sizes, rate, bits per sample edited), or whose frames are
// renumbered from the middle on (a stream cut out of a longer one and
// joined, CRCs right), reads whole: the intact file's samples at the frames'
// own rate, as `flac -d -F` reads the frames (its WAV keeps the block's rate;
// a transcription at that rate would be off in pitch). A renumbered frame
// after a whole frame follows it; after bytes lost later in such a file the
// audio keeps its place; a join inside damage adds no silence, and a seek
// lands where reading from the start has the audio.
TEST(AudioFileDamaged, FlacReadsByWhatItsFramesCarry)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-frames-carry");
    const int rate = 44100, frames = 20 * rate, channels = 2;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.wav", samples, rate, channels));
    const std::string bytes = ruvo::test::encodeFlac(dir + "intact.wav", dir + "intact.flac");
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::size_t> at = flacFrames(bytes);
    ASSERT_EQ(at.size(), (static_cast<std::size_t>(frames) + 4095) / 4096);
    const std::size_t middle = at.size() / 2;
    std::string lateJunk = renumberedFrom(bytes, at, middle, 1000);
    lateJunk.replace(lateJunk.size() * 3 / 4, 2048, std::string(2048, '\x5A'));
    std::string joinInJunk = renumberedFrom(bytes, at, middle, 100000);
    joinInJunk.replace(at[middle] - 1000, 2000, std::string(2000, '\0'));
    // `reference`: the flac program's samples are the intact file's;
    // `lost`: at most this many frames are silence or missing.
    struct Case { std::string name; std::string bytes; bool reference; std::int64_t lost; };
    const Case cases[] = {
        {"min-16", withStreamInfo(bytes, 16, 4096, 0, 0), true, 0},
        {"max-65535", withStreamInfo(bytes, 4096, 65535, 0, 0), true, 0},
        {"block-1152", withStreamInfo(bytes, 1152, 1152, 0, 0), true, 0},
        {"rate-48000", withStreamInfo(bytes, 0, 0, 48000, 0), true, 0},
        {"rate-8000", withStreamInfo(bytes, 0, 0, 8000, 0), true, 0},
        {"bits-24", withStreamInfo(bytes, 0, 0, 0, 24), false, 0},
        {"renumbered-1000", renumberedFrom(bytes, at, middle, 1000), false, 0},
        {"renumbered-100000", renumberedFrom(bytes, at, middle, 100000), false, 0},
        {"renumbered-then-junk", lateJunk, false, 2 * 4096},
        {"joined-in-junk", joinInJunk, false, 2 * 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".flac";
        ruvo::test::writeFile(path, c.bytes);
        if (c.reference) {
            ASSERT_TRUE(flacProgramReads(path) == samples) << "the flac program reads the frames whole";
        }
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        pal::AudioFileFormat format;
        ASSERT_EQ(reader.fileFormat(format), st::kOk);
        EXPECT_EQ(format.sampleRate, rate) << "the frames' rate";
        std::int64_t length = 0;
        reader.lengthFrames(length);
        std::vector<short> ours, block(4096 * channels);
        int status = st::kOk;
        for (;;) {
            std::uint32_t got = 4096;
            status = reader.read(block.data(), got);
            ours.insert(ours.end(), block.begin(), block.begin() + got * channels);
            if (got < 4096)
                break;
        }
        EXPECT_EQ(status, st::kOk);
        EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length * channels);
        // The bytes lost are said; frames numbered otherwise are no damage.
        EXPECT_EQ(reader.damage().size(), c.lost == 0 ? 0u : 1u) << stretchesText(reader.damage());
        if (c.lost == 0) {
            EXPECT_EQ(length, frames);
            EXPECT_TRUE(ours == samples) << "the intact file's samples";
        } else if (c.name == "joined-in-junk") {
            // The frames lost at the join leave no gap: the audio after it
            // is the intact file's end, moved up.
            EXPECT_LE(length, frames);
            EXPECT_GE(length, frames - c.lost);
            const std::size_t tail = static_cast<std::size_t>(frames / 3) * channels;
            EXPECT_TRUE(std::equal(ours.end() - tail, ours.end(), samples.end() - tail)) << "the audio after the join";
        } else {
            // Silence where bytes were lost, the audio elsewhere at its place.
            EXPECT_EQ(length, frames);
            std::size_t silent = 0, wrong = 0;
            for (std::size_t i = 0; i < std::min(ours.size(), samples.size()); ++i) {
                silent += ours[i] == 0 && samples[i] != 0 ? 1 : 0;
                wrong += ours[i] != samples[i] && ours[i] != 0 ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0u);
            EXPECT_LE(silent, static_cast<std::size_t>(c.lost) * channels);
        }
        // A seek into the later half lands where the read from the start is.
        const std::int64_t to = length * 3 / 4 + 17;
        EXPECT_EQ(reader.seek(to), st::kOk);
        std::uint32_t got = 1000;
        EXPECT_EQ(reader.read(block.data(), got), st::kOk);
        EXPECT_TRUE(got == 1000u && static_cast<std::size_t>(to + 1000) * channels <= ours.size()
                    && std::equal(block.begin(), block.begin() + 1000 * channels, ours.begin() + to * channels))
            << "where the seek lands";
    }
}

namespace {

// The frames of a FLAC made by the flac program, from frame `from` on,
// numbered from `first` (a sample number in `variable` headers).
std::string flacFramesFrom(const std::string& bytes, std::size_t from, unsigned first, bool variable = false)
{
    const std::vector<std::size_t> at = flacFrames(bytes);
    std::string out;
    for (std::size_t i = from; i < at.size(); ++i) {
        const unsigned number = first + static_cast<unsigned>(i - from) * (variable ? 4096u : 1u);
        out += renumberedFlacFrame(bytes, at[i], i + 1 < at.size() ? at[i + 1] : bytes.size(), static_cast<unsigned>(i),
                                   number, variable);
    }
    return out;
}

// The bytes of a FLAC the flac program makes of `samples`.
std::string flacOf(const std::string& dir, const std::string& name, const std::vector<short>& samples, int rate,
                   int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    if (!ruvo::test::writeSndfile(dir + name + ".wav", samples, rate, channels, format))
        return {};
    return ruvo::test::encodeFlac(dir + name + ".wav", dir + name + ".flac");
}

}  // namespace

// A stream renumbered from its middle on (every frame 100,000 higher, CRCs
// right: a stream cut out of a longer one and joined) reads as the intact
// file, sample for sample, for contents of every kind: a sweep beside a tone
// at half scale, dithered anew each time. A reader that has read nothing
// yet lands where the intact file has the audio after every seek.
TEST(AudioFileDamaged, FlacRenumberedFromItsMiddleReadsAsTheIntactFile)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-renumbered");
    const int rate = 44100, frames = 20 * rate, channels = 2;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<short> samples;
        unsigned noise = seed;
        auto dither = [&noise]() {
            noise = noise * 1103515245u + 12345u;
            const double a = ((noise >> 8) & 0xFFFF) / 65536.0;
            noise = noise * 1103515245u + 12345u;
            return a - ((noise >> 8) & 0xFFFF) / 65536.0;
        };
        double phase = 0;
        for (int f = 0; f < frames; ++f) {
            phase += 2 * M_PI * (350.0 + 2650.0 * f / frames) / rate;
            for (const double v : {std::sin(phase), std::sin(2 * M_PI * 440.0 * f / rate)})
                samples.push_back(static_cast<short>(std::clamp(std::lround(16383.5 * v + dither()), -32768L, 32767L)));
        }
        const std::string name = dir + "seed" + std::to_string(seed);
        ASSERT_TRUE(ruvo::test::writeSndfile(name + ".wav", samples, rate, channels));
        const std::string bytes = ruvo::test::encodeFlac(name + ".wav", name + ".flac");
        ASSERT_FALSE(bytes.empty());
        const std::vector<std::size_t> at = flacFrames(bytes);
        ASSERT_EQ(at.size(), (static_cast<std::size_t>(frames) + 4095) / 4096);
        ruvo::test::writeFile(name + "-renumbered.flac", renumberedFrom(bytes, at, at.size() / 2, 100000));

        pal::AudioFile reader;
        ASSERT_EQ(reader.open(name + "-renumbered.flac"), st::kOk);
        std::int64_t length = 0;
        reader.lengthFrames(length);
        EXPECT_EQ(length, frames);
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, channels, status);
        EXPECT_EQ(status, st::kOk);
        std::size_t first = 0;
        while (first < std::min(ours.size(), samples.size()) && ours[first] == samples[first])
            ++first;
        EXPECT_TRUE(reader.damage().empty()) << stretchesText(reader.damage());
        EXPECT_TRUE(ours == samples) << ours.size() / channels << " frames, the first unlike the intact file's at "
                                     << first / channels;
        pal::AudioFile fresh;
        ASSERT_EQ(fresh.open(name + "-renumbered.flac"), st::kOk);
        std::vector<short> block(1000 * channels);
        for (int k = 0; k < 12; ++k) {
            const std::int64_t to = (static_cast<std::int64_t>(frames) - 1000) * ((k * 7 + static_cast<int>(seed)) % 12) / 11;
            ASSERT_EQ(fresh.seek(to), st::kOk);
            std::uint32_t got = 1000;
            EXPECT_EQ(fresh.read(block.data(), got), st::kOk);
            EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), samples.begin() + to * channels))
                << "where the seek to " << to << " lands";
        }
    }
}

// A frame header made by chance inside a frame (its sync code, fields and
// CRC-8 right; here a copy of a later frame's header over the audio of the
// frame the search for a seek looks into first) does not mislead a seek: a
// reader that has read nothing yet, and one that has read the file whole,
// land where reading from the start is, and the frames after it keep their
// place.
TEST(AudioFileDamaged, FlacHeaderMadeByChanceInAFrameDoesNotMisleadASeek)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-chance-header");
    const int rate = 44100, frames = 20 * rate, channels = 2;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.wav", samples, rate, channels));
    std::string bytes = ruvo::test::encodeFlac(dir + "intact.wav", dir + "intact.flac");
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::size_t> at = flacFrames(bytes);
    ASSERT_GT(at.size(), 150u);
    // The search halves the bytes from the first frame on: its first look
    // is at their middle, inside frame `inside`. The copy there says it is
    // a frame 20 frames on, and the seek goes to that frame.
    const std::size_t middle = at[0] + (bytes.size() - at[0]) / 2;
    const std::size_t inside =
        static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), middle) - at.begin()) - 1;
    const std::size_t claimed = inside + 20;
    const std::size_t header = flacFrameHeader(bytes, at[claimed], static_cast<unsigned>(claimed));
    ASSERT_GT(header, 0u);
    ASSERT_LT(middle + header, at[inside + 1]);
    bytes.replace(middle, header, bytes.substr(at[claimed], header));
    const std::string path = dir + "chance.flac";
    ruvo::test::writeFile(path, bytes);

    pal::AudioFile whole;
    ASSERT_EQ(whole.open(path), st::kOk);
    int status = st::kOk;
    const std::vector<short> ours = readWhole(whole, channels, status);
    ASSERT_EQ(ours.size(), samples.size());
    // The frame holding the copy is damaged: silence, the rest as it was.
    const std::size_t begin = inside * 4096 * channels, end = begin + 4096 * channels;
    ASSERT_EQ(whole.damage().size(), 1u) << stretchesText(whole.damage());
    EXPECT_EQ(whole.damage()[0].at, static_cast<std::int64_t>(inside) * 4096);
    EXPECT_EQ(whole.damage()[0].silence, 4096);
    EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(begin), samples.begin()));
    EXPECT_TRUE(std::equal(ours.begin() + static_cast<std::ptrdiff_t>(end), ours.end(),
                           samples.begin() + static_cast<std::ptrdiff_t>(end)));
    for (const std::int64_t to : {static_cast<std::int64_t>(claimed * 4096 + 100),
                                  static_cast<std::int64_t>(claimed * 4096 + 4095)}) {
        SCOPED_TRACE(to);
        pal::AudioFile fresh;
        ASSERT_EQ(fresh.open(path), st::kOk);
        for (pal::AudioFile* reader : {&fresh, &whole}) {
            ASSERT_EQ(reader->seek(to), st::kOk);
            std::vector<short> block(1000 * channels);
            std::uint32_t got = 1000;
            EXPECT_EQ(reader->read(block.data(), got), st::kOk);
            EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), ours.begin() + to * channels))
                << (reader == &fresh ? "a reader that has read nothing" : "a reader that has read the file")
                << ": where the seek lands";
        }
    }
}

// FLACs joined (a file followed by itself, by a 48 kHz or a mono file, by
// another stream's frames without its header, numbered from 0 again, also
// with sample numbers of variable block sizes) and a stream whose frames
// change their rate, sample size or channels in the middle read whole, in
// the first part's rate and channels, without a word of damage (a joined
// stream's metadata stepped over, frame syncs in it too): the first
// part as it is, a later part as it is, spread from mono, or resampled (as
// sox resamples it, within a few steps); as long as `flac -d -F` reads the
// parts of one format. A seek into the later part lands where reading from
// the start is, at the first open and at the next.
TEST(AudioFileDamaged, JoinedFlacsAreReadWholeInTheFirstPartsFormat)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0 || std::system("sox --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac or the sox program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-joined");
    const int rate = 44100, frames = 5 * rate, channels = 2;
    const std::vector<short> a = ruvo::test::synth::noisyToneStereo(rate, frames);
    const std::vector<short> b(a.rbegin(), a.rend());
    std::vector<short> mono, mono2, tone48, b24;
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
        mono.push_back(a[2 * f + 1]);
        mono2.push_back(mono.back());
        mono2.push_back(mono.back());
    }
    for (int f = 0; f < 5 * 48000; ++f) {
        const auto v = static_cast<short>(std::lround(12000 * std::sin(2 * M_PI * 550.0 * f / 48000)));
        tone48.push_back(v);
        tone48.push_back(static_cast<short>(-v));
    }
    const std::string flacA = flacOf(dir, "a", a, rate, channels);
    const std::string flacB = flacOf(dir, "b", b, rate, channels);
    const std::string flacMono = flacOf(dir, "mono", mono, rate, 1);
    const std::string flac48 = flacOf(dir, "tone48", tone48, 48000, channels);
    // A 24-bit file of b: the reader's 16 bits of it are b.
    const std::string flac24 = flacOf(dir, "b24", b, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_FALSE(flacA.empty() || flacB.empty() || flacMono.empty() || flac48.empty() || flac24.empty());
    // The 48 kHz part at 44.1 kHz, as sox resamples it.
    const std::string resample = "sox -D '" + dir + "tone48.wav' -r 44100 '" + dir + "tone44.wav' 2>/dev/null";
    ASSERT_EQ(std::system(resample.c_str()), 0);
    const std::vector<short> tone44 = ruvo::test::readSndfile(dir + "tone44.wav");
    const std::size_t frameCount = flacFrames(flacA).size();
    std::vector<short> ab = a, amono = a, a48 = a;
    ab.insert(ab.end(), b.begin(), b.end());
    amono.insert(amono.end(), mono2.begin(), mono2.end());
    a48.insert(a48.end(), tone44.begin(), tone44.end());
    std::vector<short> aa = a, a48a = a48;
    aa.insert(aa.end(), a.begin(), a.end());
    a48a.insert(a48a.end(), a.begin(), a.end());
    // Frames of 44.1, 48 and 44.1 kHz numbered on, STREAMINFO's total their
    // samples (the last frame's number and block): the claim's last sample
    // is there, but the 48 kHz part is shorter at 44.1 kHz.
    const std::size_t frames48 = flacFrames(flac48).size();
    std::string claimed = flacA + flacFramesFrom(flac48, 0, static_cast<unsigned>(frameCount))
                          + flacFramesFrom(flacA, 0, static_cast<unsigned>(frameCount + frames48));
    const std::uint64_t total = (frameCount + frames48) * 4096 + static_cast<std::uint64_t>(frames);
    claimed[21] = static_cast<char>((claimed[21] & 0xF0) | static_cast<char>(total >> 32));
    for (int i = 0; i < 4; ++i)
        claimed[22 + static_cast<std::size_t>(i)] = static_cast<char>((total >> (24 - 8 * i)) & 0xFF);
    // b with a metadata block of 64 KiB that holds frame syncs (an
    // application's data), after its STREAMINFO block.
    std::string blob = "ruvo";
    for (std::size_t i = 0; i < 65536; ++i)
        blob += i % 97 == 0 ? '\xFF' : i % 97 == 1 ? '\xF8' : static_cast<char>(i * 7919 >> 3);
    const std::string application = std::string(1, '\x02') + static_cast<char>(blob.size() >> 16)
                                    + static_cast<char>(blob.size() >> 8 & 0xFF) + static_cast<char>(blob.size() & 0xFF)
                                    + blob;
    const std::string flacBWithSyncs = flacB.substr(0, 42) + application + flacB.substr(42);
    // `flacReads`: `flac -d -F` reads these samples; `near`: the largest
    // difference allowed (a resampled part).
    struct Case { std::string name; std::string bytes; std::vector<short> samples; bool flacReads; int near; };
    const Case cases[] = {
        {"itself", flacA + flacA, aa, true, 0},
        {"then-48k", flacA + flac48, a48, false, 16},
        {"then-syncs-in-metadata", flacA + flacBWithSyncs, ab, true, 0},
        {"then-mono", flacA + flacMono, amono, false, 0},
        {"then-frames-from-0", flacA + flacFramesFrom(flacB, 0, 0), ab, true, 0},
        {"variable-then-frames-from-0",
         flacA.substr(0, flacFrames(flacA)[0]) + flacFramesFrom(flacA, 0, 0, true) + flacFramesFrom(flacB, 0, 0, true), ab,
         true, 0},
        {"frames-of-48k-on", flacA + flacFramesFrom(flac48, 0, static_cast<unsigned>(frameCount)), a48, false, 16},
        {"frames-of-mono-on", flacA + flacFramesFrom(flacMono, 0, static_cast<unsigned>(frameCount)), amono, false, 0},
        {"frames-of-24-bits-on", flacA + flacFramesFrom(flac24, 0, static_cast<unsigned>(frameCount)), ab, false, 1},
        {"frames-of-48k-and-back-claimed", claimed, a48a, false, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".flac";
        ruvo::test::writeFile(path, c.bytes);
        if (c.flacReads) {
            ASSERT_TRUE(flacProgramReads(path) == c.samples) << "the flac program reads both parts";
        }
        for (int open = 0; open < 2; ++open) {
            SCOPED_TRACE(open == 0 ? "first open" : "next open");
            pal::AudioFile reader;
            ASSERT_EQ(reader.open(path), st::kOk);
            pal::AudioFileFormat format;
            ASSERT_EQ(reader.fileFormat(format), st::kOk);
            EXPECT_EQ(format.sampleRate, rate);
            EXPECT_EQ(format.channels, channels);
            std::int64_t length = 0;
            reader.lengthFrames(length);
            int status = st::kOk;
            const std::vector<short> ours = readWhole(reader, channels, status);
            EXPECT_EQ(status, st::kOk) << "no damage";
            EXPECT_TRUE(reader.damage().empty()) << stretchesText(reader.damage());
            EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length * channels) << "the length is what is read";
            EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(c.samples.size()), c.near == 0 ? 0 : 2 * channels);
            ASSERT_GT(ours.size(), static_cast<std::size_t>(frames) * channels);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), ours.begin())) << "the first part as it is";
            // The later part, away from the edges of a resampled one.
            const std::size_t edge = c.near == 0 ? 0 : 200 * channels;
            std::size_t wrong = 0, first = 0;
            for (std::size_t i = a.size() + edge; i + edge < std::min(ours.size(), c.samples.size()); ++i)
                if (std::abs(ours[i] - c.samples[i]) > c.near && wrong++ == 0)
                    first = i;
            EXPECT_EQ(wrong, 0u) << "the later part, the first wrong at frame " << first / channels;
            // A seek into the later part.
            const std::int64_t to = length * 3 / 4 + 17;
            ASSERT_EQ(reader.seek(to), st::kOk);
            std::vector<short> block(1000 * channels);
            std::uint32_t got = 1000;
            EXPECT_EQ(reader.read(block.data(), got), st::kOk);
            EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), ours.begin() + to * channels))
                << "where the seek lands";
        }
    }
}

// A FLAC whose STREAMINFO block says other channels than its frames carry
// (a stereo file 1 or 4, a mono file 2), 32 bits for frames of 16, or a
// rate of 0 reads by what the frames carry, as `flac -d -F` decodes every
// sample: the intact file's samples, at its rate and in its channels.
TEST(AudioFileDamaged, FlacChannelsRateAndWidthAreWhatItsFramesCarry)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-info-channels");
    const int rate = 44100, frames = 5 * rate;
    const std::vector<short> stereo = ruvo::test::synth::noisyToneStereo(rate, frames);
    std::vector<short> mono;
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f)
        mono.push_back(stereo[2 * f]);
    const std::string flacStereo = flacOf(dir, "stereo", stereo, rate, 2);
    const std::string flacMono = flacOf(dir, "mono", mono, rate, 1);
    ASSERT_FALSE(flacStereo.empty() || flacMono.empty());
    // The STREAMINFO fields of rate (20 bits), channels less one (3) and
    // bits less one (5), from the block's 11th byte on.
    auto withInfo = [](std::string bytes, std::uint64_t mask, std::uint64_t value) {
        std::uint64_t fields = 0;
        for (int i = 0; i < 8; ++i)
            fields = fields << 8 | static_cast<unsigned char>(bytes[18 + static_cast<std::size_t>(i)]);
        fields = (fields & ~mask) | value;
        for (int i = 0; i < 8; ++i)
            bytes[18 + static_cast<std::size_t>(i)] = static_cast<char>(fields >> (56 - 8 * i));
        return bytes;
    };
    const std::uint64_t channelsField = std::uint64_t(7) << 41, bitsField = std::uint64_t(31) << 36,
                        rateField = std::uint64_t(0xFFFFF) << 44;
    struct Case { std::string name; std::string bytes; int channels; };
    const Case cases[] = {
        {"stereo-says-1", withInfo(flacStereo, channelsField, 0), 2},
        {"stereo-says-4", withInfo(flacStereo, channelsField, std::uint64_t(3) << 41), 2},
        {"mono-says-2", withInfo(flacMono, channelsField, std::uint64_t(1) << 41), 1},
        {"bits-32", withInfo(flacStereo, bitsField, std::uint64_t(31) << 36), 2},
        {"rate-0", withInfo(flacStereo, rateField, 0), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".flac";
        ruvo::test::writeFile(path, c.bytes);
        const std::vector<short>& samples = c.channels == 1 ? mono : stereo;
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        pal::AudioFileFormat format;
        ASSERT_EQ(reader.fileFormat(format), st::kOk);
        EXPECT_EQ(format.sampleRate, rate);
        ASSERT_EQ(format.channels, c.channels);
        std::int64_t length = 0;
        reader.lengthFrames(length);
        EXPECT_EQ(length, frames);
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, c.channels, status);
        EXPECT_EQ(status, st::kOk);
        EXPECT_TRUE(reader.damage().empty()) << stretchesText(reader.damage());
        EXPECT_TRUE(ours == samples) << "the intact file's samples";
        const std::int64_t to = length * 3 / 4 + 17;
        ASSERT_EQ(reader.seek(to), st::kOk);
        std::vector<short> block(1000 * static_cast<std::size_t>(c.channels));
        std::uint32_t got = 1000;
        EXPECT_EQ(reader.read(block.data(), got), st::kOk);
        EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), samples.begin() + to * c.channels))
            << "where the seek lands";
    }
}

// A FLAC of digital silence and then audio, with 1 MiB of zeros before its
// last frames, which are numbered 94,371 frames on, and a STREAMINFO total
// of 0 (unknown), in blocks of 4096 and of 65,535: the zeros could hold
// less than a minute of audio, so the frames after them are not placed
// hours on (frames of silence take a few bytes each, and are no measure of
// what lost bytes held). It reads as the intact file, its last frames right
// after the frames before, and a seek lands where the read from the start
// is.
TEST(AudioFileDamaged, FlacSilenceForLostBytesIsWhatTheyCouldHoldOfAudio)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-silence-gap");
    const int rate = 44100, frames = 10 * rate, channels = 2;
    std::vector<short> samples(static_cast<std::size_t>(frames / 2) * channels, 0);
    const std::vector<short> tone = ruvo::test::synth::noisyToneStereo(rate, frames / 2);
    samples.insert(samples.end(), tone.begin(), tone.end());
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.wav", samples, rate, channels));
    for (const char* blocks : {"4096", "65535"}) {
        SCOPED_TRACE(blocks);
        const std::string path = dir + "gap-" + blocks + ".flac";
        const std::string bytes = ruvo::test::encodeFlac(dir + "intact.wav", path, std::string("--lax -b ") + blocks);
        ASSERT_FALSE(bytes.empty());
        const std::vector<std::size_t> at = flacFrames(bytes);
        ASSERT_GE(at.size(), 3u);
        const std::size_t from = at.size() - 2;
        std::string gapped = bytes.substr(0, at[from]) + std::string(1 << 20, '\0');
        for (std::size_t i = from; i < at.size(); ++i)
            gapped += renumberedFlacFrame(bytes, at[i], i + 1 < at.size() ? at[i + 1] : bytes.size(),
                                          static_cast<unsigned>(i), static_cast<unsigned>(i) + 94371);
        gapped[21] = static_cast<char>(gapped[21] & 0xF0);
        std::fill(gapped.begin() + 22, gapped.begin() + 26, '\0');
        ruvo::test::writeFile(path, gapped);
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        std::int64_t length = 0;
        reader.lengthFrames(length);
        ASSERT_LE(length, frames + 60 * rate) << "no more than the bytes could hold of audio";
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, channels, status);
        EXPECT_EQ(status, st::kOk);
        EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length * channels);
        EXPECT_TRUE(ours == samples) << "the intact file's samples";
        // The zeros are said where they are, and the time they held is
        // not known.
        ASSERT_EQ(reader.damage().size(), 1u) << stretchesText(reader.damage());
        EXPECT_EQ(reader.damage()[0].at, static_cast<std::int64_t>(from) * std::stoi(blocks));
        EXPECT_EQ(reader.damage()[0].silence, 0);
        EXPECT_EQ(reader.damage()[0].lost, -1);
        const std::int64_t to = length * 3 / 4 + 17;
        ASSERT_EQ(reader.seek(to), st::kOk);
        std::vector<short> block(1000 * channels);
        std::uint32_t got = 1000;
        EXPECT_EQ(reader.read(block.data(), got), st::kOk);
        EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), ours.begin() + to * channels))
            << "where the seek lands";
    }
}

namespace {

// `seconds` of a melody at `rate`, a note of four partials every quarter of
// a second from a seeded walk over a scale, the same in every channel (as
// much of a recording is alike in both): audio that the flac program packs
// to about a megabyte a minute in stereo at 44.1 kHz.
std::vector<short> melody(double seconds, int rate, int channels, unsigned seed)
{
    static const double scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    ruvo::test::synth::TSignal signal(seconds, rate);
    unsigned walk = seed;
    for (int k = 0; k * 0.25 < seconds; ++k) {
        walk = walk * 1103515245u + 12345u;
        signal.note(scale[(walk >> 16) % 8], k * 0.25, 0.25, 0.2, 4);
    }
    std::vector<short> out;
    for (const std::int16_t v : signal.toPcm16())
        out.insert(out.end(), static_cast<std::size_t>(channels), v);
    return out;
}

}  // namespace

// Damage inside a FLAC as disks and downloads leave it (3,000 bytes
// overwritten at a quarter of 10 s; 300 KB overwritten and 30 KB zeroed
// from the byte middle of a minute; 1 MB zeroed in the middle of ten
// minutes): the audio after it keeps its place, so the file reads as long
// as it is, without saying that its audio ends; the stretch is said once,
// where the frames it hit begin (where `flac -d -F` has its audio end or
// its silence begin, within a second), with the silence put in the place
// of those frames; everything else is the intact file's audio, and where
// the flac program reads up to the damage, ours is the same. Read again
// after seeks, beyond it first, it is the same stretch.
TEST(AudioFileDamaged, FlacDamageIsSaidOnceWhereItBegins)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-said");
    const int rate = 44100, channels = 2;
    const std::vector<short> ten = melody(10, rate, channels, 2), minute = melody(60, rate, channels, 1);
    std::vector<short> tenMinutes;
    for (int i = 0; i < 10; ++i)
        tenMinutes.insert(tenMinutes.end(), minute.begin(), minute.end());
    unsigned noise = 86;
    struct Case { std::string name; const std::vector<short>* intact; double from; std::size_t bytes; bool zeros; };
    const Case cases[] = {{"10s-3000-overwritten", &ten, 0.25, 3000, false},
                          {"60s-300KB-overwritten", &minute, 0.5, 300000, false},
                          {"60s-30KB-zeroed", &minute, 0.5, 30000, true},
                          {"600s-1MB-zeroed", &tenMinutes, 0.5, 1 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<short>& intact = *c.intact;
        const std::string name = dir + c.name;
        ASSERT_TRUE(ruvo::test::writeSndfile(name + ".wav", intact, rate, channels));
        std::string bytes = ruvo::test::encodeFlac(name + ".wav", name + "-intact.flac");
        ASSERT_FALSE(bytes.empty());
        const std::vector<std::size_t> at = flacFrames(bytes);
        const auto from = static_cast<std::size_t>(static_cast<double>(bytes.size()) * c.from);
        bytes.replace(from, c.bytes, c.zeros ? std::string(c.bytes, '\0') : bytesOf(c.bytes, noise));
        ruvo::test::writeFile(name + ".flac", bytes);
        // The frames whose bytes it hit.
        std::size_t first = 0, last = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const std::size_t end = i + 1 < at.size() ? at[i + 1] : bytes.size();
            if (end > from && at[i] < from + c.bytes) {
                first = first == 0 ? i : first;
                last = i + 1;
            }
        }
        const std::vector<short> theirs = flacProgramReads(name + ".flac");
        std::size_t theirsIntact = 0;
        while (theirsIntact < std::min(theirs.size(), intact.size()) && theirs[theirsIntact] == intact[theirsIntact])
            ++theirsIntact;

        pal::AudioFile reader;
        ASSERT_EQ(reader.open(name + ".flac"), st::kOk);
        std::int64_t length = 0;
        reader.lengthFrames(length);
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, channels, status);
        EXPECT_EQ(status, st::kOk) << "no end said";
        EXPECT_EQ(ours.size(), intact.size()) << "as long as it is";
        EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length * channels);
        const std::vector<pal::AudioDamage> said = reader.damage();
        ASSERT_EQ(said.size(), 1u) << stretchesText(said);
        EXPECT_EQ(said[0].at, static_cast<std::int64_t>(first) * 4096) << stretchesText(said);
        EXPECT_EQ(said[0].silence, static_cast<std::int64_t>(last - first) * 4096) << stretchesText(said);
        EXPECT_EQ(said[0].lost, 0);
        EXPECT_FALSE(said[0].endsAudio);
        EXPECT_NEAR(static_cast<double>(said[0].at), static_cast<double>(theirsIntact / channels), rate)
            << "where the flac program's audio stops being the file's own";
        EXPECT_EQ(unlikeOutsideTheStretches(ours, intact, channels, said), 0u);
        const auto before = static_cast<std::ptrdiff_t>(said[0].at * channels);
        EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + before, theirs.begin())) << "the flac program's audio before it";
        for (std::int64_t i = said[0].at * channels; i < (said[0].at + said[0].silence) * channels; ++i)
            ASSERT_EQ(ours[static_cast<std::size_t>(i)], 0) << "silence in its place, at frame " << i / channels;

        // A reader that reads from beyond it first and then from the start.
        pal::AudioFile fresh;
        ASSERT_EQ(fresh.open(name + ".flac"), st::kOk);
        ASSERT_EQ(fresh.seek(said[0].at + said[0].silence + 1000), st::kOk);
        readWhole(fresh, channels, status);
        EXPECT_TRUE(fresh.damage().empty()) << "beyond it: " << stretchesText(fresh.damage());
        ASSERT_EQ(fresh.seek(said[0].at + said[0].silence / 2), st::kOk);
        std::vector<short> block(1000 * channels);
        std::uint32_t got = 1000;
        EXPECT_EQ(fresh.read(block.data(), got), st::kOk);
        EXPECT_TRUE(got == 1000u && std::all_of(block.begin(), block.end(), [](short v) { return v == 0; }))
            << "a seek into it lands in its silence";
        ASSERT_EQ(fresh.seek(0), st::kOk);
        readWhole(fresh, channels, status);
        EXPECT_TRUE(sameStretches(fresh.damage(), said)) << stretchesText(fresh.damage());
    }
}

// A FLAC of 10 s (A, 44.1 kHz stereo) followed by a stream of another
// format (B, 6 s of 48 kHz mono, or of 44.1 kHz mono) and by A again, with
// damage at the join: the last 512 bytes of A zeroed, 4 KB zeroed or lost
// across the join, 777 bytes of junk between A and B, or A cut at half its
// bytes (a download cut short and others joined after it). After the
// damage B's marker, or its first frame that decodes whole and is followed
// by its next frame's header, starts B as a part joined there: B reads as
// in the intact join, right after the damage, and A after it, whole. The
// damage is said once, where A stops (within a second of where `flac -d -F`
// has it stop), and that the audio after it follows on; where the flac
// program reads A, ours is the same. A seek into each part lands where the
// reading from the start is.
TEST(AudioFileDamaged, FlacStreamOfAnotherFormatAfterDamageStartsAPart)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-part-after-damage");
    const int rate = 44100, channels = 2;
    const std::vector<short> a = melody(10, rate, channels, 3);
    const std::string flacA = flacOf(dir, "a", a, rate, channels);
    const std::string flac48 = flacOf(dir, "b48", melody(6, 48000, 1, 4), 48000, 1);
    const std::string flac44 = flacOf(dir, "b44", melody(6, rate, 1, 5), rate, 1);
    ASSERT_FALSE(flacA.empty() || flac48.empty() || flac44.empty());
    unsigned noise = 7;
    const std::size_t join = flacA.size();
    for (const std::string* b : {&flac48, &flac44}) {
        const std::string clean = flacA + *b + flacA;
        const std::string stream = b == &flac48 ? "48 kHz mono" : "44.1 kHz mono";
        // The intact join, read as the existing joins are.
        const std::string cleanPath = dir + "clean.flac";
        ruvo::test::writeFile(cleanPath, clean);
        pal::AudioFile cleanReader;
        ASSERT_EQ(cleanReader.open(cleanPath), st::kOk);
        int status = st::kOk;
        const std::vector<short> joined = readWhole(cleanReader, channels, status);
        ASSERT_TRUE(cleanReader.damage().empty());
        const std::size_t partB = joined.size() - 2 * a.size();
        struct Case { std::string name; std::string bytes; double stops; };
        const Case cases[] = {
            {"512-zeroed-at-the-end-of-A", flacA.substr(0, join - 512) + std::string(512, '\0') + *b + flacA, 10},
            {"4K-zeroed-across-the-join", clean.substr(0, join - 2048) + std::string(4096, '\0') + clean.substr(join + 2048),
             10},
            {"4K-lost-across-the-join", clean.substr(0, join - 2048) + clean.substr(join + 2048), 10},
            {"777-bytes-between", flacA + bytesOf(777, noise) + *b + flacA, 10},
            {"A-cut-at-half", flacA.substr(0, join / 2) + *b + flacA, 5}};
        for (const Case& c : cases) {
            SCOPED_TRACE(stream + " " + c.name);
            const std::string path = dir + c.name + ".flac";
            ruvo::test::writeFile(path, c.bytes);
            pal::AudioFile reader;
            ASSERT_EQ(reader.open(path), st::kOk);
            pal::AudioFileFormat format;
            ASSERT_EQ(reader.fileFormat(format), st::kOk);
            EXPECT_EQ(format.sampleRate, rate);
            EXPECT_EQ(format.channels, channels);
            std::int64_t length = 0;
            reader.lengthFrames(length);
            const std::vector<short> ours = readWhole(reader, channels, status);
            EXPECT_EQ(status, st::kOk);
            EXPECT_EQ(static_cast<std::int64_t>(ours.size()), length * channels);
            const std::vector<pal::AudioDamage> said = reader.damage();
            ASSERT_EQ(said.size(), 1u) << stretchesText(said);
            const pal::AudioDamage& d = said[0];
            EXPECT_NEAR(static_cast<double>(d.at), c.stops * rate, rate) << stretchesText(said);
            EXPECT_EQ(d.lost, -1) << "the audio after it follows on";
            EXPECT_FALSE(d.endsAudio);
            // A up to the damage, as the flac program reads it; B right
            // after it, as in the intact join; then A whole.
            const std::vector<short> theirs = flacProgramReads(path);
            std::size_t theirsA = 0;
            while (theirsA < std::min(theirs.size(), a.size()) && theirs[theirsA] == a[theirsA])
                ++theirsA;
            EXPECT_NEAR(static_cast<double>(d.at), static_cast<double>(theirsA / channels), rate)
                << "where the flac program's A stops";
            const auto before = static_cast<std::size_t>(d.at * channels);
            ASSERT_LE(before, a.size());
            EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(before), a.begin()));
            const auto bAt = static_cast<std::size_t>((d.at + d.silence) * channels);
            ASSERT_EQ(ours.size(), bAt + partB + a.size()) << "B and A after the damage";
            EXPECT_TRUE(std::equal(ours.begin() + static_cast<std::ptrdiff_t>(bAt),
                                   ours.begin() + static_cast<std::ptrdiff_t>(bAt + partB),
                                   joined.begin() + static_cast<std::ptrdiff_t>(a.size())))
                << "B as in the intact join";
            EXPECT_TRUE(std::equal(ours.end() - static_cast<std::ptrdiff_t>(a.size()), ours.end(), a.begin()))
                << "A again";
            for (const std::int64_t to : {static_cast<std::int64_t>(bAt / channels + partB / channels / 2),
                                          length - static_cast<std::int64_t>(a.size() / channels / 2)}) {
                ASSERT_EQ(reader.seek(to), st::kOk);
                std::vector<short> block(1000 * channels);
                std::uint32_t got = 1000;
                EXPECT_EQ(reader.read(block.data(), got), st::kOk);
                EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), ours.begin() + to * channels))
                    << "where the seek to " << to << " lands";
            }
            EXPECT_TRUE(sameStretches(reader.damage(), said)) << stretchesText(reader.damage());
        }
    }
}

// Frame headers that follow no frame in the middle of a FLAC (256 KB of
// them, numbered on from the frame there, or with numbers drawn at random)
// cost what reading their bytes costs (the open and a reading read the
// file a few times, not kilobytes of it for each header), and the audio
// after them is read: the file reads as `flac -d -F` reads it, the intact
// file's samples, and the headers are said as one stretch that took no
// time. A seek after them lands where the reading from the start is.
TEST(AudioFileDamaged, FlacRunOfFrameHeadersIsReadPast)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    if (ruvo::test::ioCount("rchar") < 0)
        GTEST_SKIP() << "no /proc/self/io";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-header-runs");
    const int rate = 44100, channels = 2;
    const std::vector<short> samples = melody(20, rate, channels, 6);
    const std::string bytes = flacOf(dir, "intact", samples, rate, channels);
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::size_t> at = flacFrames(bytes);
    const std::size_t middle = at.size() / 2;
    const std::size_t header = flacFrameHeader(bytes, at[middle], static_cast<unsigned>(middle));
    ASSERT_GT(header, 0u);
    unsigned noise = 3;
    for (const bool numberedOn : {true, false}) {
        SCOPED_TRACE(numberedOn ? "numbered on" : "numbered at random");
        std::string run;
        for (unsigned k = 0; run.size() < (std::size_t(1) << 18); ++k) {
            noise = noise * 1103515245u + 12345u;
            const unsigned number = numberedOn ? static_cast<unsigned>(middle) + k : (noise >> 16) % static_cast<unsigned>(at.size());
            const std::string frame = renumberedFlacFrame(bytes, at[middle], at[middle + 1], static_cast<unsigned>(middle), number);
            run += frame.substr(0, flacFrameHeader(frame, 0, number));
        }
        const std::string path = dir + (numberedOn ? "numbered-on.flac" : "at-random.flac");
        const std::string damaged = bytes.substr(0, at[middle]) + run + bytes.substr(at[middle]);
        ruvo::test::writeFile(path, damaged);
        ASSERT_TRUE(flacProgramReads(path) == samples) << "the flac program reads the intact file's samples";
        const long long before = ruvo::test::ioCount("rchar");
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, channels, status);
        EXPECT_LT(ruvo::test::ioCount("rchar") - before, 8 * static_cast<long long>(damaged.size()))
            << "bytes read by the open and the reading";
        EXPECT_EQ(status, st::kOk);
        EXPECT_TRUE(ours == samples) << ours.size() / channels << " frames";
        const std::vector<pal::AudioDamage> said = reader.damage();
        ASSERT_EQ(said.size(), 1u) << stretchesText(said);
        EXPECT_EQ(said[0].at, static_cast<std::int64_t>(middle) * 4096);
        EXPECT_EQ(said[0].silence, 0);
        EXPECT_EQ(said[0].lost, 0);
        const std::int64_t to = static_cast<std::int64_t>(samples.size() / channels) * 3 / 4 + 17;
        ASSERT_EQ(reader.seek(to), st::kOk);
        std::vector<short> block(1000 * channels);
        std::uint32_t got = 1000;
        EXPECT_EQ(reader.read(block.data(), got), st::kOk);
        EXPECT_TRUE(got == 1000u && std::equal(block.begin(), block.end(), samples.begin() + to * channels))
            << "where the seek lands";
    }
}

namespace {

// Whether a seek of `reader` to `to` lands where `samples` (of `channels`)
// have the audio: the 1,000 frames read from there are theirs.
::testing::AssertionResult seekLandsIn(pal::AudioFile& reader, std::int64_t to, const std::vector<short>& samples,
                                       int channels)
{
    if (reader.seek(to) != st::kOk)
        return ::testing::AssertionFailure() << "the seek to " << to << " failed";
    std::vector<short> block(1000 * static_cast<std::size_t>(channels));
    std::uint32_t got = 1000;
    reader.read(block.data(), got);
    if (got != 1000u || !std::equal(block.begin(), block.end(), samples.begin() + to * channels))
        return ::testing::AssertionFailure() << "the seek to " << to << " lands elsewhere (" << got << " frames read)";
    return ::testing::AssertionSuccess();
}

}  // namespace

// An intact FLAC whose compressed audio holds frame headers by chance (sync
// code, fields and CRC-8 right, inside a frame stored as it is: numbered far
// on, from 0 as a joined stream would be, as the next frame, and of another
// rate) opens as any intact FLAC does, by its STREAMINFO and the chain of
// its frames, without decoding the file, and reads as the flac program
// reads it, with no word of damage; a seek lands where the audio is, at
// this open and the next.
TEST(AudioFileDamaged, IntactFlacWithHeadersMadeByChanceOpensWithoutDecodingIt)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-chance-intact");
    const int rate = 44100, frames = 20 * rate;
    struct Planted { unsigned frame; unsigned number; unsigned char rateCode; };
    const Planted planted[] = {{50, 70, 9}, {100, 0, 9}, {150, 151, 9}, {170, 7, 10}};
    // The header of a mono frame of 4096 16-bit samples at 44.1 (9) or
    // 48 kHz (10), and a verbatim subframe's first byte.
    const auto plantedHeader = [](const Planted& p) {
        std::string header = {'\xFF', '\xF8', static_cast<char>(0xC0 | p.rateCode), '\x08', static_cast<char>(p.number)};
        header += static_cast<char>(flacCrc8(header, 0, header.size()));
        return header + std::string("\x02\x00", 2);
    };
    // A melody in one channel, and full-scale noise in a few of its frames
    // (which the flac program stores as it is), four samples of which hold
    // the bytes of a header.
    std::vector<short> samples = melody(20, rate, 1, 9);
    unsigned noise = 91;
    for (const Planted& p : planted) {
        for (std::size_t i = p.frame * 4096u; i < (p.frame + 1) * 4096u; ++i) {
            noise = noise * 1103515245u + 12345u;
            samples[i] = static_cast<short>(noise >> 16);
        }
        const std::string header = plantedHeader(p);
        for (std::size_t k = 0; k < 4; ++k)
            samples[p.frame * 4096u + 1000 + k] = static_cast<short>(static_cast<std::uint16_t>(
                static_cast<unsigned char>(header[2 * k]) << 8 | static_cast<unsigned char>(header[2 * k + 1])));
    }
    const std::string bytes = flacOf(dir, "chance", samples, rate, 1);
    ASSERT_FALSE(bytes.empty());
    for (const Planted& p : planted)
        ASSERT_NE(bytes.find(plantedHeader(p)), std::string::npos) << "the header planted in frame " << p.frame;
    const std::string path = dir + "chance.flac";
    ASSERT_TRUE(flacProgramReads(path) == samples) << "the flac program reads it whole";

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "the first open" : "the next open");
        const std::int64_t before = pal::flacFramesDecoded();
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        // (the seek to its last sample decodes forward from a frame found
        // within a window of bytes: a few dozen frames at most)
        EXPECT_LT(pal::flacFramesDecoded() - before, frames / 4096 / 4) << "frames decoded by the open, of "
                                                                       << frames / 4096 + 1;
        std::int64_t length = 0;
        reader.lengthFrames(length);
        EXPECT_EQ(length, frames);
        EXPECT_TRUE(seekLandsIn(reader, 150 * 4096 + 500, samples, 1));
        ASSERT_EQ(reader.seek(0), st::kOk);
        int status = st::kOk;
        EXPECT_TRUE(readWhole(reader, 1, status) == samples);
        EXPECT_EQ(status, st::kOk);
        EXPECT_TRUE(reader.damage().empty()) << stretchesText(reader.damage());
    }
}

// What the flac program reads of FLACs joined or damaged so that a stream's
// start or a frame's header lies among other bytes, read as it reads them:
// two files joined with an ID3v1 tag between them (the first file's own),
// read whole without a word; 1,000 bytes of junk inserted at a third of
// 30 s holding one header of a long frame (65,535 samples, of 8 or 2
// channels, numbered on or far ahead, CRC-8 right), read whole with the
// frames the junk broke said as one stretch of their silence; the last 512
// bytes of a file zeroed and the frames of 2 s encoded in blocks of 1,152
// appended, read with those 2 s after the damage, said as a stretch whose
// audio lost is not known. Read again after seeks, the same stretches.
TEST(AudioFileDamaged, FlacJoinsAndHeadersInJunkReadAsTheFlacProgramReadsThem)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("audiofile-flac-joins-junk");
    const int rate = 44100, channels = 2;
    const std::vector<short> a = melody(30, rate, channels, 11), b = melody(20, rate, channels, 12),
                             c = melody(2, rate, channels, 13);
    const std::string flacA = flacOf(dir, "a", a, rate, channels), flacB = flacOf(dir, "b", b, rate, channels);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "c.wav", c, rate, channels));
    const std::string flacC = ruvo::test::encodeFlac(dir + "c.wav", dir + "c.flac", "-b 1152");
    ASSERT_FALSE(flacA.empty() || flacB.empty() || flacC.empty());
    const std::size_t framesC = flacFrames(flacC).at(0);
    // A header of a frame of 65,535 samples at 44.1 kHz, 16 bits, of
    // `channelCode` (7: 8 channels, 1: 2) carrying `number`, and the first
    // byte of a verbatim subframe.
    const auto longHeader = [](unsigned channelCode, unsigned number) {
        std::string header = {'\xFF', '\xF8', '\x79', static_cast<char>(channelCode << 4 | 0x08)};
        if (number < 0x80) {
            header += static_cast<char>(number);
        } else {
            header += static_cast<char>(0xC0 | number >> 6);
            header += static_cast<char>(0x80 | (number & 0x3F));
        }
        header += "\xFF\xFE";
        header += static_cast<char>(flacCrc8(header, 0, header.size()));
        return header + '\x02';
    };
    const std::size_t third = flacA.size() / 3;
    const unsigned thirdFrame = static_cast<unsigned>(flacFrames(flacA.substr(0, third)).size());
    unsigned noise = 91;
    const auto junkWith = [&](const std::string& header) {
        std::string junk = bytesOf(1000, noise);
        return junk.replace(400, header.size(), header);
    };
    struct Case { std::string name; std::string bytes; std::size_t stretches; bool lostKnown; };
    const Case cases[] = {
        {"joined-id3v1", flacA + "TAG" + std::string(125, ' ') + flacB, 0, true},
        {"junk-8-channels-on", flacA.substr(0, third) + junkWith(longHeader(7, thirdFrame)) + flacA.substr(third), 1, true},
        {"junk-8-channels-far", flacA.substr(0, third) + junkWith(longHeader(7, 1000)) + flacA.substr(third), 1, true},
        {"junk-2-channels-far", flacA.substr(0, third) + junkWith(longHeader(1, 1000)) + flacA.substr(third), 1, true},
        {"blocks-of-1152", flacA.substr(0, flacA.size() - 512) + std::string(512, '\0') + flacC.substr(framesC), 1,
         false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + k.name + ".flac";
        ruvo::test::writeFile(path, k.bytes);
        pal::AudioFile reader;
        ASSERT_EQ(reader.open(path), st::kOk);
        int status = st::kOk;
        const std::vector<short> ours = readWhole(reader, channels, status);
        EXPECT_EQ(status, st::kOk) << "no end said";
        const std::vector<pal::AudioDamage> said = reader.damage();
        EXPECT_EQ(said.size(), k.stretches) << stretchesText(said);
        const std::vector<short> theirs = flacProgramReads(path);
        if (k.lostKnown) {
            // As long as the flac program reads it, and outside the silence
            // of the stretch its samples, or (where it silences a good frame
            // next to damage) the file's own.
            EXPECT_EQ(ours.size(), theirs.size()) << ours.size() / channels << " frames";
            std::vector<short> intact = a;
            if (k.stretches == 0)
                intact.insert(intact.end(), b.begin(), b.end());
            std::vector<short> theirsOrIntact = theirs;
            for (std::size_t i = 0; i < std::min(theirs.size(), intact.size()); ++i)
                if (theirs[i] == 0 && ours.size() > i && ours[i] == intact[i])
                    theirsOrIntact[i] = intact[i];
            EXPECT_EQ(unlikeOutsideTheStretches(ours, theirsOrIntact, channels, said), 0u) << stretchesText(said);
            for (const pal::AudioDamage& d : said) {
                EXPECT_FALSE(d.endsAudio);
                EXPECT_EQ(d.lost, 0);
                EXPECT_NEAR(static_cast<double>(d.at), static_cast<double>(thirdFrame) * 4096, 4096);
            }
        } else {
            // A up to the damage as the flac program reads it, then the 2 s
            // appended as the flac program decodes them alone, right after.
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said[0].lost, -1);
            EXPECT_FALSE(said[0].endsAudio);
            const auto before = static_cast<std::size_t>(said[0].at * channels);
            EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(before), theirs.begin()));
            EXPECT_TRUE(ours.size() == before + c.size()
                        && std::equal(ours.begin() + static_cast<std::ptrdiff_t>(before), ours.end(), c.begin()))
                << ours.size() / channels << " frames: the 2 s appended after the damage";
        }
        EXPECT_TRUE(seekLandsIn(reader, static_cast<std::int64_t>(ours.size() / channels) - rate, ours, channels));
        ASSERT_EQ(reader.seek(0), st::kOk);
        readWhole(reader, channels, status);
        EXPECT_TRUE(sameStretches(reader.damage(), said)) << stretchesText(reader.damage());
    }
}
