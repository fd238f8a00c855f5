// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the FLAC decoder on their own: a frame header read from its
// bytes, one frame decoded by libFLAC where its header is, and the recovery
// after damage (the stretches noted, the search's cost and decisions).
#include "platform/flacframedecoder.h"
#include "platform/flacheader.h"
#include "platform/flacrecovery.h"
#include "platform/flacstarts.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace ai = pal::audiofile_internal;

namespace {

// `head` (a header without its CRC-8) with its CRC-8.
std::string withCrc(std::string head)
{
    head += static_cast<char>(ai::flacCrc8(reinterpret_cast<const unsigned char*>(head.data()), head.size()));
    return head;
}

// A file of `size` bytes, open for reading while this lives.
struct OpenFile
{
    OpenFile(const std::string& path, std::size_t size)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), bytes{fd, 0, static_cast<std::int64_t>(size)}
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
    const ai::FlacBytes bytes;
};

// The header of a mono frame of 4096 samples numbered `number`, by frames.
std::string numberedHeader(unsigned number)
{
    return withCrc(std::string("\xFF\xF8\xC9\x18", 4) + static_cast<char>(number));
}

// The next frame header `scan` finds, with the sample its number (by frames
// of 4096) gives; where it was found also goes to `lastFound`, when given.
ai::FlacRecovery::FindHeader headersIn(ai::FlacScan& scan, std::int64_t* lastFound = nullptr)
{
    return [&scan, lastFound](std::int64_t from, std::int64_t limit, std::int64_t& sample) {
        const std::int64_t found = scan.find(from, limit, nullptr, [&](std::int64_t at) {
            ai::FlacFrameHeader h;
            if (!ai::readFlacFrameHeader(
                    [&](std::size_t i) { return scan.byteAt(at + static_cast<std::int64_t>(i)); }, false, h))
                return false;
            sample = static_cast<std::int64_t>(h.number) * 4096;
            return true;
        });
        if (lastFound)
            *lastFound = found;
        return found;
    };
}

bool read(const std::string& bytes, bool variableStream, ai::FlacFrameHeader& header)
{
    return ai::readFlacFrameHeader(
        [&bytes](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; },
        variableStream, header);
}

}  // namespace

