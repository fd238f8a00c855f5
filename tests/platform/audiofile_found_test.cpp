// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file service on files whose audio does not start at the first
// byte (tags other programs leave, junk before the first frame), on MP3s
// joined from parts of different rates, and on seeks it refuses.
#include "platform/audiofile.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace st = pal::status;

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spill(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string syncsafe(std::size_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

// An ID3v2.4 tag with a title frame, padding and a footer (flag 0x10).
std::string id3v24WithFooter()
{
    std::string body = "TIT2" + syncsafe(6) + std::string(2, '\0') + "\x03title";
    body += std::string(200, '\0');
    return "ID3\x04" + std::string(1, '\0') + "\x10" + syncsafe(body.size()) + body + "3DI\x04"
           + std::string(1, '\0') + "\x10" + syncsafe(body.size());
}

// An APEv2 tag with a header, one item and a footer, as some taggers put it
// at the start of a file.
std::string apeTag()
{
    const std::string item = le32(5) + le32(0) + std::string("Title") + '\0' + "hello";
    const std::uint32_t size = static_cast<std::uint32_t>(item.size() + 32);
    const std::string reserved(8, '\0');
    return "APETAGEX" + le32(2000) + le32(size) + le32(1) + le32(0xA0000000u) + reserved + item + "APETAGEX"
           + le32(2000) + le32(size) + le32(1) + le32(0x80000000u) + reserved;
}

// An ordinary ID3v2.3 tag (no footer) with a title frame and padding.
std::string id3v23()
{
    std::string body = "TIT2" + std::string(3, '\0') + "\x06" + std::string(2, '\0') + "\x00title";
    body += std::string(300, '\0');
    return "ID3\x03" + std::string(2, '\0') + syncsafe(body.size()) + body;
}

// The first page of an Ogg Vorbis stream whose checksum is wrong (the rest
// of it right), as junk holds one by chance.
std::string oggPageWithWrongChecksum()
{
    const std::string packet = "\x01vorbis" + std::string(23, '\x01');
    return "OggS" + std::string(1, '\0') + "\x02" + std::string(8, '\0') + le32(4711) + le32(0) + le32(0x12345678)
           + "\x01" + static_cast<char>(packet.size()) + packet;
}

// Bytes that are no audio: a noise generator's, with a few bytes that look
// like the start of an MPEG frame, a FLAC or an Ogg stream.
std::string junk(std::size_t size)
{
    std::string s(size, '\0');
    unsigned v = 12345;
    for (char& c : s) {
        v = v * 1103515245u + 12345u;
        c = static_cast<char>(v >> 16);
    }
    s.replace(100, 4, "\xFF\xFB\x90\x64");
    s.replace(700, 4, "fLaC");
    s.replace(1300, 4, "OggS");
    return s;
}

// Every frame of a file, as 16-bit samples of its own channels.
std::vector<short> readAll(pal::AudioFile& file, int channels)
{
    std::vector<short> all;
    std::vector<short> block(4096 * static_cast<std::size_t>(channels));
    for (;;) {
        std::uint32_t frames = 4096;
        file.read(block.data(), frames);
        if (frames == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + frames * channels);
    }
    return all;
}

// Two seconds, stereo: silence, then a tone with a sharp onset, so that
// audio read at the wrong place shows.
std::vector<short> onsetSignal(int rate)
{
    std::vector<short> s;
    for (int f = 0; f < 2 * rate; ++f) {
        const double t = double(f) / rate;
        const double x = t < 0.3 ? 0.0 : 0.5 * std::sin(2 * M_PI * 440.0 * t);
        s.push_back(static_cast<short>(std::lround(x * 32767)));
        s.push_back(static_cast<short>(std::lround(x * 0.5 * 32767)));
    }
    return s;
}

// Whether `block` is `all` from frame `at` on (stereo), within `tolerance`.
bool within(const std::vector<short>& block, const std::vector<short>& all, std::int64_t at, int tolerance)
{
    int worst = 0;
    for (std::size_t i = 0; i < block.size(); ++i)
        worst = std::max(worst, std::abs(block[i] - all[static_cast<std::size_t>(at) * 2 + i]));
    return worst <= tolerance;
}

// The power of `freq` Hz in mono samples [from, to) (Goertzel).
double power(const std::vector<short>& s, std::size_t from, std::size_t to, double freq, int rate)
{
    const double w = 2 * M_PI * freq / rate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = s[i] / 32768.0 + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(to - from);
}


// Two seconds (or `seconds`) of a sweep in noise, `channels` channels: no
// stretch of it is like another, so that audio read at the wrong place
// shows.
std::vector<short> sweepInNoise(int rate, int channels, unsigned& noise, double seconds = 2, double from = 300)
{
    std::vector<short> samples;
    const auto frames = static_cast<int>(seconds * rate);
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        for (int ch = 0; ch < channels; ++ch) {
            noise = noise * 1103515245u + 12345u;
            samples.push_back(static_cast<short>(std::lround(8000 * std::sin(2 * M_PI * (from + 150 * t) * t)
                                                            + ((noise >> 16) & 0x0FFF) - 2048)));
        }
    }
    return samples;
}

// 16-bit samples from raw little-endian bytes.
std::vector<short> shortsOf(const std::string& bytes)
{
    std::vector<short> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i])
                                  | (static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8));
    return s;
}

