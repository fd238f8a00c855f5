// SPDX-License-Identifier: GPL-3.0-or-later
// The note recorder and its outputs, driven frame by frame through a fake
// detector: exact events per frame, opening and closing, auto-start, message
// parameters, the window output's codes and times, the MIDI output's bytes
// through the virtual MIDI backend, locking and ownership.
#include "realtime/noterecorder.h"
#include "realtime/realtimeruvo.h"

#include "devices/midiout.h"
#include "foundation/winmac.h"
#include "tests/devices/midi_fixture.h"
#include "tests/realtime/realtime_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace ruvo::test;
using Log = std::vector<std::string>;

namespace {

struct Rig
{
    FakeDetector detector;
    TNoteRecorder recorder;
    Rig()
    {
        recorder.Init(&detector);
        detector.SetNoteHandler(&recorder);
        recorder.SetSendInstChng(false);
        recorder.SetRunning(true);
    }
};

}  // namespace

TEST(NoteRecorder, FramesGiveExactEventsAndOpenCloseMatchThem)
{
    Rig rig;
    Log log;
    auto* out = new LogOut(log);
    rig.recorder.addListener(out);
    rig.recorder.addListener(out);  // a second add is ignored
    EXPECT_EQ(rig.recorder.GetListenerCount(), 1u);

    rig.detector.frame({10, 20});  // closed: nothing
    EXPECT_TRUE(log.empty());
    out->Open();  // keys already sounding start at once
    EXPECT_EQ(log, (Log{"on 10", "on 20"}));

    struct Step
    {
        std::initializer_list<int> keys;
        Log events;
    } steps[] = {
        {{10, 20}, {}},                        // held: nothing new
        {{10, 30}, {"off 20", "on 30"}},       // in key order
        {{10, 30}, {}},
        {{}, {"off 10", "off 30"}},
        {{5}, {"on 5"}},
    };
    for (const Step& s : steps) {
        log.clear();
        rig.detector.frame(s.keys);
        EXPECT_EQ(log, s.events);
    }
    log.clear();
    out->Close();
    EXPECT_EQ(log, Log{"off 5"});
    out->Close();
    out->Stop();
    EXPECT_EQ(log, Log{"off 5"}) << "a second close or stop sends nothing";
    rig.detector.frame({7});
    EXPECT_EQ(log, Log{"off 5"}) << "a closed output ignores frames";
}

TEST(NoteRecorder, NotRunningOrWithoutKeysOnlyTheClockMoves)
{
    Rig rig;
    Log log;
    auto* out = new LogOut(log);
    rig.recorder.addListener(out);
    out->Open();
    rig.recorder.SetRunning(false);
    rig.detector.frame({3});
    EXPECT_EQ(rig.recorder.GetPosition(), 0);
    EXPECT_TRUE(log.empty());
    rig.recorder.SetRunning(true);
    rig.detector.frame({3});
    EXPECT_EQ(rig.recorder.GetPosition(), 220);
    EXPECT_EQ(log, Log{"on 3"});

    // A detector without keys: the recorder keeps no keys; frames move the clock.
    FakeDetector empty(22050, 0);
    rig.recorder.Init(&empty);
    EXPECT_EQ(log, (Log{"on 3", "off 3"})) << "Init stops the outputs";
    EXPECT_EQ(rig.recorder.GetNoteCount(), 0);
    rig.recorder.OnFrameProcessed();
    EXPECT_EQ(rig.recorder.GetPosition(), 220 + 220);
    EXPECT_EQ(log.size(), 2u);
}

// The outputs and the picture read the recorder's copy of the last frame,
// never the detector's arrays, which the processing thread writes outside the
// lock; Detach leaves no keys and no detector.
TEST(NoteRecorder, OutputsReadTheCopyOfTheLastFrame)
{
    Rig rig;
    Log log;
    auto* out = new LogOut(log);
    rig.recorder.addListener(out);
    rig.detector.frame({10}, 0.5f);
    // The detector moves on without a frame step (as in the middle of its analysis).
    rig.detector.GetNoteStates()[10] = false;
    rig.detector.GetNoteStates()[20] = true;
    rig.detector.setLevel(10, 9.0f);
    out->Open();
    EXPECT_EQ(log, Log{"on 10"});
    unsigned char states[128];
    float levels[128];
    ASSERT_EQ(rig.recorder.Snapshot(states, levels, 128), 84);
    EXPECT_EQ(states[10], 1);
    EXPECT_EQ(states[20], 0);
    EXPECT_FLOAT_EQ(levels[10], 0.5f);
    EXPECT_EQ(rig.recorder.Snapshot(states, levels, 12), 12) << "no more than asked for";

    rig.recorder.OnWaveStopped();
    rig.recorder.Snapshot(states, levels, 128);
    EXPECT_EQ(states[10], 0) << "nothing sounds once capture stopped";
    EXPECT_EQ(levels[10], 0.0f);

    rig.detector.frame({30});
    log.clear();
    rig.recorder.Detach();
    EXPECT_EQ(log, Log{"off 30"}) << "the outputs are stopped";
    EXPECT_EQ(rig.recorder.GetNoteCount(), 0);
    EXPECT_EQ(rig.recorder.GetDetector(), nullptr);
    EXPECT_EQ(rig.recorder.GetNoteLatency(30), 0);
    EXPECT_EQ(rig.recorder.Snapshot(states, levels, 128), 0);
    const long long position = rig.recorder.GetPosition();
    rig.recorder.OnFrameProcessed();
    EXPECT_EQ(rig.recorder.GetPosition(), position + 220) << "frames only move the clock";
    EXPECT_EQ(log, Log{"off 30"});
}

