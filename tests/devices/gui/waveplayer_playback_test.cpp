// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file player end to end on "Virtual Output": what it writes is
// read back as source frame numbers. Selections come out bit for bit, pause
// and resume neither lose nor repeat audio, every seek continues exactly at
// its target, and every playback ends with one end notice that the owner
// queues to the main thread, also after a seek back once buffering had read
// the whole file, past 97 s of a 44.1 kHz file, and for an MP3 shorter than
// its reported length.
#include "devices/waveplayer.h"
#include "foundation/guithread.h"
#include "tests/devices/waveplayer_fixture.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>

using namespace ruvo::test;

namespace {

// An owner's end function as the audio window has it: on the render thread it
// only queues the real handler to the main thread.
struct EndProbe
{
    std::atomic<int> renderCalls{0};
    std::atomic<bool> calledOnMainThread{false};
    int mainCalls = 0;        // main thread only
    bool handlerOnMain = true;
    TPlaybackEndedFunction function = [this] {
        ++renderCalls;
        if (QThread::currentThread() == qApp->thread())
            calledOnMainThread = true;
        gui::postToGuiThread(qApp, [this] {
            ++mainCalls;
            handlerOnMain = handlerOnMain && QThread::currentThread() == qApp->thread();
        });
    };

    bool waitMain(int timeoutMs = 30000)
    {
        return waitUntil([this] { return mainCalls > 0; }, timeoutMs,
                         [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    }
    // Runs the event loop a while longer, so that a repeated notice would show.
    void settle(int ms = 150)
    {
        waitUntil([] { return false; }, ms, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    }
    void expectOnce()
    {
        EXPECT_EQ(renderCalls.load(), 1);
        EXPECT_EQ(mainCalls, 1);
        EXPECT_FALSE(calledOnMainThread.load()) << "the end function runs on the render thread";
        EXPECT_TRUE(handlerOnMain);
    }
};

constexpr std::int64_t kRate = 44100;

std::int64_t frameOf(unsigned ms)
{
    return static_cast<std::int64_t>(ms) * kRate / 1000;
}

// Asserts that `frames` is exactly source frames [first, first + count).
void expectExactRun(const std::vector<std::int64_t>& frames, std::int64_t first, std::int64_t count)
{
    const std::vector<FrameRun> runs = frameRuns(frames);
    ASSERT_EQ(runs.size(), 1u) << "first run " << (runs.empty() ? -1 : runs[0].first) << "+"
                               << (runs.empty() ? 0 : runs[0].count);
    EXPECT_EQ(runs[0].first, first);
    EXPECT_EQ(runs[0].count, count);
}

}  // namespace

TEST(WavePlayerPlayback, SelectionComesOutBitForBitWithOneEndNoticeOnTheMainThread)
{
    const std::string dir = scratchDir("wp-selection");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 3 * kRate));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");

    TWavePlayer player;
    EndProbe probe;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    player.SetEndCallback(&probe.function);
    player.SetMlscSelectionBegin(500);
    player.SetMlscSelectionEnd(1500);
    ASSERT_TRUE(player.Play()) << player.GetLastErrorText();
    ASSERT_TRUE(probe.waitMain());
    probe.settle();
    probe.expectOnce();
    EXPECT_EQ(player.GetState(), TWavePlayer::Playing) << "silent until the owner stops";
    player.Close();
    EXPECT_EQ(player.GetState(), TWavePlayer::Closed);

    expectExactRun(playedFrames(dir + "out.wav"), frameOf(500), frameOf(1500) - frameOf(500));
}

// Positions in 64 bits: at 44.1 kHz, ms * rate passes 2^32 after 97 391 ms.
TEST(WavePlayerPlayback, PlaysTheRightAudioPast97Seconds)
{
    const std::string dir = scratchDir("wp-long");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 100 * kRate));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");

    TWavePlayer player;
    EndProbe probe;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    EXPECT_EQ(player.GetLengthMs(), 100000u);
    EXPECT_EQ(player.GetSelectionEndMs(), 100000u);
    player.SetEndCallback(&probe.function);
    player.SetMlscSelectionBegin(99000);
    player.SetMlscSelectionEnd(99600);
    ASSERT_TRUE(player.Play()) << player.GetLastErrorText();
    ASSERT_TRUE(probe.waitMain());
    EXPECT_GE(player.GetMlscPosition(), 99000u);
    player.Close();
    probe.expectOnce();

    expectExactRun(playedFrames(dir + "out.wav"), frameOf(99000), frameOf(99600) - frameOf(99000));
}