// What the oggdec program decodes of an Ogg Vorbis file, as 16-bit samples
// of its channels.
std::vector<short> oggdec(const std::string& path)
{
    const std::string raw = path + ".oggdec.raw";
    const std::string command = "oggdec -Q -R -o '" + raw + "' '" + path + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return shortsOf(slurp(raw));
}

// 16-bit samples (`channels` at `rate`) made into `toChannels` at `toRate` by
// the sox program at its best quality.
std::vector<short> soxConverted(const std::string& scratch, const std::vector<short>& samples, int rate,
                                int channels, int toRate, int toChannels)
{
    std::string bytes(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<char>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
    }
    spill(scratch + ".in.raw", bytes);
    const std::string raw = " -t raw -e signed -b 16 -L ";
    const std::string command = "sox" + raw + "-r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '"
                                + scratch + ".in.raw'" + raw + "'" + scratch + ".out.raw'"
                                + (toChannels == channels ? "" : toChannels == 1 ? " remix 1,2" : " remix 1 1")
                                + " rate -v " + std::to_string(toRate) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return shortsOf(slurp(scratch + ".out.raw"));
}

// The largest difference between `got` from frame `at` on and `want` from
// frame `from` on, over `frames` frames of `channels`.
int worstDifference(const std::vector<short>& got, std::size_t at, const std::vector<short>& want, std::size_t from,
                    std::size_t frames, int channels)
{
    int worst = 0;
    const auto c = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames * c; ++i)
        worst = std::max(worst, std::abs(got[at * c + i] - want[from * c + i]));
    return worst;
}
}  // namespace

// MP3, FLAC and Ogg files with tags the reader's decoders do not know at
// their start (ID3v2.4 with a footer, APEv2, any ID3v2 before Ogg) or junk
// before their first frame (also junk holding an Ogg page whose checksum is
// wrong) open, with the same length and the same samples as the file
// without them: the audio starts where it does in the intact file.
TEST(AudioFileFound, AudioAfterTagsAndJunkIsReadAtItsPlace)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-found");
    const int rate = 44100;
    const std::vector<short> signal = onsetSignal(rate);
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "intact.mp3", signal, rate, 2));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.flac", signal, rate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "intact.ogg", signal, rate, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS));

    struct Case { const char* name; const char* ext; std::string before; };
    const Case cases[] = {
        {"id3v24-footer", "mp3", id3v24WithFooter()},
        {"ape-tag", "mp3", apeTag()},
        {"junk", "mp3", junk(2048)},
        {"id3-then-junk", "mp3", id3v24WithFooter() + junk(2048)},
        {"id3v24-footer", "flac", id3v24WithFooter()},
        {"junk", "flac", junk(2048)},
        {"ape-tag", "flac", apeTag()},
        {"junk", "ogg", junk(2048)},
        {"id3v23", "ogg", id3v23()},
        {"junk-with-ogg-page-wrong-checksum", "flac", junk(2048) + oggPageWithWrongChecksum() + junk(2048)},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + "." + c.ext;
        SCOPED_TRACE(name);
        const std::string intactPath = dir + "intact." + c.ext;
        spill(dir + name, c.before + slurp(intactPath));

        pal::AudioFile intact, found;
        ASSERT_EQ(intact.open(intactPath), st::kOk);
        ASSERT_EQ(found.open(dir + name), st::kOk);
        pal::AudioFileFormat format;
        ASSERT_EQ(found.fileFormat(format), st::kOk);
        EXPECT_EQ(format.sampleRate, rate);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.mpegLayer3, std::string(c.ext) == "mp3");
        std::int64_t intactLength = 0, length = 0;
        intact.lengthFrames(intactLength);
        found.lengthFrames(length);
        EXPECT_EQ(length, intactLength);
        const std::vector<short> want = readAll(intact, 2);
        const std::vector<short> got = readAll(found, 2);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the audio is not where the intact file has it";
        EXPECT_TRUE(found.damage().empty()) << "tags and junk before the audio are no damage";
        // Seeks count from the audio, not from the file's first byte.
        ASSERT_EQ(found.seek(rate), st::kOk);
        std::vector<short> block(2000);
        std::uint32_t frames = 1000;
        ASSERT_EQ(found.read(block.data(), frames), st::kOk);
        ASSERT_EQ(frames, 1000u);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), want.begin() + 2 * rate));
    }
}

