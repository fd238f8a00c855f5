// SPDX-License-Identifier: GPL-3.0-or-later
// The notes sequencer on the virtual MIDI backend: with a hand-driven clock
// (timing rules, message rules, pause and resume, selection end, speed,
// device change) and end to end on the real clock and main-loop timers.
#include "devices/sequencer.h"
#include "devices/timers.h"

#include "devices/midiout.h"
#include "model/notes.h"
#include "model/options.h"
#include "platform/clock.h"
#include "platform/midi.h"

#include "tests/devices/gui/event_loop.h"
#include "tests/devices/midi_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace ruvo::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr long long kSecond = 22050;

struct FakeClock : IPlayTimer
{
    std::int64_t now = 0;
    std::int64_t GetStartTime() override { return now; }
    std::int64_t GetTime() override { return now; }
};

// The note-ons and note-offs sent to destination `dest` (program changes,
// controllers left out).
std::vector<Bytes> notesTo(int dest)
{
    std::vector<Bytes> out;
    for (auto& b : sentTo(dest))
        if ((b[0] & 0xE0) == 0x80)
            out.push_back(b);
    return out;
}

TNote* add(TNotes& n, double beginS, double endS, int midiNote, int channel = 1, int program = 0, long level = 0)
{
    return n.InsertNote(static_cast<long long>(beginS * kSecond), static_cast<long long>(endS * kSecond),
                        static_cast<unsigned char>(midiNote - 24), level, static_cast<unsigned char>(program), 0,
                        static_cast<unsigned char>(channel));
}

// Advances the clock to `ms` and fires the armed timer by hand.
void fireAt(TNotesPlayer& p, FakeClock& c, std::int64_t ms)
{
    c.now = ms;
    const std::uintptr_t timer = p.GetArmedTimer();
    ASSERT_NE(timer, 0u);
    // Fired by hand: the real timer is stopped, or it would still call back
    // later, also after this player is gone.
    timeKillEvent(timer);
    p.TimerCallback(timer);
}

class SequencerTest : public ::testing::Test
{
protected:
    void SetUp() override { pal::midi::clearRecordedMessages(); }

    // Opens `notes` at 22050 on virtual destination 1 with the fake clock.
    void open(TNotes& notes)
    {
        ASSERT_TRUE(player.Open(notes, 22050));
        ASSERT_TRUE(player.SelectDevice(1));
        player.SetPlayTimer(&clock);
        player.SetEndOfPlay([this] { ++ends; });
    }

    TNotesPlayer player;
    FakeClock clock;
    int ends = 0;
};

}  // namespace

TEST_F(SequencerTest, FreshStartPlaysTheNoteAtTickZeroAndTimesFollowTheNotes)
{
    TNotes notes;
    add(notes, 0, 0.5, 69);
    add(notes, 1.0, 1.5, 71);
    open(notes);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetState(), TNotesPlayer::Playing);
    EXPECT_EQ(sentTo(0), (std::vector<Bytes>{{0xC0, 0}, {0x90, 69, 127}})) << "the note at the start plays";
    EXPECT_EQ(player.GetArmedDelay(), 500u);
    fireAt(player, clock, 500);
    EXPECT_EQ(player.GetArmedDelay(), 500u);
    fireAt(player, clock, 1000);
    EXPECT_EQ(player.GetPositionTicks(), 22050u);
    fireAt(player, clock, 1500);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.GetState(), TNotesPlayer::Stopped);
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 69, 127}, {0x80, 69, 0}, {0x90, 71, 127}, {0x80, 71, 0}}));
}

TEST_F(SequencerTest, DoubleSpeedHalvesEveryTimeAndSpeedZeroIsRefused)
{
    TNotes notes;
    add(notes, 1.0, 1.2, 60);
    open(notes);
    player.SetSpeed(0);
    player.SetSpeed(-50);
    EXPECT_EQ(player.GetSpeed(), 100);
    player.SetSpeed(200);
    EXPECT_EQ(player.GetEffectiveRate(), 44100u);
    EXPECT_EQ(player.GetSelectionEndMs(), 600u);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetArmedDelay(), 500u);
    fireAt(player, clock, 500);
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127}}));
    EXPECT_EQ(player.GetArmedDelay(), 100u);
}