// Headers of every kind of field read as they are written; headers with a
// reserved value, a wrong CRC-8, a number that is no UTF-8 code or bytes cut
// short are none.
TEST(FlacFrameHeader, FieldsReadAsWrittenAndDamageIsNone)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool variableStream;
        unsigned block, rate, bits, channels;
        bool ownRate, sampleNumbered;
        std::uint64_t number;
        unsigned length;
    };
    const std::string fixed4096 = withCrc(std::string("\xFF\xF8\xC9\x18\x05", 5));
    const Case cases[] = {
        {"4096 at 44.1 kHz, stereo, 16 bits, frame 5", fixed4096, false, 4096, 44100, 16, 2, true, false, 5, 6},
        {"the stream's rate and sample size, mono", withCrc(std::string("\xFF\xF8\xC0\x00\x00", 5)), false, 4096, 0,
         0, 1, false, false, 0, 6},
        {"a block of its own (16 bits) and a rate in Hz, 8 channels, frame 1000",
         withCrc(std::string("\xFF\xF8\x7D\x78\xCF\xA8\xFF\xFE\x3E\x80", 10)), false, 65535, 16000, 16, 8, true,
         false, 1000, 11},
        {"a block of its own (8 bits), a rate in kHz, 24 bits, left and side",
         withCrc(std::string("\xFF\xF8\x6C\x8C\x01\x0F\x30", 7)), false, 16, 48000, 24, 2, true, false, 1, 8},
        {"a sample number (blocking bit)", withCrc(std::string("\xFF\xF9\xC9\x18\xE1\x80\x80", 7)), false, 4096,
         44100, 16, 2, true, true, 4096, 8},
        {"a sample number (a stream of variable blocks)", withCrc(std::string("\xFF\xF8\xC9\x18\x05", 5)), true,
         4096, 44100, 16, 2, true, true, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ai::FlacFrameHeader h;
        ASSERT_TRUE(read(c.bytes, c.variableStream, h));
        EXPECT_EQ(h.block, c.block);
        EXPECT_EQ(h.ownRate, c.ownRate);
        EXPECT_EQ(h.rate, c.rate);
        EXPECT_EQ(h.bits, c.bits);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_EQ(h.sampleNumbered, c.sampleNumbered);
        EXPECT_EQ(h.number, c.number);
        EXPECT_EQ(h.length, c.length);
    }
    struct None { const char* name; std::string bytes; };
    const None nones[] = {
        {"a wrong CRC-8", fixed4096.substr(0, 5) + static_cast<char>(fixed4096[5] ^ 1)},
        {"cut before its CRC-8", fixed4096.substr(0, 5)},
        {"a reserved sample size", withCrc(std::string("\xFF\xF8\xC9\x16\x05", 5))},
        {"a reserved channel assignment", withCrc(std::string("\xFF\xF8\xC9\xB8\x05", 5))},
        {"an invalid rate code", withCrc(std::string("\xFF\xF8\xCF\x18\x05", 5))},
        {"the reserved bit set", withCrc(std::string("\xFF\xF8\xC9\x19\x05", 5))},
        {"a number whose second byte is no continuation", withCrc(std::string("\xFF\xF8\xC9\x18\xC1\x41", 6))},
        {"a frame number of 7 bytes", withCrc(std::string("\xFF\xF8\xC9\x18\xFE\x80\x80\x80\x80\x80\x80", 11))},
        {"no sync", withCrc(std::string("\xFF\xE8\xC9\x18\x05", 5))}};
    for (const None& c : nones) {
        ai::FlacFrameHeader h;
        EXPECT_FALSE(read(c.bytes, false, h)) << c.name;
    }
    EXPECT_TRUE(ai::flacSubframeCanBegin(0x00));   // constant
    EXPECT_TRUE(ai::flacSubframeCanBegin(0x02));   // verbatim
    EXPECT_TRUE(ai::flacSubframeCanBegin(0x10));   // fixed, order 0
    EXPECT_FALSE(ai::flacSubframeCanBegin(0x80));  // the padding bit
    EXPECT_FALSE(ai::flacSubframeCanBegin(0x04));  // reserved
    EXPECT_FALSE(ai::flacSubframeCanBegin(-1));    // the end
}

// libFLAC decodes the frame asked for where its header is, whole, into the
// stream's channels; the same bytes asked for as a frame of another number
// or of other channels are no frame, and a frame it is given fewer bytes of
// than it takes does not come whole.
TEST(FlacFrameDecoder, DecodesTheFrameAskedForAndNoOther)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("flac-frame-decoder");
    const int rate = 44100, frames = rate;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    ASSERT_TRUE(ruvo::test::writeSndfile(dir + "a.wav", samples, rate, 2));
    const std::string bytes = ruvo::test::encodeFlac(dir + "a.wav", dir + "a.flac");
    ASSERT_FALSE(bytes.empty());
    const OpenFile opened(dir + "a.flac", bytes.size());
    ASSERT_GE(opened.fd, 0);
    const ai::FlacBytes& file = opened.bytes;
    ai::FlacFrameDecoder decoder(file);
    std::int64_t first = 0;
    ASSERT_TRUE(decoder.open(nullptr, -1, first));
    EXPECT_EQ(decoder.streamInfo().rate, 44100u);
    EXPECT_EQ(decoder.streamInfo().channels, 2u);
    EXPECT_EQ(decoder.streamInfo().claim, static_cast<std::uint64_t>(frames));
    // The second frame: after the first, whose end libFLAC says.
    std::vector<double> got;
    ASSERT_TRUE(decoder.decode(first, 0, 16, 2, 1 << 20, false, got));
    const std::int64_t second = decoder.end();
    ASSERT_EQ(decoder.block(), 4096u);
    struct Case { const char* name; std::int64_t sample; unsigned channels; std::int64_t mostBytes; bool whole; };
    const Case cases[] = {{"as it is", 4096, 2, 1 << 20, true},
                          {"another number", 8192, 2, 1 << 20, false},
                          {"other channels", 4096, 1, 1 << 20, false},
                          {"given 100 bytes of it", 4096, 2, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decoder.restart(second);
        EXPECT_EQ(decoder.decode(second, c.sample, 16, c.channels, c.mostBytes, false, got), c.whole);
        if (!c.whole)
            continue;
        ASSERT_EQ(got.size(), 4096u * 2);
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::lround(got[i] * 32768), samples[4096 * 2 + i]) << "sample " << i;
    }
}