// Junk alone, or junk in which something merely looks like the start of a
// stream, is still no audio file.
TEST(AudioFileFound, JunkAloneIsNoAudio)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-found-none");
    spill(dir + "junk.mp3", junk(100000));
    spill(dir + "tags.mp3", id3v24WithFooter() + apeTag() + junk(5000));
    pal::AudioFile file;
    EXPECT_EQ(file.open(dir + "junk.mp3"), st::kFileUnsupportedType);
    EXPECT_EQ(file.open(dir + "tags.mp3"), st::kFileUnsupportedType);
}

// Two MP3s of different rates joined (44.1 kHz, then 22.05 kHz mono): the
// second part is read too, at the first part's rate, and the length is what
// is read; a seek into the second part finds what reading through finds.
TEST(AudioFileFound, JoinedMp3OfTwoRatesIsReadWhole)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-joined-rates");
    const int rate = 44100, low = 22050;
    std::vector<short> first, second;
    for (int f = 0; f < 2 * rate; ++f) {
        const short v = static_cast<short>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 440.0 * f / rate)));
        first.push_back(v);
        first.push_back(v);
    }
    for (int f = 0; f < 2 * low; ++f)
        second.push_back(static_cast<short>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 660.0 * f / low))));
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "a.mp3", first, rate, 2));
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "b.mp3", second, low, 1));
    spill(dir + "joined.mp3", slurp(dir + "a.mp3") + slurp(dir + "b.mp3"));

    pal::AudioFile file;
    ASSERT_EQ(file.open(dir + "joined.mp3"), st::kOk);
    pal::AudioFileFormat format;
    ASSERT_EQ(file.fileFormat(format), st::kOk);
    EXPECT_EQ(format.sampleRate, rate);
    EXPECT_EQ(format.channels, 2);
    std::int64_t length = 0;
    file.lengthFrames(length);
    std::vector<short> all;
    {
        std::vector<short> block(8192);
        for (;;) {
            std::uint32_t frames = 4096;
            EXPECT_EQ(file.read(block.data(), frames), st::kOk);
            if (frames == 0)
                break;
            all.insert(all.end(), block.begin(), block.begin() + frames * 2);
        }
    }
    const std::size_t read = all.size() / 2;
    EXPECT_EQ(static_cast<std::int64_t>(read), length) << "the length claims what is not read";
    // Both parts at their own length; the second part's header frame, its
    // encoder's delay and its padding are decoded as they are, as the mpg123
    // program decodes them (a few frames of 576 samples, at twice the rate).
    EXPECT_GE(read, static_cast<std::size_t>(4 * rate));
    EXPECT_LT(read, static_cast<std::size_t>(4 * rate + 6 * 1152));
    std::vector<short> left;
    for (std::size_t i = 0; i < all.size(); i += 2)
        left.push_back(all[i]);
    // The second part sounds as it was made: 660 Hz, at the first part's rate.
    const std::size_t from = static_cast<std::size_t>(2.5 * rate), to = static_cast<std::size_t>(3.5 * rate);
    EXPECT_GT(power(left, from, to, 660, rate), 100 * power(left, from, to, 440, rate));
    EXPECT_GT(power(left, from, to, 660, rate), 0.03);
    EXPECT_GT(power(left, rate / 2, rate, 440, rate), 100 * power(left, rate / 2, rate, 660, rate));
    // A seek into the second part.
    const std::int64_t at = 3 * rate;
    ASSERT_EQ(file.seek(at), st::kOk);
    std::vector<short> block(2000);
    std::uint32_t frames = 1000;
    ASSERT_EQ(file.read(block.data(), frames), st::kOk);
    ASSERT_EQ(frames, 1000u);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_NEAR(block[i], all[static_cast<std::size_t>(at) * 2 + i], 2) << i;
}

