// SPDX-License-Identifier: GPL-3.0-or-later
// The shared MIDI playback service and the note preview on the virtual MIDI
// backend and the main loop.
#include "devices/midiout.h"
#include "devices/notepreview.h"
#include "devices/ruvomidiout.h"

#include "model/notes.h"
#include "model/options.h"
#include "platform/clock.h"
#include "platform/midi.h"

#include "tests/devices/gui/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace ruvo::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Timed
{
    double ms;  // since the reference time
    Bytes bytes;
};

std::vector<Timed> notesSince(std::uint64_t t0, int dest)
{
    std::vector<Timed> out;
    for (const auto& m : pal::midi::recordedMessages())
        if (m.destination == dest && (m.bytes[0] & 0xE0) == 0x80)
            out.push_back({(double(m.hostNanos) - double(t0)) / 1e6, m.bytes});
    return out;
}

void twoNotes(TNotes& notes)
{
    notes.InsertNote(0, 2205, 36, 0, 0, 0, 1);            // MIDI 60 at 0 ms
    notes.InsertNote(22050, 24255, 38, 0, 0, 0, 1);       // MIDI 62 at 1000 ms
}

class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pal::midi::clearRecordedMessages();
        saved = Data::Options;
        MidiOut.GetPlayer().SelectDevice(1u);
    }
    void TearDown() override
    {
        MidiOut.Stop(a);
        MidiOut.Stop(b);
        Data::Options = saved;
    }

    Data::TOptions saved;
    PlayCallback a, b;
};

}  // namespace

TEST_F(ServiceTest, SecondOwnerTakesOverAndTheFirstIsIgnored)
{
    int aTaken = 0, bTaken = 0;
    a.takeOver = [&] { ++aTaken; };
    b.takeOver = [&] { ++bTaken; };
    TNotes notes;
    twoNotes(notes);
    MidiOut.Play(a, notes, false, 100, nullptr);
    EXPECT_EQ(MidiOut.GetOwner(), &a);
    MidiOut.Play(a, notes, false, 100, nullptr);
    EXPECT_EQ(aTaken, 0) << "no notice to oneself";
    MidiOut.Play(b, notes, false, 100, nullptr);
    EXPECT_EQ(aTaken, 1);
    EXPECT_EQ(MidiOut.GetOwner(), &b);
    // A's calls do nothing now.
    MidiOut.Stop(a);
    MidiOut.Pause(a);
    MidiOut.SetMlscPosition(a, 500);
    MidiOut.Resume(a, nullptr);
    EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Playing);
    EXPECT_EQ(MidiOut.GetOwner(), &b);
    MidiOut.Stop(b);
    EXPECT_EQ(MidiOut.GetOwner(), nullptr);
    EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Closed);
    EXPECT_EQ(bTaken, 0) << "Stop gives no notice";
}

TEST_F(ServiceTest, EmptyTakeOverFunctionIsNotCalled)
{
    TNotes notes;
    twoNotes(notes);
    MidiOut.Play(a, notes, false, 100, nullptr);  // a.takeOver is empty
    EXPECT_NO_THROW(MidiOut.Play(b, notes, false, 100, nullptr));
    EXPECT_EQ(MidiOut.GetOwner(), &b);
    EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Playing);
    EXPECT_NO_THROW(MidiOut.Release(a));
    EXPECT_EQ(MidiOut.GetOwner(), nullptr);
}

// The MIDI window's start: paused, a position, then Resume on the system
// clock plays from that position, the note exactly there included.
TEST_F(ServiceTest, PausedStartPositionAndResume)
{
    bool ended = false;
    a.endOfPlay = [&] { ended = true; };
    TNotes notes;
    twoNotes(notes);
    MidiOut.Play(a, notes, true, 100, nullptr);
    EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Paused);
    MidiOut.SetMlscPosition(a, 1000);
    const std::uint64_t t0 = pal::hostTimeNanos();
    MidiOut.Resume(a, nullptr);
    // The note at the position goes out with the resume itself, not after
    // the 1000 ms a start from 0 would take.
    EXPECT_EQ(notesSince(t0, 0).size(), 1u) << "the note at the position sounds at once";
    ASSERT_TRUE(runUntil([&] { return ended; }));
    const auto sent = notesSince(t0, 0);
    ASSERT_EQ(sent.size(), 2u);
    // It comes first, and ends no earlier than 100 ms after the resume (2 ms
    // for whole milliseconds).
    EXPECT_EQ(sent[0].bytes, (Bytes{0x90, 62, 127}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0x80, 62, 0}));
    EXPECT_GE(sent[1].ms, 100.0 - 2.0);
    EXPECT_EQ(MidiOut.GetOwner(), &a) << "the end of play keeps the owner";
}

TEST_F(ServiceTest, UnknownDeviceNameSwitchesToTheSynthesiserWhilePlaying)
{
    TNotes notes;
    twoNotes(notes);
    MidiOut.Play(a, notes, false, 100, nullptr);
    EXPECT_NO_THROW(MidiOut.SetDevice("No such output"));
    EXPECT_EQ(MidiOut.GetPlayer().GetDevice(), 0u);
    EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Playing);
    EXPECT_TRUE(MIDIUtil::isInternalSynthStarted);
    MidiOut.Stop(a);
    MidiOut.GetPlayer().SelectDevice(1u);
}