TEST_F(SequencerTest, LongGapsAreArmedInStepsOf999999)
{
    TNotes notes;
    add(notes, 2000, 2000.1, 60);  // 2,000,000 ms from the start
    open(notes);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetArmedDelay(), 999999u);
    fireAt(player, clock, 999999);
    EXPECT_TRUE(notesTo(0).empty());
    EXPECT_EQ(player.GetArmedDelay(), 999999u);
    fireAt(player, clock, 1999998);
    EXPECT_EQ(player.GetArmedDelay(), 2u);
    fireAt(player, clock, 2000000);
    EXPECT_EQ(notesTo(0).size(), 1u);
}

TEST_F(SequencerTest, ResumeAfterPausePlaysOnlyLaterEventsAndStaleTimersAreIgnored)
{
    TNotes notes;
    add(notes, 0, 0.2, 60);
    add(notes, 0.5, 0.6, 62);
    add(notes, 1.0, 1.1, 64);
    open(notes);
    ASSERT_TRUE(player.Play());
    fireAt(player, clock, 200);
    fireAt(player, clock, 500);  // 62 on
    const std::uintptr_t stale = player.GetArmedTimer();
    clock.now = 550;
    ASSERT_TRUE(player.Pause());
    EXPECT_EQ(player.GetState(), TNotesPlayer::Paused);
    EXPECT_EQ(player.GetPositionMs(), 500u);
    player.TimerCallback(stale);  // killed by the pause: nothing
    player.TimerCallback(stale + 1000);
    clock.now = 5000;
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetArmedDelay(), 100u) << "next: 62 off, 100 ms after the pause position";
    fireAt(player, clock, 5100);
    fireAt(player, clock, 5500);
    fireAt(player, clock, 5600);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127},
                                             {0x80, 60, 0},
                                             {0x90, 62, 127},
                                             {0x80, 62, 0},
                                             {0x90, 64, 127},
                                             {0x80, 64, 0}}))
        << "62 is switched on once";
}

// A timer that fires exactly at the selection end ends play there, with the
// note-offs of the notes sounding and one end-of-play call.
TEST_F(SequencerTest, TimerAtTheSelectionEndEndsPlay)
{
    TNotes notes;
    add(notes, 0, 2.0, 60);
    add(notes, 1.5, 2.0, 64);
    open(notes);
    player.SetSelectionEnd(static_cast<std::uint32_t>(0.75 * kSecond), 750);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetArmedDelay(), 750u);
    fireAt(player, clock, 750);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.GetState(), TNotesPlayer::Stopped);
    EXPECT_EQ(player.GetArmedTimer(), 0u);
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127}, {0x80, 60, 0}}));
    // Play again from the end: back to the selection begin.
    pal::midi::clearRecordedMessages();
    clock.now = 10000;
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127}}));
    player.Stop();
    EXPECT_EQ(ends, 1) << "Stop does not call the end-of-play function";
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127}, {0x80, 60, 0}})) << "Stop silences";
}

TEST_F(SequencerTest, MessageRules)
{
    TNotes notes;
    add(notes, 0, 0.05, 60, 1, 5);
    add(notes, 0.1, 0.15, 61, 1, 5);      // same program on the channel: no second change
    add(notes, 0.2, 0.25, 62, 2, 200);    // program 128 or more: none
    add(notes, 0.2, 0.25, 63, 0);         // channel 0: skipped
    add(notes, 0.2, 0.25, 64, 17);        // channel 17: skipped
    add(notes, 0.2, 0.25, 65)->flags |= 0x08000000;  // note-map marks: skipped
    add(notes, 0.2, 0.25, 66)->flags |= 0x10000000;
    add(notes, 0.2, 0.25, 67)->flags = 0x40000000;   // below 2^31: skipped
    add(notes, 0.3, 0.35, 68, 4)->flags = 0x100000000ull;  // a higher bit: played
    // Velocities from levels.
    add(notes, 0.4, 0.45, 70, 3, 0, -1000);
    add(notes, 0.5, 0.55, 71, 3, 0, -3000);
    add(notes, 0.6, 0.65, 72, 3, 0, -11);
    open(notes);
    ASSERT_TRUE(player.Play());
    for (int ms = 50; ms <= 650; ms += 50)
        fireAt(player, clock, ms);
    EXPECT_EQ(ends, 1);
    std::vector<Bytes> ons;
    for (const auto& b : sentTo(0))
        if ((b[0] & 0xF0) == 0x90 || (b[0] & 0xF0) == 0xC0)
            ons.push_back(b);
    const std::vector<Bytes> expected = {{0xC0, 5},       {0x90, 60, 127}, {0x90, 61, 127}, {0x91, 62, 127},
                                         {0xC3, 0},       {0x93, 68, 127}, {0xC2, 0},       {0x92, 70, 84},
                                         {0x92, 71, 0},   {0x92, 72, 127}};
    EXPECT_EQ(ons, expected);
}