// Stretches are noted in the order of where they begin in the audio, each
// once (one read again after a seek back adds nothing), with the silence put
// in their place; a stretch opened while one is open is the same stretch, one
// dropped is not noted, and no more than kMostDamagedStretches are kept.
TEST(FlacDamageLog, NotesEachStretchOnceInOrderUpToTheBound)
{
    ai::FlacDamageLog log;
    log.open(300, 1000);
    log.open(310, 1100);
    EXPECT_EQ(log.bytesFrom(), 1000);
    log.addSilence(40);
    log.close(0, false);
    log.open(100, 500);
    log.close(-1, false);
    log.open(300, 1000);
    log.addSilence(7);
    log.close(5, false);
    log.open(200, 800);
    log.drop();
    EXPECT_FALSE(log.isOpen());
    log.open(400, 1500);
    log.close(-1, true);
    const std::vector<pal::AudioDamage>& got = log.stretches();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].at, 100);
    EXPECT_EQ(got[0].lost, -1);
    EXPECT_EQ(got[1].at, 300);
    EXPECT_EQ(got[1].silence, 40);
    EXPECT_EQ(got[1].lost, 0);
    EXPECT_EQ(got[2].at, 400);
    EXPECT_TRUE(got[2].endsAudio);

    ai::FlacDamageLog full;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(pal::kMostDamagedStretches) + 10; ++i) {
        full.open(i * 10, i * 100);
        full.close(0, false);
    }
    ASSERT_EQ(full.stretches().size(), pal::kMostDamagedStretches);
    EXPECT_EQ(full.stretches().back().at, static_cast<std::int64_t>(pal::kMostDamagedStretches - 1) * 10);
}

// The search in a small FLAC of hand-made headers between junk: the next
// frame's header is found past a header of another number, up to the limit
// given and not beyond it; a header passed over moves the search on past its
// sync, and once a stretch has cost more than twice its bytes, past the bytes
// looked at twice (or to a stream's marker among them), until the stretch
// closes. A gap of damaged bytes lets a frame jump no further than they could
// have held.
TEST(FlacRecovery, FindsTheNextFrameAfterJunkAndBoundsItsCost)
{
    const std::string junk(100, '\x11');
    const std::string bytes = junk + numberedHeader(5) + junk + numberedHeader(7) + junk + numberedHeader(6) + junk;
    const std::int64_t h5 = 100, h7 = 206, h6 = 312;
    ASSERT_EQ(bytes.substr(h6, 6), numberedHeader(6));
    const std::string dir = ruvo::test::scratchDir("flac-recovery");
    ruvo::test::writeFile(dir + "a.flac", bytes);
    const OpenFile opened(dir + "a.flac", bytes.size());
    ASSERT_GE(opened.fd, 0);
    const ai::FlacBytes& file = opened.bytes;
    ai::FlacScan scan(file);
    const ai::FlacRecovery::FindHeader findHeader = headersIn(scan);
    struct Case { const char* name; std::int64_t sample, limit; bool found; };
    const Case cases[] = {{"frame 6, past frame 7", 6 * 4096, h5 + 1000, true},
                          {"frame 6, the limit at its header", 6 * 4096, h6, true},
                          {"frame 6, the limit before its header", 6 * 4096, h6 - 1, false},
                          {"frame 8, which is not there", 8 * 4096, h5 + 1000, false}};
    for (const Case& c : cases) {
        ai::FlacRecovery recovery;
        EXPECT_EQ(recovery.successorWithin(h5, c.sample, c.limit, findHeader), c.found) << c.name;
    }
    // A header is tried when a subframe can begin after it and its number
    // fits the gap, or its successor follows.
    struct Try { const char* name; bool subframe, fits; std::int64_t next; bool tried; };
    const Try tries[] = {{"no subframe can begin", false, true, 6 * 4096, false},
                         {"its number fits", true, true, 8 * 4096, true},
                         {"its successor follows", true, false, 6 * 4096, true},
                         {"neither", true, false, 8 * 4096, false}};
    for (const Try& c : tries) {
        ai::FlacRecovery recovery;
        EXPECT_EQ(recovery.worthTrying(h5, c.subframe, c.fits, c.next, h5 + 1000, findHeader), c.tried) << c.name;
    }

    ai::FlacRecovery recovery;
    const ai::FlacRecovery::FindMarker noMarker = [](std::int64_t, std::int64_t) { return std::int64_t{-1}; };
    EXPECT_EQ(recovery.passOver(h7, 4096, 50, noMarker), h7 + 1);
    ASSERT_TRUE(recovery.log().isOpen());
    EXPECT_EQ(recovery.log().bytesFrom(), 50);
    // Headers whose frames read long, one inside the other.
    recovery.lookedAt(h5, 70000);
    recovery.lookedAt(h7, 80000);
    EXPECT_EQ(recovery.passOver(h7, 4096, 50, noMarker), 70000);
    EXPECT_EQ(recovery.passOver(h7, 4096, 50, [](std::int64_t from, std::int64_t limit) {
        return from < 300 && 300 < limit ? std::int64_t{300} : std::int64_t{-1};
    }), 300);
    recovery.closeStretch(-1, false);
    EXPECT_EQ(recovery.damage().size(), 1u);
    EXPECT_EQ(recovery.passOver(h7, 8192, 50, noMarker), h7 + 1);

    // 100 bytes at 16 bits: no more than an eighth of their width of audio
    // and a block; fewer bytes than a frame takes: nothing.
    EXPECT_EQ(ai::flacGapCouldHold(100, 4096, 4096, 16), 100 * 8 * 8 / 16 + 4096);
    EXPECT_EQ(ai::flacGapCouldHold(5, 4096, 4096, 16), 0);
    EXPECT_EQ(ai::flacGapCouldHold(1000, 16, 16, 16), 1000 / 10 * 16);
}

