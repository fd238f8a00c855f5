// SPDX-License-Identifier: GPL-3.0-or-later
// The Standard MIDI File parser: checking, indexing, the merged event stream,
// timing, seeks and track appending, on images built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "model/midireader.h"
#include "tests/model/midi_bytes.h"
#include "tests/support/test_util.h"

using namespace ruvo::test::midi;
using MIDIParser::EVENT;
using MIDIParser::RESULT;
using MIDIParser::TMidiParser;

namespace {

RESULT openBytes(TMidiParser& p, const Bytes& b)
{
    return p.Open(chars(b));
}

struct Seen
{
    std::uint64_t track, tick, ms;
    int status, data1, data2;
};

std::vector<Seen> readAll(TMidiParser& p, RESULT* last = nullptr)
{
    std::vector<Seen> out;
    EVENT e;
    RESULT r;
    while ((r = p.GetNextEvent(e, 0xFFFFFFFFul)) == 0)
        out.push_back({e.track, p.currentTick(), p.currentTime(), e.status, e.data1, e.data2});
    if (last)
        *last = r;
    return out;
}

// One track at 120 ticks per quarter: a note of one beat.
Bytes simpleFile()
{
    return cat({header(0, 1, 120),
                track(cat({event(0, {0x90, 60, 100}), event(120, {0x80, 60, 0})}))});
}

}  // namespace

