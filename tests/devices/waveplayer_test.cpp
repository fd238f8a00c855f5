// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file player's bookkeeping and its stop paths: lengths and
// selection after Open, refusals with their texts, device names, selection
// changes that stop playback, and stops racing the render thread on a device
// that renders back to back (a stop under the player's lock deadlocks there).
#include "devices/waveplayer.h"
#include "tests/devices/waveplayer_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace ruvo::test;

TEST(WavePlayer, LengthRoundsUpAndSelectionEndTruncates)
{
    struct Case
    {
        std::int64_t frames;
        int rate;
        unsigned lengthMs;
        unsigned selectionEndMs;
    };
    // Length rounds up to whole milliseconds and the selection end rounds down: 44101 frames at
    // 44100 Hz is about 1000.02 ms, so length 1001 and end 1000; one frame gives length 1 and end
    // 0; 47999 frames at 48000 Hz gives 1000 and 999.
    const Case cases[] = {
        {44100, 44100, 1000, 1000},
        {44101, 44100, 1001, 1000},
        {1, 44100, 1, 0},
        {22051, 22050, 1001, 1000},
        {47999, 48000, 1000, 999},
    };
    const std::string dir = scratchDir("wp-length");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate));
        // Each case gets its own file, named by frame count and rate, so no case reopens another's
        // file.
        const std::string path = dir + std::to_string(c.frames) + "_" + std::to_string(c.rate) + ".wav";
        ASSERT_TRUE(writeIndexedWav(path, c.frames, c.rate));
        TWavePlayer player;
        ASSERT_TRUE(player.Open(path));
        EXPECT_EQ(player.GetState(), TWavePlayer::Stopped);
        EXPECT_EQ(player.GetLengthMs(), c.lengthMs);
        EXPECT_EQ(player.GetSelectionBeginMs(), 0u);
        EXPECT_EQ(player.GetSelectionEndMs(), c.selectionEndMs);
        EXPECT_EQ(player.GetMlscPosition(), 0u);
    }
}

TEST(WavePlayer, RefusalsCarryTheirTexts)
{
    const std::string dir = scratchDir("wp-refusals");
    TWavePlayer player;
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.GetLastErrorText(), "Invalid State.");
    EXPECT_TRUE(player.Pause()) << "pausing a closed player does nothing";
    EXPECT_EQ(player.GetState(), TWavePlayer::Closed);

    EXPECT_FALSE(player.Open(dir + "missing.wav"));
    EXPECT_EQ(player.GetState(), TWavePlayer::Closed);
    EXPECT_FALSE(player.GetLastErrorText().empty());

    writeFile(dir + "noise.wav", "this is not audio at all");
    EXPECT_FALSE(player.Open(dir + "noise.wav"));
    EXPECT_FALSE(player.GetLastErrorText().empty());

    // The headless backend has one output device, "Virtual Output".
    ASSERT_EQ(TWavePlayer::GetDeviceCount(), 1u);
    // Device 1 is past the only device, so the choice is refused and device 0 stays current.
    EXPECT_FALSE(player.SelectDevice(1u));
    EXPECT_EQ(player.GetLastErrorText(),
              "Selected output audio device is not available. Choose an audio output under Options, General Options, "
              "Devices.");
    EXPECT_EQ(player.GetCurrentDevice(), 0u);
    EXPECT_TRUE(player.SelectDevice(0u));
    EXPECT_EQ(player.GetLastErrorText(), "") << "SelectDevice clears the message";
}

TEST(WavePlayer, DeviceNames)
{
    EXPECT_EQ(TWavePlayer::DeviceToName(0), "Virtual Output");
    EXPECT_EQ(TWavePlayer::DeviceToName(1), "");
    EXPECT_EQ(TWavePlayer::NameToDevice("Virtual Output"), 0u);
    // Names that match no device, a near-prefix and a null pointer all fall back to device 0.
    EXPECT_EQ(TWavePlayer::NameToDevice("Wave Mapper"), 0u);
    EXPECT_EQ(TWavePlayer::NameToDevice("Virtual Outpu"), 0u);
    EXPECT_EQ(TWavePlayer::NameToDevice(nullptr), 0u);
    TWavePlayer player;
    // An unknown name is still accepted and selects device 0.
    EXPECT_TRUE(player.SelectDevice("Wave Mapper"));
    EXPECT_EQ(player.GetCurrentDevice(), 0u);
}