// MP3s joined from parts of 44.1 and 48 kHz in either order, mono into
// stereo and back, of five parts, and of two parts of one rate: each opens
// at its first open (the file is new), reads whole in its first part's rate
// and channels, as long as the mpg123 program plays it at that rate and
// within a few frames of the parts' lengths added up; read at the cached
// samples' 22050 Hz it writes no byte beyond the frames asked for; and a
// seek lands where reading from the start is at that frame.
TEST(AudioFileFound, JoinedMp3sOfOtherRatesAndChannelsAreReadWholeAndSafely)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-joined-parts");
    struct Part { int rate; int channels; };
    struct Case { const char* name; std::vector<Part> parts; };
    const Case cases[] = {{"44k-then-48k", {{44100, 2}, {48000, 2}}},
                          {"48k-then-44k", {{48000, 2}, {44100, 2}}},
                          {"mono-44k-then-stereo-48k", {{44100, 1}, {48000, 2}}},
                          {"stereo-48k-then-mono-44k", {{48000, 2}, {44100, 1}}},
                          {"five-parts", {{44100, 2}, {48000, 2}, {44100, 1}, {48000, 2}, {44100, 2}}},
                          {"one-rate-twice", {{44100, 2}, {44100, 2}}}};
    unsigned noise = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        double seconds = 0;
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            const Part& p = c.parts[k];
            // A sweep in noise: no stretch of it is like another.
            std::vector<short> samples;
            for (int f = 0; f < 2 * p.rate; ++f) {
                const double t = static_cast<double>(f) / p.rate;
                for (int ch = 0; ch < p.channels; ++ch) {
                    noise = noise * 1103515245u + 12345u;
                    samples.push_back(static_cast<short>(std::lround(
                        8000 * std::sin(2 * M_PI * (300 + 100 * k + 150 * t) * t) + ((noise >> 16) & 0x0FFF) - 2048)));
                }
            }
            const std::string part = dir + c.name + "-" + std::to_string(k) + ".mp3";
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(part, samples, p.rate, p.channels));
            bytes += slurp(part);
            seconds += 2;
        }
        const std::string path = dir + c.name + ".mp3";
        spill(path, bytes);
        const int rate = c.parts[0].rate, channels = c.parts[0].channels;
        const std::string reference = dir + c.name + ".raw";
        const std::string command = "mpg123 -q --resync-limit -1 -r " + std::to_string(rate)
                                    + (channels == 1 ? " --mono" : " --stereo") + " -s '" + path + "' 2>/dev/null | cat > '"
                                    + reference + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the mpg123 program plays it";
        const std::int64_t theirs = static_cast<std::int64_t>(slurp(reference).size()) / (2 * channels);

        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk) << "at the first open";
        pal::AudioFileFormat format;
        ASSERT_EQ(file.fileFormat(format), st::kOk);
        EXPECT_EQ(format.sampleRate, rate);
        EXPECT_EQ(format.channels, channels);
        std::int64_t length = 0;
        file.lengthFrames(length);
        const std::vector<short> all = readAll(file, channels);
        EXPECT_EQ(static_cast<std::int64_t>(all.size() / channels), length) << "as long as it says";
        EXPECT_TRUE(file.damage().empty()) << "files joined are no damage";
        // Each part brings its encoder's delay and padding (a few frames of
        // 1152 samples) and the resampler's filter a few frames more.
        EXPECT_NEAR(static_cast<double>(length), static_cast<double>(theirs), 16) << "as long as mpg123 plays it";
        EXPECT_GE(length, static_cast<std::int64_t>(seconds * rate));
        EXPECT_LT(length, static_cast<std::int64_t>(seconds * rate) + 3 * 1152 * static_cast<std::int64_t>(c.parts.size()));

        // Seeks land where the read from the start is, back and forth.
        for (const std::int64_t at : {length / 2, length / 5, length * 4 / 5, std::int64_t(1000), length - 2000}) {
            ASSERT_EQ(file.seek(at), st::kOk) << at;
            std::vector<short> block(1000 * static_cast<std::size_t>(channels));
            std::uint32_t frames = 1000;
            ASSERT_EQ(file.read(block.data(), frames), st::kOk) << at;
            ASSERT_EQ(frames, 1000u) << at;
            int worst = 0;
            for (std::size_t i = 0; i < block.size(); ++i)
                worst = std::max(worst, std::abs(block[i] - all[static_cast<std::size_t>(at * channels) + i]));
            EXPECT_LE(worst, 2) << "the seek to " << at << " lands there";
        }

        // At the cached samples' format, into a buffer of exactly the frames
        // asked for with guard bytes after it: the guard stays as it was, and
        // the reads add up to the length at that rate.
        for (const int clientChannels : {1, 2}) {
            SCOPED_TRACE(clientChannels);
            ASSERT_EQ(file.seek(0), st::kOk);
            ASSERT_EQ(file.setClientFormat(22050, clientChannels, 16), st::kOk);
            const std::size_t ask = 3000, room = ask * static_cast<std::size_t>(clientChannels);
            std::vector<short> buffer(room + 4096, 0x5A5A);
            std::int64_t total = 0;
            for (;;) {
                std::uint32_t frames = static_cast<std::uint32_t>(ask);
                file.read(buffer.data(), frames);
                ASSERT_LE(frames, ask);
                for (std::size_t i = room; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], 0x5A5A) << "written beyond the frames asked for, at " << i;
                total += frames;
                if (frames == 0)
                    break;
            }
            EXPECT_NEAR(static_cast<double>(total), static_cast<double>(length) * 22050 / rate, 16);
        }
    }
}