TEST(MidiParser, DamagedImagesAreInvalid)
{
    const Bytes goodTrack = track(event(0, {0x90, 60, 100}));
    struct Case
    {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"shorter than 8 bytes", {'M', 'T', 'h', 'd', 0, 0, 0}},
        {"wrong header id", cat({{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120}, goodTrack})},
        {"header length 5", cat({{'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0, 120}, goodTrack})},
        {"header longer than the image", {'M', 'T', 'h', 'd', 0, 0, 0, 60, 0, 0, 0, 1, 0, 120}},
        {"track chunk id not MTrk", cat({header(0, 1, 120), {'M', 'T', 'r', 'x', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}})},
        {"track chunk longer than the image", cat({header(0, 1, 120), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0xFF, 0x2F, 0}})},
        {"fewer chunks than the header counts", cat({header(1, 2, 120), goodTrack})},
        {"tempo of length 2", cat({header(0, 1, 120), track(meta(0, 0x51, {0x07, 0xA1}))})},
        {"running status after a meta event",
         cat({header(0, 1, 120), track(cat({event(0, {0x90, 60, 100}), meta(0, 0x01, text("x")), event(10, {60, 0})}))})},
        {"running status after sysex",
         cat({header(0, 1, 120), track(cat({event(0, {0x90, 60, 100}), event(0, {0xF0, 1, 0xF7}), event(10, {60, 0})}))})},
        {"data byte with no status yet", cat({header(0, 1, 120), track(event(0, {60, 100}))})},
        {"system common message F1", cat({header(0, 1, 120), track(event(0, {0xF1, 0x10, 0x00}))})},
        {"track without end that runs out", cat({header(0, 1, 120), chunk(event(0, {0x90, 60, 100}))})},
        {"delta that does not end", cat({header(0, 1, 120), chunk({0x81, 0x82, 0x83})})},
        {"meta length past the track", cat({header(0, 1, 120), chunk({0x00, 0xFF, 0x01, 0x20, 'a', 'b', 0, 0xFF, 0x2F, 0})})},
    };
    for (const Case& c : cases) {
        TMidiParser p;
        EXPECT_EQ(openBytes(p, c.image), 2u) << c.what;
        EXPECT_EQ(p.imageSize(), 0u) << c.what;
    }
}

TEST(MidiParser, MissingFileAndRmidWrapper)
{
    TMidiParser p;
    const std::string dir = ruvo::test::scratchDir("midiparser");
    EXPECT_EQ(p.Open(hfilename(dir + "missing.mid")), 5u);

    const Bytes smf = simpleFile();
    ruvo::test::writeFile(dir + "plain.mid", str(smf));
    ASSERT_EQ(p.Open(hfilename(dir + "plain.mid")), 0u);
    const std::vector<Seen> plain = readAll(p);
    ASSERT_EQ(plain.size(), 3u);

    // RIFF size covers "RMID" and the chunks; an "INFO"-like chunk first, then
    // "data" with the Standard MIDI File, then a trailing chunk.
    const Bytes info = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    const std::uint32_t n = std::uint32_t(smf.size());
    const Bytes data = cat({{'d', 'a', 't', 'a', std::uint8_t(n), std::uint8_t(n >> 8), 0, 0}, smf});
    const Bytes tail = {'J', 'U', 'N', 'K', 2, 0, 0, 0, 1, 2};
    const std::uint32_t riffSize = std::uint32_t(4 + info.size() + data.size() + tail.size());
    const Bytes riff = cat({{'R', 'I', 'F', 'F', std::uint8_t(riffSize), std::uint8_t(riffSize >> 8), 0, 0, 'R', 'M', 'I', 'D'},
                            info, data, tail});
    ruvo::test::writeFile(dir + "wrapped.rmi", str(riff));
    TMidiParser q;
    ASSERT_EQ(q.Open(hfilename(dir + "wrapped.rmi")), 0u);
    EXPECT_EQ(q.imageSize(), smf.size());
    const std::vector<Seen> wrapped = readAll(q);
    ASSERT_EQ(wrapped.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(wrapped[i].tick, plain[i].tick);
        EXPECT_EQ(wrapped[i].status, plain[i].status);
    }

    // A RIFF file without a "data" chunk is taken whole, and is no MIDI file.
    const Bytes noData = cat({{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'R', 'M', 'I', 'D'}, info});
    ruvo::test::writeFile(dir + "nodata.rmi", str(noData));
    EXPECT_EQ(q.Open(hfilename(dir + "nodata.rmi")), 2u);
    EXPECT_EQ(q.imageSize(), smf.size()) << "the failed open kept the previous image";
}

TEST(MidiParser, MergesTracksByTickLowerTrackFirstWithRunningStatus)
{
    const Bytes image = cat({header(1, 3, 96),
                             track(cat({event(0, {0x90, 60, 100}), event(96, {60, 0}), event(0, {0xC1, 5})})),
                             track(cat({event(96, {0x91, 64, 90}), event(48, {0x81, 64, 0})})),
                             track(cat({event(0, {0x92, 67, 80}), event(0, {0xB2, 7, 100}), event(144, {0x82, 67, 0})}))});
    TMidiParser p;
    ASSERT_EQ(openBytes(p, image), 0u);
    EXPECT_EQ(p.format(), 1u);
    EXPECT_EQ(p.trackCount(), 3u);
    EXPECT_EQ(p.lengthInTicks(), 144u);
    RESULT last;
    const std::vector<Seen> ev = readAll(p, &last);
    EXPECT_EQ(last, 3u);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> order;  // (tick, track) without end-of-track
    for (const Seen& s : ev)
        if (s.status != 0xFF)
            order.push_back({s.tick, s.track});
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, 0}, {0, 2}, {0, 2}, {96, 0}, {96, 0}, {96, 1}, {144, 1}, {144, 2}};
    EXPECT_EQ(order, expected);
    // The running-status note-off of track 0 carries the note-on's status.
    EXPECT_EQ(ev[3].status, 0x90);
    EXPECT_EQ(ev[3].data1, 60);
    EXPECT_EQ(ev[3].data2, 0);
    // 96 ticks per quarter at the default 500000 us: 96 ticks = 500 ms.
    EXPECT_EQ(ev[3].ms, 500u);
    // After the end, the stream stays ended until it is rewound.
    EVENT e;
    EXPECT_EQ(p.GetNextEvent(e, 0xFFFFFFFFul), 3u);
    p.SeekToBegin();
    EXPECT_EQ(p.GetNextEvent(e, 0xFFFFFFFFul), 0u);
    EXPECT_EQ(e.track, 0u);
}