TEST(WavePlayer, PositionWhileStopped)
{
    const std::string dir = scratchDir("wp-stopped");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 3 * 44100));
    TWavePlayer player;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    // With the player stopped, the position is simply stored and read back.
    player.SetMlscPosition(1700);
    EXPECT_EQ(player.GetMlscPosition(), 1700u);
    // Stop(false) keeps the position; Stop(true) rewinds it to 0.
    player.Stop(false);
    EXPECT_EQ(player.GetMlscPosition(), 1700u);
    player.Stop(true);
    EXPECT_EQ(player.GetMlscPosition(), 0u);
    player.Close();
    EXPECT_EQ(player.GetState(), TWavePlayer::Closed);
    // Closing forgets the file, so the length reads 0 again.
    EXPECT_EQ(player.GetLengthMs(), 0u);
}

// A selection end at or before the position, or a begin after it, stops
// playback and rewinds; other changes let it play on.
TEST(WavePlayer, SelectionChangesPastThePositionStopAndRewind)
{
    const std::string dir = scratchDir("wp-selstop");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 20 * 44100));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", nullptr);
    // At twice real time the 20 s file cannot end before the checks run.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");

    for (const bool changeEnd : {true, false}) {
        SCOPED_TRACE(changeEnd ? "selection end" : "selection begin");
        TWavePlayer player;
        ASSERT_TRUE(player.Open(dir + "in.wav"));
        ASSERT_TRUE(player.Play());
        // A position of at least 400 ms puts end 15000 and begin 100 on the safe side, and end 300
        // and begin 12000 past the position.
        ASSERT_TRUE(waitUntil([&] { return player.GetMlscPosition() >= 400; }));
        if (changeEnd) {
            player.SetMlscSelectionEnd(15000);
            EXPECT_EQ(player.GetState(), TWavePlayer::Playing);
            player.SetMlscSelectionEnd(300);
        } else {
            player.SetMlscSelectionBegin(100);
            EXPECT_EQ(player.GetState(), TWavePlayer::Playing);
            player.SetMlscSelectionBegin(12000);
        }
        EXPECT_EQ(player.GetState(), TWavePlayer::Stopped);
        EXPECT_EQ(player.GetMlscPosition(), 0u);
        player.Close();
    }
}

// "Virtual Output" at a very high speed renders back to back, so the render
// thread is nearly always inside the player's lock or waiting for it. Every
// stop path must stop the device only after releasing that lock; a watchdog
// turns a deadlock into a failure.
TEST(WavePlayer, StopPathsNeverStopTheDeviceUnderThePlayersLock)
{
    const std::string dir = scratchDir("wp-storm");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 30 * 44100));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", nullptr);
    // At this speed the device renders back to back, so the render thread keeps contending for the
    // player's lock.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2000");

    std::atomic<bool> finished{false};
    std::thread watchdog([&finished] {
        // 1200 polls of 100 ms give the loop 120 s before the process exits with code 3.
        for (int i = 0; i < 1200 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished) {
            std::fprintf(stderr, "deadlock: a stop path did not return within 120 s\n");
            std::_Exit(3);
        }
    });

    TWavePlayer player;
    TPlaybackEndedFunction onEnd = [] {};
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    player.SetEndCallback(&onEnd);
    for (int round = 0; round < 200; ++round) {
        // Round 4 closes the player, so the next round reopens the file and sets the end callback
        // again.
        if (player.GetState() == TWavePlayer::Closed) {
            ASSERT_TRUE(player.Open(dir + "in.wav"));
            player.SetEndCallback(&onEnd);
        }
        // The selection is reset every round so that the previous round's selection change does
        // not stop this round's play at once.
        player.SetMlscSelectionBegin(0);
        player.SetMlscSelectionEnd(29000);
        // Rounds where round mod 7 is 3 pause instead of playing, so the stop paths also meet a
        // paused player.
        ASSERT_TRUE(round % 7 == 3 ? player.Pause() : player.Play()) << player.GetLastErrorText();
        // The sleep varies from 200 to 570 µs with round mod 11, so each stop lands at a different
        // point in the render cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (round % 11)));
        // The position runs from 0 to 19997 ms, e.g. round 150 gives 14550. It always stays before
        // begin 29500 and after end 0, so rounds 2 and 3 of each six take the selection stop path.
        player.SetMlscPosition(static_cast<unsigned>(round * 97 % 20000));
        switch (round % 6) {
        case 0: player.Stop(true); break;
        case 1: player.Stop(false); break;
        case 2: player.SetMlscSelectionEnd(0); break;
        case 3: player.SetMlscSelectionBegin(29500); break;
        case 4: player.Close(); break;
        // Selecting the device already in use, then stopping without a rewind.
        default: player.SelectDevice(0u); player.Stop(false); break;
        }
        // Every stop path, including a selection change past the position, must leave the player
        // not playing.
        ASSERT_NE(player.GetState(), TWavePlayer::Playing) << "round " << round;
    }
    player.Close();
    finished = true;
    watchdog.join();
}