TEST(WavePlayerPlayback, PauseResumeAndStopKeepPositionAndLoseNoAudio)
{
    const std::string dir = scratchDir("wp-pause");
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", 6 * kRate));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");

    TWavePlayer player;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    player.SetMlscSelectionBegin(500);

    // Pause straight after Open: the device runs, silent, at the selection begin.
    ASSERT_TRUE(player.Pause()) << player.GetLastErrorText();
    EXPECT_EQ(player.GetState(), TWavePlayer::Paused);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(player.GetMlscPosition(), 500u);

    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetState(), TWavePlayer::Playing);
    ASSERT_TRUE(waitUntil([&] { return player.GetMlscPosition() >= 1200; }));

    ASSERT_TRUE(player.Pause());
    const unsigned paused = player.GetMlscPosition();
    EXPECT_GE(paused, 1200u);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(player.GetMlscPosition(), paused) << "paused: the position holds";
    EXPECT_TRUE(player.Pause()) << "pausing a paused player does nothing";
    ASSERT_TRUE(player.Play()) << "resume";
    EXPECT_FALSE(player.Play()) << "Play while playing is refused";
    EXPECT_EQ(player.GetLastErrorText(), "Invalid State.");

    ASSERT_TRUE(waitUntil([&] { return player.GetMlscPosition() >= paused + 400; }));
    player.Stop(false);
    EXPECT_EQ(player.GetState(), TWavePlayer::Stopped);
    const unsigned stopped = player.GetMlscPosition();
    EXPECT_GE(stopped, paused + 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(player.GetMlscPosition(), stopped) << "Stop(false) keeps the position";

    // One unbroken run from the selection begin: nothing lost or repeated
    // around the pause, and the stopped position is where the audio ended.
    const std::vector<std::int64_t> frames = playedFrames(dir + "out.wav");
    const std::vector<FrameRun> runs = frameRuns(frames);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frameOf(500));
    const double endMs = static_cast<double>(runs[0].first + runs[0].count) * 1000.0 / kRate;
    EXPECT_NEAR(stopped, endMs, 60.0);

    player.Stop(true);
    EXPECT_EQ(player.GetMlscPosition(), 0u) << "Stop(true) rewinds";
    player.Close();
}

// A seek back once buffering has read the file to its end must still end
// with a notice (buffering resumes after the seek).
TEST(WavePlayerPlayback, SeekBackAfterBufferingReachedTheEndStillEnds)
{
    const std::string dir = scratchDir("wp-seekback");
    const std::int64_t total = 10 * kRate;
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", total));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "3");

    TWavePlayer player;
    EndProbe probe;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    player.SetEndCallback(&probe.function);
    ASSERT_TRUE(player.Play());
    // Two seconds of ring ahead, refilled every 100 ms (300 ms of audio
    // here): once 8600 ms have gone out, buffering has met the file's end.
    // (The audio written, not the position, which runs on the clock between
    // renders and so ahead of the audio while a busy machine holds the
    // render back.)
    WrittenAudio written(dir + "out.wav");
    ASSERT_TRUE(waitUntil([&] { return written.frames() >= frameOf(8600); }));
    ASSERT_EQ(probe.renderCalls.load(), 0);
    player.SetMlscPosition(1000);
    ASSERT_TRUE(probe.waitMain()) << "no end notice after the seek back";
    player.Close();
    probe.expectOnce();

    const std::vector<FrameRun> runs = frameRuns(playedFrames(dir + "out.wav"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_GE(runs[0].count, frameOf(8600));
    EXPECT_EQ(runs[1].first, frameOf(1000));
    EXPECT_EQ(runs[1].first + runs[1].count, total) << "played on to the selection end";
}

// Seeks race the buffering thread: every segment must continue the source
// exactly from its seek point, and the segments come in seek order.
TEST(WavePlayerPlayback, EverySeekContinuesExactlyFromItsTarget)
{
    const std::string dir = scratchDir("wp-seeks");
    const std::int64_t total = 10 * kRate;
    ASSERT_TRUE(writeIndexedWav(dir + "in.wav", total));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");

    TWavePlayer player;
    EndProbe probe;
    ASSERT_TRUE(player.Open(dir + "in.wav"));
    player.SetEndCallback(&probe.function);
    ASSERT_TRUE(player.Play());
    std::mt19937 random(11);
    std::vector<std::int64_t> starts{0};
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
        const unsigned target = static_cast<unsigned>(random() % 9000);
        player.SetMlscPosition(target);
        starts.push_back(frameOf(target));
    }
    ASSERT_TRUE(probe.waitMain());
    player.Close();
    probe.expectOnce();

    const std::vector<FrameRun> runs = frameRuns(playedFrames(dir + "out.wav"));
    ASSERT_FALSE(runs.empty());
    std::size_t next = 0;  // runs start at seek targets, in seek order
    for (const FrameRun& run : runs) {
        while (next < starts.size() && starts[next] != run.first)
            ++next;
        ASSERT_LT(next, starts.size()) << "a run starts at frame " << run.first << ", no seek target";
        ++next;
    }
    EXPECT_EQ(runs.back().first + runs.back().count, total);
}

// A file that delivers fewer frames than its length says: an Ogg file
// whose last page claims some hundred frames more than it holds (within
// what its packets could hold, half of each one's block, so the claim
// stands).
TEST(WavePlayerPlayback, AFileShorterThanItsReportedLengthEnds)
{
    const std::string dir = scratchDir("wp-short");
    const std::string file = dir + "tone.ogg";
    ASSERT_TRUE(writeSndfile(file, indexedFrames(2 * kRate), 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE(setOggLastGranule(file, 2 * 44100 + 900));
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", nullptr);
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");

    TWaveReader reader;
    ASSERT_TRUE(reader.Open(file));
    std::vector<char> buffer(4096 * reader.clientBytesPerFrame);
    std::uint64_t delivered = 0;
    while (unsigned got = reader.ReadSamples(buffer.data(), 4096))
        delivered += got;
    const std::uint64_t claimed = reader.fileFrames;
    reader.CloseAll();
    EXPECT_LT(delivered, claimed) << "the fixture no longer shows a short file";

    TWavePlayer player;
    EndProbe probe;
    ASSERT_TRUE(player.Open(file));
    player.SetEndCallback(&probe.function);
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(probe.waitMain()) << "no end notice for the short file";
    player.Close();
    probe.expectOnce();
}