TEST_F(ServiceTest, FailedPlayLeavesNoOwner)
{
    auto body = [this] {
        NMidiOut::Shutdown();  // no link can open from now on
        TNotes notes;
        twoNotes(notes);
        bool threw = false;
        try {
            MidiOut.Play(a, notes, false, 100, nullptr);
        } catch (const std::runtime_error& e) {
            threw = std::string(e.what()).rfind("The MIDI output cannot be reached", 0) == 0;
        }
        std::_Exit(threw && MidiOut.GetOwner() == nullptr
                           && MidiOut.GetPlayer().GetState() == TNotesPlayer::Stopped
                       ? 0
                       : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

// --- Note preview --------------------------------------------------------------------

namespace {

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pal::midi::clearRecordedMessages();
        saved = Data::Options;
        Data::Options.midiOutputDevice = "Virtual MIDI Out 2";
    }
    void TearDown() override { Data::Options = saved; }

    Data::TOptions saved;
};

TSimpleNote note(long long samples, int midi, int channel = 1)
{
    return TSimpleNote(0, samples, static_cast<unsigned char>(midi - 24), 0, 3, 0,
                       static_cast<unsigned char>(channel));
}

}  // namespace

TEST_F(PreviewTest, NoteSoundsForItsDurationAndTheOutputClosesLater)
{
    // Times in ms after t0. How late the main loop runs the timers is up to
    // the machine's load: the checks are that nothing comes early (2 ms for
    // whole milliseconds) and that the note-on goes out at once.
    TNoteMIDIStream stream;
    const std::uint64_t t0 = pal::hostTimeNanos();
    stream << note(22050, 69);
    const double playedAt = (double(pal::hostTimeNanos()) - double(t0)) / 1e6;
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.pendingCount(), 2u);
    ASSERT_TRUE(runUntil([&] { return !stream.isOpen(); }));
    const double closedAt = (double(pal::hostTimeNanos()) - double(t0)) / 1e6;
    const auto sent = notesSince(t0, 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x90, 69, 127}));
    EXPECT_LE(sent[0].ms, playedAt) << "the note-on goes out while the note is handed over";
    EXPECT_EQ(sent[1].bytes, (Bytes{0x80, 69, 0}));
    EXPECT_GE(sent[1].ms, 1000.0 - 2.0) << "the note sounds for its whole second";
    EXPECT_GE(closedAt, 1300.0 + 100.0 - 2.0) << "closed 300 ms after the end (plus the device's 100 ms)";
    EXPECT_EQ(MIDIOutDevices.devices.count(2), 0u);
    // The program change goes with every note.
    const auto all = pal::midi::recordedMessages();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].bytes, (Bytes{0xC0, 3}));
}

TEST_F(PreviewTest, OverlappingPreviewsKeepTheOutputOpenUntilTheLastEnds)
{
    TNoteMIDIStream stream;
    const std::uint64_t t0 = pal::hostTimeNanos();
    stream << note(4410, 60);  // 200 ms
    // Later, while the first still sounds: the main loop, which ends it,
    // does not run meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double secondAt = (double(pal::hostTimeNanos()) - double(t0)) / 1e6;
    stream << note(4410, 60);  // the same note again, ends 200 ms later
    stream << note(0, 64);     // duration 0
    stream << note(4410, 65, 0);   // channel 0: timers only
    stream << note(4410, 66, 17);  // channel 17: timers only
    EXPECT_EQ(stream.pendingCount(), 10u);
    ASSERT_TRUE(runUntil([&] { return !stream.isOpen(); }));
    // The first note's close (at 500 ms) left the output open: it closed
    // only after the later notes' close, 500 ms after they came (2 ms for
    // whole milliseconds).
    const double closedAt = (double(pal::hostTimeNanos()) - double(t0)) / 1e6;
    EXPECT_GE(closedAt, secondAt + 500.0 - 2.0);
    EXPECT_GT(closedAt, 590.0);
    std::vector<Bytes> bytes;
    for (const auto& t : notesSince(t0, 1))
        bytes.push_back(t.bytes);
    const std::vector<Bytes> expected = {{0x90, 60, 127}, {0x90, 60, 127}, {0x90, 64, 127},
                                         {0x80, 64, 0},   {0x80, 60, 0},   {0x80, 60, 0}};
    EXPECT_EQ(bytes, expected) << "each preview gets its own note-off";
}

TEST_F(PreviewTest, ClosingEndsPendingNotesAndFailedOpenThrows)
{
    {
        TNoteMIDIStream stream;
        stream << note(220500, 72);
        stream.MidiOutClose();
        EXPECT_FALSE(stream.isOpen());
        EXPECT_EQ(stream.pendingCount(), 0u);
    }
    std::vector<Bytes> bytes;
    for (const auto& t : notesSince(0, 1))
        bytes.push_back(t.bytes);
    EXPECT_EQ(bytes, (std::vector<Bytes>{{0x90, 72, 127}, {0x80, 72, 0}}));
    runFor(50);  // the killed timers never call back into the gone stream

    auto body = [] {
        NMidiOut::Shutdown();
        TNoteMIDIStream stream;
        try {
            stream << note(100, 60);
        } catch (const std::runtime_error& e) {
            std::_Exit(std::string(e.what()).rfind("The MIDI output cannot be reached", 0) == 0 ? 0 : 2);
        }
        std::_Exit(1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