TEST(NoteRecorder, AutoStartFiresOnceBeforeAnyProcessOfThatFrame)
{
    Rig rig;
    Log log;
    auto* plain = new LogOut(log, nullptr, "A:");
    auto* armed = new LogOut(log, nullptr, "B:");
    plain->logProcess = true;
    armed->logProcess = true;
    rig.recorder.addListener(plain);
    rig.recorder.addAutoStartListener(armed);
    plain->Open();
    rig.recorder.SetAutoStartEnable(true);

    rig.detector.frame({});
    EXPECT_EQ(log, (Log{"A:process", "B:process"}));
    log.clear();
    rig.detector.frame({12});
    // The armed output opens on the sounding key, then sees the frame like
    // every output (the recording's own key states absorb the second on).
    EXPECT_EQ(log, (Log{"B:autostart", "B:on 12", "A:process", "A:on 12", "B:process", "B:on 12"}));
    log.clear();
    rig.detector.frame({});
    rig.detector.frame({12});
    EXPECT_EQ(std::count(log.begin(), log.end(), "B:autostart"), 0);
    rig.recorder.SetAutoStartEnable(true);  // armed again
    log.clear();
    rig.detector.frame({12});
    EXPECT_EQ(std::count(log.begin(), log.end(), "B:autostart"), 1);
}

TEST(NoteRecorder, TransposeEndsOldNotesAndOutOfRangeKeysAreSilent)
{
    pal::midi::clearRecordedMessages();
    Rig rig;
    auto* midi = new TRTMidiOut(1);  // "Virtual MIDI Out 1"
    rig.recorder.addListener(midi);
    midi->Open();
    rig.detector.frame({45});  // A4 = MIDI 69
    rig.recorder.SetTranspose(2);
    rig.detector.frame({45});
    rig.recorder.SetTranspose(2);  // unchanged: nothing
    EXPECT_EQ(sentTo(0), (std::vector<std::vector<std::uint8_t>>{{0x90, 69, 100}, {0x80, 69, 0}, {0x90, 71, 100}}));

    pal::midi::clearRecordedMessages();
    rig.recorder.SetTransposeMidiChannelVolume(60, 3, 0x1FF);  // key 45 -> 129: silent; volume low 7 bits
    EXPECT_EQ(sentTo(0), (std::vector<std::vector<std::uint8_t>>{{0x80, 71, 0}}));
    pal::midi::clearRecordedMessages();
    rig.detector.frame({45, 0, 77});  // key 0 -> 84, key 77 -> 161
    rig.detector.frame({});
    EXPECT_EQ(sentTo(0), (std::vector<std::vector<std::uint8_t>>{{0x93, 84, 0x7F}, {0x83, 84, 0}}));
    EXPECT_EQ(rig.recorder.GetNoteOnMessage(45), 0u);
    EXPECT_EQ(rig.recorder.GetNoteOffMessage(77), 0u);

    rig.recorder.SetTransposeMidiChannelVolume(-60, 0, 100);  // key 0 -> -36 (as unsigned: beyond 127)
    EXPECT_EQ(rig.recorder.GetNoteOnMessage(0), 0u);
    EXPECT_EQ(rig.recorder.GetNoteOnMessage(83), 0x642F90u);  // MIDI 47
}

// The window output: note-on code with bit 31, time never below 0.
TEST(NoteRecorder, WindowOutReportsCodesAndTimesWithoutGoingNegative)
{
    Rig rig;
    std::vector<std::pair<unsigned, int>> calls;
    auto* window = new TRTWindowOut([&](unsigned code, int ms) { calls.emplace_back(code, ms); });
    rig.recorder.addListener(window);
    rig.recorder.SetWaveStartTime(WinMac_ns::getTime());
    rig.detector.latencyMs = 100000.0f;  // far more than the time elapsed
    window->Open();
    rig.detector.frame({45});
    rig.detector.frame({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(0x80000000u | (69u << 24), 0));
    EXPECT_EQ(calls[1], std::make_pair(69u << 24, 0));

    // Without latency the time is the time since the capture started.
    calls.clear();
    rig.detector.latencyMs = 0.0f;
    rig.recorder.SetWaveStartTime(WinMac_ns::getTime() - 5000);
    rig.detector.frame({46});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0].second, 5000);
    EXPECT_LT(calls[0].second, 60000);
}