TEST(MidiParser, TempoEntriesAndTimeConversion)
{
    // 120 ticks per quarter; first tempo at tick 240 (so an entry of 500000
    // at tick 0 is put before it), a second one at tick 480.
    const Bytes image = cat({header(0, 1, 120),
                             track(cat({tempo(240, 600000), tempo(240, 1000000), event(120, {0x90, 60, 1}),
                                        event(120, {0x80, 60, 0})}))});
    TMidiParser p;
    ASSERT_EQ(openBytes(p, image), 0u);
    const auto& t = p.tempoEntries();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].tick, 0u);
    EXPECT_EQ(t[0].tempo, 500000u);
    EXPECT_EQ(t[1].tick, 240u);
    EXPECT_EQ(t[1].millisecs, 1000u);
    EXPECT_EQ(t[2].millisecs, 1000u + 1200u);
    EXPECT_EQ(p.lengthInTicks(), 720u);
    EXPECT_EQ(p.lengthInMillisecs(), 2200u + 2000u);
    EXPECT_EQ(p.TicksToMillisecs(120), 500u);
    EXPECT_EQ(p.TicksToMillisecs(360), 1600u);
    EXPECT_EQ(p.MillisecsToTicks(1600), 360u);
    EXPECT_EQ(p.MillisecsToTicks(3200), 600u);

    // The stream keeps the same times as the index.
    const std::vector<Seen> ev = readAll(p);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[2].ms, 3200u);
    EXPECT_EQ(ev[3].ms, 4200u);
}

TEST(MidiParser, SmpteTimingUsesTicksPerSecond)
{
    // -25 frames per second, 40 ticks per frame: 1000 ticks per second.
    const Bytes image = cat({header(0, 1, 0xE728), track(cat({event(0, {0x90, 60, 1}), event(1500, {0x80, 60, 0})}))});
    TMidiParser p;
    ASSERT_EQ(openBytes(p, image), 0u);
    EXPECT_TRUE(p.isSmpte());
    EXPECT_EQ(p.lengthInMillisecs(), 1500u);
    EXPECT_EQ(p.TicksToMillisecs(250), 250u);
    const std::vector<Seen> ev = readAll(p);
    EXPECT_EQ(ev[1].ms, 1500u);
}

// Times in samples at 22050 Hz are rounded once from the exact time, in the
// index and in the stream alike: a tempo change on each of 1,000 ticks of
// 500001 us per quarter note (4166.675 us a tick) puts tick 1,000 at
// 4,166,675 us, 91,875.18 samples; cut to whole microseconds or milliseconds
// tick by tick it would lie 675 us (15 samples) or more early.
TEST(MidiParser, TimesInSamplesAreRoundedOnceFromTheExactTime)
{
    Bytes events = tempo(0, 500001);
    for (int i = 1; i < 1000; ++i)
        events = cat({events, tempo(1, 500001)});
    events = cat({events, event(1, {0x90, 60, 1}), event(1, {0x80, 60, 0})});
    TMidiParser p;
    ASSERT_EQ(openBytes(p, cat({header(0, 1, 120), track(events)})), 0u);
    const struct
    {
        std::uint64_t tick, samples;
    } at[] = {{0, 0}, {1, 92}, {2, 184}, {1000, 91875}, {1001, 91967}};
    for (const auto& a : at)
        EXPECT_EQ(p.TicksToSamples(a.tick), a.samples) << a.tick;
    EXPECT_EQ(p.TicksToMillisecs(1000), 4166u);
    EXPECT_EQ(p.tempoEntries().back().micros, 4162508u);  // tick 999: 4162508.325 us
    EVENT e;
    while (p.GetNextEvent(e, 0xFFFFFFFFul) == 0) {
        EXPECT_EQ(p.currentSample(), p.TicksToSamples(p.currentTick())) << p.currentTick();
        EXPECT_EQ(p.currentTime(), p.TicksToMillisecs(p.currentTick())) << p.currentTick();
    }
    EXPECT_EQ(p.currentSample(), 91967u);

    // Under SMPTE timing (1000 ticks per second) as well: 22.05 samples a
    // tick, half a sample rounded up.
    TMidiParser smpte;
    ASSERT_EQ(openBytes(smpte, cat({header(0, 1, 0xE728), track(event(1500, {0x90, 60, 1}))})), 0u);
    EXPECT_EQ(smpte.TicksToSamples(3), 66u);
    EXPECT_EQ(smpte.TicksToSamples(10), 221u);
    EXPECT_EQ(smpte.TicksToSamples(1500), 33075u);
}