// Ogg Vorbis files joined (chained): a file followed by itself (one serial
// number twice), two files of one rate, stereo at 44.1 kHz with mono at
// 22.05 kHz in either order, and three links. Each reads whole in its first
// link's rate and channels: a link of the first link's format as the oggdec
// program decodes it alone, a link of another as sox converts what oggdec
// decodes of it; as long as its links so converted; and seeks, back and
// forth and into every link, land where reading from the start is.
TEST(AudioFileFound, ChainedOggVorbisFilesAreReadWholeInTheFirstLinksFormat)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-chained-ogg");
    struct Part { int rate; int channels; int source; };
    struct Case { const char* name; std::vector<Part> parts; };
    const Case cases[] = {{"one-file-twice", {{44100, 2, 0}, {44100, 2, 0}}},
                          {"two-files-one-rate", {{44100, 2, 0}, {44100, 2, 1}}},
                          {"stereo-44k-then-mono-22k", {{44100, 2, 0}, {22050, 1, 2}}},
                          {"mono-22k-then-stereo-44k", {{22050, 1, 2}, {44100, 2, 0}}},
                          {"three-links", {{48000, 1, 3}, {44100, 2, 1}, {48000, 1, 3}}}};
    // The parts, each made once: a link made twice is the same bytes.
    std::vector<std::string> made;
    unsigned noise = 23;
    const Part sources[] = {{44100, 2, 0}, {44100, 2, 1}, {22050, 1, 2}, {48000, 1, 3}};
    for (const Part& p : sources) {
        const std::string path = dir + "part-" + std::to_string(p.source) + ".ogg";
        ASSERT_TRUE(ruvo::test::writeSndfile(path, sweepInNoise(p.rate, p.channels, noise, 3, 300 + 200 * p.source),
                                             p.rate, p.channels, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        made.push_back(path);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".ogg";
        std::string bytes;
        for (const Part& p : c.parts)
            bytes += slurp(made[static_cast<std::size_t>(p.source)]);
        spill(path, bytes);
        const int rate = c.parts[0].rate, channels = c.parts[0].channels;
        // What each link should read as, in the first link's format.
        std::vector<std::vector<short>> links;
        std::int64_t expected = 0;
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            const Part& p = c.parts[k];
            std::vector<short> theirs = oggdec(made[static_cast<std::size_t>(p.source)]);
            ASSERT_FALSE(theirs.empty()) << "the oggdec program decodes part " << k;
            if (p.rate != rate || p.channels != channels)
                theirs = soxConverted(dir + c.name + "-" + std::to_string(k), theirs, p.rate, p.channels, rate,
                                      channels);
            ASSERT_FALSE(theirs.empty()) << "the sox program converts part " << k;
            expected += static_cast<std::int64_t>(theirs.size()) / channels;
            links.push_back(theirs);
        }

        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        pal::AudioFileFormat format;
        ASSERT_EQ(file.fileFormat(format), st::kOk);
        EXPECT_EQ(format.sampleRate, rate);
        EXPECT_EQ(format.channels, channels);
        std::int64_t length = 0;
        file.lengthFrames(length);
        const std::vector<short> all = readAll(file, channels);
        EXPECT_EQ(static_cast<std::int64_t>(all.size() / channels), length) << "as long as it says";
        EXPECT_NEAR(static_cast<double>(length), static_cast<double>(expected), 2) << "as long as its links";
        EXPECT_TRUE(file.damage().empty()) << "files joined are no damage";
        std::size_t at = 0;
        for (std::size_t k = 0; k < links.size(); ++k) {
            SCOPED_TRACE("link " + std::to_string(k));
            const std::size_t frames = links[k].size() / static_cast<std::size_t>(channels);
            ASSERT_LE((at + frames) * static_cast<std::size_t>(channels), all.size() + 2 * channels);
            const Part& p = c.parts[k];
            const bool converted = p.rate != rate || p.channels != channels;
            // Converted by two resamplers: apart by their filters' rounding
            // (a frame's offset would be a thousand and more).
            const std::size_t compared = std::min(frames, all.size() / channels - at) - (converted ? 64 : 0);
            const std::size_t skip = converted ? 64 : 0;
            EXPECT_LE(worstDifference(all, at + skip, links[k], skip, compared - skip, channels), converted ? 64 : 1)
                << "read as oggdec decodes it";
            at += frames;
        }
        const std::int64_t linkStart = static_cast<std::int64_t>(links[0].size()) / channels;
        for (const std::int64_t to : {length / 2, length / 5, length - 3000, std::int64_t(1000), linkStart,
                                      linkStart - 1, linkStart + 4097, length * 4 / 5, std::int64_t(0)}) {
            ASSERT_EQ(file.seek(to), st::kOk) << to;
            std::vector<short> block(2000 * static_cast<std::size_t>(channels));
            std::uint32_t frames = 2000;
            ASSERT_EQ(file.read(block.data(), frames), st::kOk) << to;
            ASSERT_EQ(frames, 2000u) << to;
            EXPECT_EQ(worstDifference(all, static_cast<std::size_t>(to), block, 0, 2000, channels), 0)
                << "the seek to " << to << " lands there";
        }
    }
}