TEST(NoteRecorder, AutoStartNotifierFiresOncePerOpening)
{
    Rig rig;
    int fired = 0;
    auto* notifier = new TRTAutoStart([&] { ++fired; });
    rig.recorder.addAutoStartListener(notifier);
    rig.recorder.SetAutoStartEnable(true);
    rig.detector.frame({1});
    EXPECT_EQ(fired, 1);
    notifier->Open();
    EXPECT_EQ(fired, 1) << "already open";
    notifier->Close();
    notifier->Open();
    EXPECT_EQ(fired, 2);
    notifier->sendMes();
    EXPECT_EQ(fired, 3);
}

// Program changes reach every output; SetMidiInstrument and SetSendInstChng
// wait for the recorder's lock like the other setters, since the processing
// thread appends to the same outputs under it.
TEST(NoteRecorder, ProgramChangesGoToEveryOutputUnderTheLock)
{
    Rig rig;
    Log log;
    rig.recorder.SetSendInstChng(true);
    rig.recorder.addListener(new LogOut(log, nullptr, "A:"));
    rig.recorder.SetMidiChannel(2);
    rig.recorder.SetMidiInstrument(0x85);
    rig.recorder.SetMidiInstrument(0x85);  // unchanged
    EXPECT_EQ(rig.recorder.GetMidiInstrumentMessage(), 0x05C2u);
    EXPECT_EQ(log, (Log{"A:msg c0", "A:msg 5c2"}));

    for (int which = 0; which < 2; ++which) {
        std::promise<void> locked, release;
        std::thread holder([&] {
            std::lock_guard<std::recursive_mutex> lock(rig.recorder.GetLock());
            locked.set_value();
            release.get_future().wait();
        });
        locked.get_future().wait();
        auto setter = std::async(std::launch::async, [&] {
            if (which == 0)
                rig.recorder.SetMidiInstrument(7 + which);
            else
                rig.recorder.SetSendInstChng(true);
        });
        EXPECT_EQ(setter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
            << (which == 0 ? "SetMidiInstrument" : "SetSendInstChng") << " ran without the lock";
        release.set_value();
        holder.join();
        setter.get();
    }
    EXPECT_EQ(log.back(), "A:msg 7c2");
}

// Every output is released once, whether the lists were emptied first or not.
TEST(NoteRecorder, OutputsAreReleasedExactlyOnce)
{
    Log log;
    int releasesA = 0, releasesB = 0, releasesC = 0;
    {
        TNoteRecorder recorder;
        recorder.addListener(new LogOut(log, &releasesA));
        recorder.addAutoStartListener(new LogOut(log, &releasesB));
        recorder.destroyListeners();
        EXPECT_EQ(recorder.GetListenerCount(), 0u);
        recorder.destroyListeners();
    }
    EXPECT_EQ(releasesA, 1);
    EXPECT_EQ(releasesB, 1);
    {
        TNoteRecorder recorder;
        auto* removed = new LogOut(log, &releasesC);
        recorder.addAutoStartListener(removed);
        recorder.removeListener(removed);
        EXPECT_EQ(removed->GetRecorder(), nullptr);
        removed->release();  // the caller's again
    }
    EXPECT_EQ(releasesC, 1);
}

TEST(NoteRecorder, LatencyInSamplesAndMidiOutFailure)
{
    Rig rig;
    rig.detector.latencyMs = 45.5f;
    EXPECT_EQ(rig.recorder.GetNoteLatency(3), 1003);  // 22050 x 0.0455 = 1003.275
    TNoteRecorder bare;
    EXPECT_EQ(bare.GetNoteLatency(3), 0);
    // No such device: the MIDI layer's text.
    const std::string text = errorOf<std::runtime_error>([] { TRTMidiOut out(99); });
    EXPECT_NE(text, "<no error>");
    EXPECT_FALSE(text.empty());
}

// Audio lost before the detector (the capture fell behind) moves the clock
// on by as much, so that the notes after a gap keep their time; the engine's
// feed tells the recorder in samples (two bytes each).
TEST(NoteRecorder, LostAudioMovesTheClockOn)
{
    Rig rig;
    TCaptureFeed feed;
    feed.recorder = &rig.recorder;
    rig.detector.frame({});
    EXPECT_EQ(rig.recorder.GetPosition(), 220);
    feed.OnDataLost(2000);
    EXPECT_EQ(rig.recorder.GetPosition(), 220 + 1000);
    rig.detector.frame({10});
    EXPECT_EQ(rig.recorder.GetPosition(), 220 + 1000 + 220);
    rig.recorder.SetRunning(false);
    feed.OnDataLost(2000);
    EXPECT_EQ(rig.recorder.GetPosition(), 220 + 1000 + 220) << "stopped: no clock to move";
}