TEST(MidiParser, FailedOpenKeepsThePreviousState)
{
    TMidiParser p;
    ASSERT_EQ(openBytes(p, simpleFile()), 0u);
    EVENT e;
    ASSERT_EQ(p.GetNextEvent(e, 0xFFFFFFFFul), 0u);
    const Bytes bad = cat({header(0, 1, 120), track(meta(0, 0x51, {1, 2}))});
    EXPECT_EQ(openBytes(p, bad), 2u);
    EXPECT_EQ(p.lengthInTicks(), 120u);
    // The stream goes on where it was.
    ASSERT_EQ(p.GetNextEvent(e, 0xFFFFFFFFul), 0u);
    EXPECT_EQ(e.status, 0x80);
    EXPECT_EQ(p.currentTick(), 120u);

    // An uncopied open uses the caller's bytes in place.
    const Bytes other = simpleFile();
    ASSERT_EQ(p.Open(other.data(), other.size(), false), 0u);
    EXPECT_EQ(p.image(), other.data());
}

TEST(MidiParser, SeekWithKeyFrame)
{
    const Bytes image = cat({header(0, 1, 120),
                             track(cat({event(0, {0xC3, 42}), event(0, {0xB3, 7, 90}), event(0, {0xB3, 127, 1}),
                                        event(100, {0xB3, 7, 64}), event(100, {0x93, 60, 100}), event(100, {0x83, 60, 0})}))});
    TMidiParser p;
    ASSERT_EQ(openBytes(p, image), 0u);
    MIDIParser::KEYFRAME k;
    EXPECT_EQ(p.Seek(150, k), 4u);
    EXPECT_EQ(k.programs[3], 42);
    EXPECT_EQ(k.programs[0], 0xFF);
    EXPECT_EQ(k.controllers[3 * 127 + 7], 64);
    EXPECT_EQ(k.controllers[3 * 127 + 8], 0xFF);
    EXPECT_EQ(k.controllers[4 * 127 + 0], 0xFF) << "controller 127 is not recorded";
    EVENT e;
    ASSERT_EQ(p.GetNextEvent(e, 0xFFFFFFFFul), 0u);
    EXPECT_EQ(e.status, 0x93);
    EXPECT_EQ(p.currentTick(), 200u);
    // A limit at the next event's tick stops before it.
    EXPECT_EQ(p.GetNextEvent(e, 300), 4u);
    EXPECT_EQ(p.Seek(100000), 3u);
}

TEST(MidiParser, AddTrackMakesFormatOneAndMoveToHandsOver)
{
    TMidiParser p;
    ASSERT_EQ(openBytes(p, simpleFile()), 0u);
    const Bytes extra = cat({event(60, {0x95, 72, 50}), event(600, {0x85, 72, 0}), {0x00, 0xFF, 0x2F, 0x00}});
    ASSERT_EQ(p.AddTrack(chars(extra)), 0u);
    EXPECT_EQ(p.format(), 1u);
    EXPECT_EQ(p.trackCount(), 2u);
    EXPECT_EQ(p.lengthInTicks(), 660u);
    // A damaged track is refused and the parser keeps its two tracks.
    EXPECT_EQ(p.AddTrack(chars({0x00, 0xF4, 0x00})), 2u);
    EXPECT_EQ(p.trackCount(), 2u);

    TMidiParser q;
    p.MoveTo(&q);
    EXPECT_EQ(p.imageSize(), 0u);
    EXPECT_EQ(p.trackCount(), 0u);
    EXPECT_EQ(q.trackCount(), 2u);
    const std::vector<Seen> ev = readAll(q);
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[1].track, 1u);
    EXPECT_EQ(ev[1].tick, 60u);
}