// Ogg Vorbis files, intact (made by libsndfile and by the oggenc program,
// of three rates, mono and stereo) and chained: each reads as the oggdec
// program decodes it (intact) and a seek to any of many frames, in no
// order, lands where reading from the start is at that frame.
TEST(AudioFileFound, SeeksInOggVorbisFilesLandWhereReadingIs)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-ogg-seeks");
    struct Case { const char* name; int rate; int channels; bool oggenc; };
    const Case cases[] = {{"stereo-44k", 44100, 2, false},
                          {"mono-22k", 22050, 1, false},
                          {"stereo-48k-oggenc", 48000, 2, true},
                          {"mono-44k-oggenc", 44100, 1, true}};
    unsigned noise = 5;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const std::string path = dir + c.name + ".ogg";
        const std::vector<short> samples = sweepInNoise(c.rate, c.channels, noise, 7);
        if (c.oggenc) {
            ASSERT_TRUE(ruvo::test::writeSndfile(path + ".wav", samples, c.rate, c.channels));
            const std::string command = "oggenc -Q -o '" + path + "' '" + path + ".wav' 2>/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << "the oggenc program encodes " << c.name;
        } else {
            ASSERT_TRUE(ruvo::test::writeSndfile(path, samples, c.rate, c.channels, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        }
        paths.push_back(path);
    }
    spill(dir + "chained.ogg", slurp(paths[0]) + slurp(paths[1]) + slurp(paths[0]));
    paths.push_back(dir + "chained.ogg");
    for (std::size_t n = 0; n < paths.size(); ++n) {
        const std::string& path = paths[n];
        SCOPED_TRACE(path);
        const bool chained = n == paths.size() - 1;
        const int channels = chained ? cases[0].channels : cases[n].channels;
        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        std::int64_t length = 0;
        file.lengthFrames(length);
        const std::vector<short> all = readAll(file, channels);
        ASSERT_EQ(static_cast<std::int64_t>(all.size() / channels), length) << "as long as it says";
        if (!chained) {
            const std::vector<short> theirs = oggdec(path);
            ASSERT_EQ(theirs.size(), all.size()) << "as long as oggdec decodes it";
            EXPECT_LE(worstDifference(all, 0, theirs, 0, theirs.size() / channels, channels), 1)
                << "read as oggdec decodes it";
        }
        unsigned pick = 99;
        int off = 0;
        for (int i = 0; i < 60; ++i) {
            pick = pick * 1103515245u + 12345u;
            const std::int64_t to = i == 0 ? length - 700 : static_cast<std::int64_t>((pick >> 8) % (length - 700));
            ASSERT_EQ(file.seek(to), st::kOk) << to;
            std::vector<short> block(700 * static_cast<std::size_t>(channels));
            std::uint32_t frames = 700;
            ASSERT_EQ(file.read(block.data(), frames), st::kOk) << to;
            ASSERT_EQ(frames, 700u) << to;
            const int worst = worstDifference(all, static_cast<std::size_t>(to), block, 0, 700, channels);
            EXPECT_EQ(worst, 0) << "the seek to " << to << " lands there";
            off += worst > 0 ? 1 : 0;
        }
        EXPECT_EQ(off, 0) << "seeks of 60 landed elsewhere";
    }
}