TEST_F(SequencerTest, EmptyNotesEndAtOnceAndStateErrors)
{
    TNotes notes;
    open(notes);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.GetState(), TNotesPlayer::Stopped);
    EXPECT_FALSE(player.Open(notes, 22050));
    EXPECT_EQ(player.GetLastError(), -10830);
    EXPECT_EQ(player.GetLastErrorText(), "Invalid sequencer state.");
    player.Close();
    EXPECT_EQ(player.GetState(), TNotesPlayer::Closed);
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Pause());
    EXPECT_EQ(player.GetDevice(), 1u) << "Close keeps the device";
    EXPECT_FALSE(player.SelectDevice(NMidiOut::GetDeviceCount()));
    EXPECT_TRUE(player.SelectDevice(1u));
}

TEST_F(SequencerTest, DeviceChangeWhilePlayingGoesOnFromThePosition)
{
    TNotes notes;
    add(notes, 0, 0.3, 60);
    add(notes, 0.5, 0.8, 62);
    open(notes);
    ASSERT_TRUE(player.Play());
    fireAt(player, clock, 300);  // 60 off; the position is now 300 ms
    clock.now = 400;
    ASSERT_TRUE(player.SelectDevice(2));
    EXPECT_EQ(player.GetState(), TNotesPlayer::Playing);
    EXPECT_EQ(player.GetArmedDelay(), 200u) << "restarted at the position of the last timer";
    fireAt(player, clock, 600);
    EXPECT_EQ(notesTo(0), (std::vector<Bytes>{{0x90, 60, 127}, {0x80, 60, 0}}));
    std::vector<Bytes> onsOnNew;
    for (const auto& b : notesTo(1))
        if ((b[0] & 0xF0) == 0x90)
            onsOnNew.push_back(b);
    EXPECT_EQ(onsOnNew, (std::vector<Bytes>{{0x90, 62, 127}}));
    player.Close();
}

TEST(LatencyClock, LeadsOrHoldsByTheLatencyDifference)
{
    struct Native : TLatencyTimeManager
    {
        std::int64_t n = 1000;
        std::int64_t GetNativeTime() override { return n; }
    } clock;
    const Data::TOptions saved = Data::Options;
    Data::Options.midiLatency = 120;
    Data::Options.waveLatency = 40;
    EXPECT_EQ(clock.GetStartTime(), 1000);
    EXPECT_EQ(clock.GetTime(), 1080);
    clock.n = 1500;
    EXPECT_EQ(clock.GetTime(), 1580);

    Data::Options.midiLatency = 40;
    Data::Options.waveLatency = 120;
    clock.n = 1000;
    EXPECT_EQ(clock.GetStartTime(), 1000);
    for (std::int64_t n : {1000, 1050, 1079})
        EXPECT_EQ((clock.n = n, clock.GetTime()), 1000) << n;
    clock.n = 1080;
    EXPECT_EQ(clock.GetTime(), 1000);
    clock.n = 1200;
    EXPECT_EQ(clock.GetTime(), 1120);
    Data::Options = saved;
}

// On the real clock and the main loop: the notes go out in order, never
// before their time, at speed 100 and 200, and with latency compensation.
// The player times every note from its start, so a busy machine only makes
// single notes late; a wrong speed makes them steadily late (at speed 200
// played as 100 the last note is 625 ms late). Order and "never early" hold
// on every run; the lateness bound must hold on one of up to three runs, so
// that one stall of the main loop cannot fail the test while a wrong speed
// fails every run. The exact arithmetic is checked with the hand-driven
// clock above.
constexpr double kEarlyMs = 5.0;   // timers may fire this much before their time
constexpr double kLateMs = 400.0;  // a loaded machine's main loop
constexpr int kRuns = 3;