// A frame after damage goes on as a stream's frames do: the frame after it
// is of its rate, channels, sample size and numbering and, numbered by
// frames, no longer than it (a header of 65,535 samples after a frame of
// 192 is no frame of its stream, and the search takes the first header
// carrying the next number for the frame after it, or none); by its number
// it goes only as a frame of the stream whose blocks the number counts: no
// longer than that block (but its first frame, at 0), and not after that
// stream's last frame, the one shorter than its block.
TEST(FlacRecovery, FramesAfterDamageGoOnAsAStreamsFramesDo)
{
    const ai::FlacFrameKind small{22050, 16, 1, 192, true};
    struct GoesOn { const char* name; ai::FlacFrameKind next; bool goesOn; };
    const GoesOn nexts[] = {{"the same", small, true},
                            {"a last frame, shorter", {22050, 16, 1, 100, true}, true},
                            {"longer", {22050, 16, 1, 65535, true}, false},
                            {"another rate", {44100, 16, 1, 192, true}, false},
                            {"other channels", {22050, 16, 2, 192, true}, false},
                            {"another sample size", {22050, 24, 1, 192, true}, false},
                            {"numbered by samples", {22050, 16, 1, 192, false}, false}};
    for (const GoesOn& c : nexts)
        EXPECT_EQ(ai::flacGoesOnAs(small, c.next), c.goesOn) << c.name;
    // Numbered by samples, a frame's blocks vary.
    EXPECT_TRUE(ai::flacGoesOnAs({22050, 16, 1, 192, false}, {22050, 16, 1, 65535, false}));

    struct Place { const char* name; ai::FlacFrameKind kind; std::int64_t sample, step; bool afterLast, placeable; };
    const Place places[] = {{"a frame of the stream's block", {44100, 16, 2, 4096, true}, 8192, 4096, false, true},
                            {"a shorter one", {44100, 16, 2, 1000, true}, 8192, 4096, false, true},
                            {"one after the stream's last", {44100, 16, 2, 4096, true}, 8192, 4096, true, false},
                            {"a longer one", {44100, 16, 2, 4096, true}, 4410, 2205, false, false},
                            {"a longer one, the first", {44100, 16, 2, 4096, true}, 0, 2205, false, true},
                            {"numbered by samples", {44100, 16, 2, 65535, false}, 4410, 2205, true, true}};
    for (const Place& c : places)
        EXPECT_EQ(ai::flacPlaceableByNumber(c.kind, c.sample, c.step, c.afterLast), c.placeable) << c.name;

    // The frame after a frame (frame 5's successor is frame 6 at 312, frame
    // 7's header comes first) is the first header carrying its number: when
    // that is of no frame that goes on, there is none.
    const std::string junk(100, '\x11');
    const std::string bytes = junk + numberedHeader(5) + junk + numberedHeader(7) + junk + numberedHeader(6) + junk
                              + numberedHeader(6) + junk;
    const std::string dir = ruvo::test::scratchDir("flac-goes-on");
    ruvo::test::writeFile(dir + "a.flac", bytes);
    const OpenFile opened(dir + "a.flac", bytes.size());
    ASSERT_GE(opened.fd, 0);
    const ai::FlacBytes& file = opened.bytes;
    ai::FlacScan scan(file);
    std::int64_t lastFound = -1;
    const ai::FlacRecovery::FindHeader findHeader = headersIn(scan, &lastFound);
    const std::int64_t h5 = 100, firstH6 = 312, secondH6 = 418;
    ai::FlacRecovery recovery;
    EXPECT_TRUE(recovery.successorWithin(h5, 6 * 4096, h5 + 1000, findHeader, [&] { return lastFound == firstH6; }));
    EXPECT_FALSE(recovery.successorWithin(h5, 6 * 4096, h5 + 1000, findHeader, [&] { return lastFound == secondH6; }));
    EXPECT_FALSE(recovery.worthTrying(h5, true, false, 6 * 4096, h5 + 1000, findHeader, [] { return false; }));
    EXPECT_TRUE(recovery.worthTrying(h5, true, true, 6 * 4096, h5 + 1000, findHeader, [] { return false; }));
}