// The later part of an MP3 joined from parts of two rates keeps its time
// over its whole length: read in the first part's format, every stretch of
// it lies where the mpg123 program, converting at that rate, puts it, less
// the few frames that program's resampler delays everything it converts,
// the same at the part's start as at its end (a ratio off by 20 parts in a
// million puts the end of a minute 50 frames late).
TEST(AudioFileFound, LaterPartsOfJoinedMp3sKeepTheirTime)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-joined-time");
    struct Part { int rate; int channels; double seconds; };
    struct Case { const char* name; Part first; Part later; };
    const Case cases[] = {{"44k-then-a-minute-of-48k", {44100, 2, 2}, {48000, 2, 60}},
                          {"48k-then-a-minute-of-44k", {48000, 2, 2}, {44100, 2, 60}},
                          {"44k-stereo-then-a-minute-of-32k-mono", {44100, 2, 2}, {32000, 1, 60}}};
    unsigned noise = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        int k = 0;
        for (const Part& p : {c.first, c.later}) {
            // A tone in noise: the noise tells every frame from its neighbours.
            std::vector<short> samples;
            for (int f = 0; f < static_cast<int>(p.seconds * p.rate); ++f)
                for (int ch = 0; ch < p.channels; ++ch) {
                    noise = noise * 1103515245u + 12345u;
                    samples.push_back(static_cast<short>(std::lround(
                        6000 * std::sin(2 * M_PI * 500 * f / p.rate) + ((noise >> 16) & 0x1FFF) - 4096)));
                }
            const std::string part = dir + c.name + "-" + std::to_string(k++) + ".mp3";
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(part, samples, p.rate, p.channels));
            bytes += slurp(part);
        }
        const std::string path = dir + c.name + ".mp3";
        spill(path, bytes);
        const int rate = c.first.rate, channels = c.first.channels;
        const std::string reference = dir + c.name + ".raw";
        const std::string command = "mpg123 -q --resync-limit -1 -r " + std::to_string(rate)
                                    + (channels == 1 ? " --mono" : " --stereo") + " -s '" + path + "' 2>/dev/null | cat > '"
                                    + reference + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the mpg123 program plays it";
        const std::vector<short> theirs = shortsOf(slurp(reference));

        pal::AudioFile file;
        ASSERT_EQ(file.open(path), st::kOk);
        const std::vector<short> all = readAll(file, channels);
        EXPECT_TRUE(file.damage().empty()) << "files joined are no damage";
        const auto frames = static_cast<std::int64_t>(all.size()) / channels;
        const auto theirFrames = static_cast<std::int64_t>(theirs.size()) / channels;
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(theirFrames), 16) << "as long as mpg123 plays it";
        // Where a stretch of 2000 frames of the later part lies in what the
        // program writes: the offset at which the two differ least.
        const std::int64_t laterStart = static_cast<std::int64_t>(c.first.seconds * rate);
        std::vector<int> lags;
        for (const double into : {0.05, 0.5, 0.97}) {
            const std::int64_t at = laterStart + static_cast<std::int64_t>(into * c.later.seconds * rate);
            ASSERT_LT(at + 2200, std::min(frames, theirFrames));
            int best = 0;
            double least = -1;
            for (int lag = -120; lag <= 120; ++lag) {
                double sum = 0;
                for (std::int64_t i = 0; i < 2000 * channels; ++i) {
                    const double d = all[static_cast<std::size_t>(at * channels + i)]
                                     - theirs[static_cast<std::size_t>((at + lag) * channels + i)];
                    sum += d * d;
                }
                if (least < 0 || sum < least) {
                    least = sum;
                    best = lag;
                }
            }
            EXPECT_LE(std::abs(best), 8) << "the stretch at frame " << at << " lies " << best << " frames from theirs";
            lags.push_back(best);
        }
        EXPECT_LE(*std::max_element(lags.begin(), lags.end()) - *std::min_element(lags.begin(), lags.end()), 1)
            << "the later part drifts: " << lags[0] << ", " << lags[1] << ", " << lags[2] << " frames from theirs";
    }
}