TEST(SequencerEndToEnd, LoggedTimesFollowTheNotes)
{
    struct Case
    {
        int speed;
        int midiLatency;
        double scale;
        double shiftMs;
    } cases[] = {{100, 0, 1.0, 0}, {200, 0, 0.5, 0}, {100, 80, 1.0, -80}};
    for (const auto& c : cases) {
        double worstLateMs = 0;
        for (int run = 0; run < kRuns; ++run) {
            struct Native : TLatencyTimeManager
            {
                std::int64_t GetNativeTime() override
                {
                    return static_cast<std::int64_t>(pal::hostTimeNanos() / 1000000);
                }
            } latency;
            const Data::TOptions saved = Data::Options;
            Data::Options.midiLatency = c.midiLatency;
            TNotes notes;
            add(notes, 0, 0.25, 60, 1);
            add(notes, 0.5, 0.75, 62, 2);
            add(notes, 1.0, 1.25, 64, 3);
            pal::midi::clearRecordedMessages();
            TNotesPlayer player;
            bool ended = false;
            ASSERT_TRUE(player.Open(notes, 22050));
            player.SelectDevice(1);
            player.SetSpeed(c.speed);
            player.SetEndOfPlay([&] { ended = true; });
            if (c.midiLatency)
                player.SetPlayTimer(&latency);
            const std::uint64_t t0 = pal::hostTimeNanos();
            ASSERT_TRUE(player.Play());
            ASSERT_TRUE(runUntil([&] { return ended; }, 30000)) << c.speed;
            Data::Options = saved;

            const double plan[][2] = {{0.0, 0x90}, {0.25, 0x80}, {0.5, 0x91}, {0.75, 0x81}, {1.0, 0x92}, {1.25, 0x82}};
            std::vector<pal::midi::SentMessage> played;
            for (const auto& m : pal::midi::recordedMessages())
                if ((m.bytes[0] & 0xE0) == 0x80 && m.destination == 0)
                    played.push_back(m);
            ASSERT_EQ(played.size(), 6u) << c.speed;
            worstLateMs = 0;
            for (std::size_t i = 0; i < 6; ++i) {
                EXPECT_EQ(played[i].bytes[0], plan[i][1]) << i;
                const double expectMs = std::max(0.0, plan[i][0] * 1000 * c.scale + c.shiftMs);
                const double atMs = (played[i].hostNanos - t0) / 1e6;
                EXPECT_GE(atMs, expectMs - kEarlyMs)
                    << "speed " << c.speed << " latency " << c.midiLatency << " event " << i;
                worstLateMs = std::max(worstLateMs, atMs - expectMs);
                if (i > 0) {
                    EXPECT_GE(played[i].hostNanos, played[i - 1].hostNanos) << "in order, event " << i;
                }
            }
            if (worstLateMs <= kLateMs)
                break;
        }
        EXPECT_LE(worstLateMs, kLateMs) << "speed " << c.speed << " latency " << c.midiLatency
                                        << ": late on every run";
    }
}

TEST(SequencerEndToEnd, StopSilencesSoundingNotes)
{
    TNotes notes;
    add(notes, 0, 5.0, 60, 4);
    add(notes, 0, 5.0, 67, 4);
    pal::midi::clearRecordedMessages();
    TNotesPlayer player;
    ASSERT_TRUE(player.Open(notes, 22050));
    player.SelectDevice(2);
    ASSERT_TRUE(player.Play());
    runFor(100);
    player.Stop();
    std::vector<Bytes> sent = notesTo(1);
    ASSERT_EQ(sent.size(), 4u);
    std::sort(sent.begin(), sent.begin() + 2);
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x93, 60, 127}, {0x93, 67, 127}, {0x83, 60, 0}, {0x83, 67, 0}}));
    EXPECT_EQ(player.GetState(), TNotesPlayer::Stopped);
    EXPECT_GE(player.GetPositionMs(), 0u);
}