// The places a reading of a file read whole can start from are a window of
// bytes apart, or right after damage, never where nothing has been delivered
// and never before the last one; past kFlacMostStarts every other one is
// dropped and the bytes between them doubled. Parts are kept by sample, each
// once.
TEST(FlacStarts, RestartsAreKeptApartAndThinnedPastTheBound)
{
    const std::int64_t window = static_cast<std::int64_t>(ai::kFlacWindow);
    const auto start = [](std::int64_t offset, std::int64_t at) { return ai::FlacPartStart{offset, at, at, 0, 0, 0}; };
    ai::FlacRestarts restarts;
    restarts.note(start(100 + window, 0), false, 100);           // nothing delivered yet
    restarts.note(start(99 + window, 10), false, 100);           // too near the first frame
    restarts.note(start(100 + window, 20), false, 100);
    restarts.note(start(110 + window, 30), true, 100);           // after damage
    restarts.note(start(105 + window, 40), true, 100);           // before the last one
    restarts.note(start(109 + 2 * window, 50), false, 100);      // too near the last one
    ASSERT_EQ(restarts.starts().size(), 2u);
    EXPECT_EQ(restarts.starts()[1].at, 30);

    ai::FlacRestarts many;
    for (std::int64_t i = 1; i <= static_cast<std::int64_t>(ai::kFlacMostStarts) + 1; ++i)
        many.note(start(i * window, i), false, 0);
    EXPECT_EQ(many.starts().size(), ai::kFlacMostStarts / 2 + 1);
    EXPECT_EQ(many.starts().front().at, 2);
    // Now two windows apart.
    many.note(start((static_cast<std::int64_t>(ai::kFlacMostStarts) + 2) * window, 1), false, 0);
    EXPECT_EQ(many.starts().size(), ai::kFlacMostStarts / 2 + 1);

    std::vector<ai::FlacPartStart> parts;
    ai::noteFlacPartStart(parts, start(500, 50));
    ai::noteFlacPartStart(parts, start(300, 30));
    ai::noteFlacPartStart(parts, start(300, 30));
    ai::noteFlacPartStart(parts, start(10, 0));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].at, 30);
    EXPECT_EQ(parts[1].at, 50);
}