// A seek beyond the end is refused and leaves the file as it was: reading
// goes on where it was, and later seeks inside the file are exact.
TEST(AudioFileFound, RefusedSeekLeavesTheFileAsItWas)
{
    const std::string dir = ruvo::test::scratchDir("audiofile-refused-seek");
    const int rate = 44100;
    const std::vector<short> signal = onsetSignal(rate);
    // The MPEG decoder gives slightly other samples after a seek.
    struct Case { const char* ext; int tolerance; };
    const Case cases[] = {{"flac", 0}, {"wav", 0}, {"mp3", 2}};
    for (const auto& [ext, tolerance] : cases) {
        SCOPED_TRACE(ext);
        const std::string path = dir + "signal." + ext;
        const std::string e = ext;
        if (e == "mp3")
            ASSERT_TRUE(ruvo::test::writeMp3WithLame(path, signal, rate, 2));
        else
            ASSERT_TRUE(ruvo::test::writeSndfile(path, signal, rate, 2,
                                                 e == "flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                             : SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        pal::AudioFile reference, file;
        ASSERT_EQ(reference.open(path), st::kOk);
        const std::vector<short> want = readAll(reference, 2);
        ASSERT_EQ(file.open(path), st::kOk);
        std::int64_t length = 0;
        file.lengthFrames(length);
        ASSERT_EQ(static_cast<std::size_t>(length), want.size() / 2);

        std::vector<short> block(2000);
        std::uint32_t frames = 1000;
        ASSERT_EQ(file.read(block.data(), frames), st::kOk);
        for (std::int64_t beyond : {length + 1, length + 100000}) {
            EXPECT_EQ(file.seek(beyond), st::kExtFileInvalidSeek);
            std::int64_t position = -1;
            file.tell(position);
            EXPECT_EQ(position, 1000);
        }
        frames = 1000;
        ASSERT_EQ(file.read(block.data(), frames), st::kOk);
        ASSERT_EQ(frames, 1000u);
        EXPECT_TRUE(within(block, want, 1000, tolerance)) << "reading went on elsewhere";
        for (std::int64_t at : {std::int64_t(30000), std::int64_t(500), length - 1000}) {
            ASSERT_EQ(file.seek(at), st::kOk) << at;
            frames = 1000;
            ASSERT_EQ(file.read(block.data(), frames), st::kOk) << at;
            ASSERT_EQ(frames, 1000u) << at;
            EXPECT_TRUE(within(block, want, at, tolerance)) << at;
        }
    }
}


// Junk of nearly a megabyte that looks like the start of a stream at every
// step (FLAC markers, first Ogg pages whose checksum is wrong) before an
// MP3: the file opens as the MP3 and the search reads the junk through a
// buffer, once per open: a few hundred read calls, not one or more per
// step.
TEST(AudioFileFound, JunkIsSearchedOncePerOpenThroughABuffer)
{
    if (ruvo::test::ioCount("syscr") < 0)
        GTEST_SKIP() << "no /proc/self/io";
    const std::string dir = ruvo::test::scratchDir("audiofile-large-junk");
    const int rate = 44100;
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "plain.mp3", onsetSignal(rate), rate, 2));
    pal::AudioFile plain;
    ASSERT_EQ(plain.open(dir + "plain.mp3"), st::kOk);
    const std::vector<short> want = readAll(plain, 2);
    for (const std::string& unit : {std::string("fLaC"), oggPageWithWrongChecksum()}) {
        SCOPED_TRACE(unit.substr(0, 4));
        std::string junk = "x";
        while (junk.size() + 2 * unit.size() < (std::size_t(1) << 20))
            junk += unit;
        spill(dir + "behind-junk.mp3", junk + slurp(dir + "plain.mp3"));
        pal::AudioFile file;
        for (int i = 0; i < 2; ++i) {
            const long long before = ruvo::test::ioCount("syscr");
            ASSERT_EQ(file.open(dir + "behind-junk.mp3"), st::kOk);
            EXPECT_LT(ruvo::test::ioCount("syscr") - before, 1000) << "open " << i;
        }
        std::int64_t length = 0;
        file.lengthFrames(length);
        EXPECT_EQ(static_cast<std::size_t>(length), want.size() / 2);
        EXPECT_TRUE(readAll(file, 2) == want);
    }
}

// An MP3 whose tag holds a picture of megabytes: opening it again and again
// (the audio window does, for each copy of its samples) reads the tag's
// bytes at most once, not once or more for each open.
TEST(AudioFileFound, LargeTagIsNotReadAgainAtEachOpen)
{
    if (ruvo::test::ioCount("rchar") < 0)
        GTEST_SKIP() << "no /proc/self/io";
    const std::string dir = ruvo::test::scratchDir("audiofile-large-tag");
    const int rate = 44100;
    ASSERT_TRUE(ruvo::test::writeMp3WithLame(dir + "plain.mp3", onsetSignal(rate), rate, 2));
    const std::size_t pictureSize = 8 << 20;
    std::string frame = std::string(1, '\0') + "image/png" + '\0' + "\x03" + '\0' + "\x89PNG";
    frame += std::string(pictureSize, '\0');
    const std::size_t size = frame.size();
    frame = "APIC" + std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                 static_cast<char>(size >> 8), static_cast<char>(size)}
            + std::string(2, '\0') + frame;
    const std::string tag = "ID3\x03" + std::string(2, '\0') + syncsafe(frame.size()) + frame;
    spill(dir + "picture.mp3", tag + slurp(dir + "plain.mp3"));

    pal::AudioFile plain, file;
    ASSERT_EQ(plain.open(dir + "plain.mp3"), st::kOk);
    const std::vector<short> want = readAll(plain, 2);
    const long long before = ruvo::test::ioCount("rchar");
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(file.open(dir + "picture.mp3"), st::kOk);
        std::int64_t length = 0;
        file.lengthFrames(length);
        EXPECT_EQ(static_cast<std::size_t>(length), want.size() / 2);
    }
    EXPECT_LT(ruvo::test::ioCount("rchar") - before, static_cast<long long>(pictureSize));
    EXPECT_TRUE(readAll(file, 2) == want);
}