TEST(MidiParser, FilesLongerThanADayAreRefusedAsTooLong)
{
    // One tick per quarter at 16.7 s per quarter: 5000 ticks are 23.3 hours,
    // 5200 ticks more than 24.
    auto file = [](std::uint32_t ticks) {
        return cat({header(0, 1, 1), track(cat({tempo(0, 0xFFFFFF), event(0, {0x90, 60, 1}), event(ticks, {0x80, 60, 0})}))});
    };
    TMidiParser p;
    EXPECT_EQ(openBytes(p, file(5000)), 0u);
    EXPECT_EQ(openBytes(p, file(5200)), MIDIParser::RESULT_TOO_LONG);
    // A tempo change itself that lies beyond a day.
    const Bytes lateTempo = cat({header(0, 1, 1), track(cat({tempo(0, 0xFFFFFF), tempo(6000, 500000)}))});
    EXPECT_EQ(openBytes(p, lateTempo), MIDIParser::RESULT_TOO_LONG);
}

TEST(MidiParser, ResultTexts)
{
    EXPECT_STREQ(MIDIParser::ResultToText(0), "Success.");
    EXPECT_STREQ(MIDIParser::ResultToText(1), "Out of memory.");
    EXPECT_STREQ(MIDIParser::ResultToText(2), "Invalid MIDI file.");
    EXPECT_STREQ(MIDIParser::ResultToText(3), "End of file reached.");
    EXPECT_STREQ(MIDIParser::ResultToText(4), "Maximum position reached.");
    EXPECT_STREQ(MIDIParser::ResultToText(5), "Attempt to open MIDI file failed.");
    EXPECT_STREQ(MIDIParser::ResultToText(6), "The MIDI file is longer than 24 hours, the longest the program reads.");
    EXPECT_STREQ(MIDIParser::ResultToText(7), "MIDI parser error.");
}

// The tracks' events are merged by tick, lower track first, however many
// tracks there are: 65,535 tracks of one note each (a file that once took
// the time of every event times every track) read in tick order, each
// event once. A track whose next delta is damaged makes the stream invalid
// before any event, whichever track it is.
TEST(MidiParser, ManyTracksMergeInTickOrder)
{
    const int tracks = 65535;
    Bytes image = header(1, tracks, 96);
    for (int i = 0; i < tracks; ++i) {
        const std::uint8_t key = std::uint8_t(i % 128);
        const Bytes t = track(cat({event(std::uint32_t(i % 97), {0x90, key, 100}), event(1, {0x80, key, 0})}));
        image.insert(image.end(), t.begin(), t.end());
    }
    TMidiParser p;
    ASSERT_EQ(openBytes(p, image), 0u);
    EXPECT_EQ(p.trackCount(), std::uint64_t(tracks));
    EXPECT_EQ(p.lengthInTicks(), 97u);
    RESULT last;
    const std::vector<Seen> ev = readAll(p, &last);
    EXPECT_EQ(last, 3u);
    ASSERT_EQ(ev.size(), std::size_t(tracks) * 3);
    std::vector<int> onsPerTrack(tracks, 0);
    for (std::size_t i = 1; i < ev.size(); ++i) {
        ASSERT_TRUE(ev[i - 1].tick < ev[i].tick || (ev[i - 1].tick == ev[i].tick && ev[i - 1].track <= ev[i].track))
            << i;
    }
    for (const Seen& s : ev)
        if (s.status == 0x90) {
            ++onsPerTrack[s.track];
            EXPECT_EQ(s.tick, s.track % 97);
        }
    EXPECT_EQ(std::count(onsPerTrack.begin(), onsPerTrack.end(), 1), tracks);

    // The damaged delta is in the last track, whose events come last.
    const Bytes damaged = cat({header(1, 3, 96), track(event(0, {0x90, 60, 100})), track(event(5, {0x90, 62, 100})),
                               chunk({0x81, 0x82, 0x83})});
    TMidiParser q;
    EXPECT_EQ(openBytes(q, damaged), 2u);
}
