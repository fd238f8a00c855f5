// SPDX-License-Identifier: GPL-3.0-or-later
// The live recognition engine. End to end: a melody WAV played by "Virtual
// Input" (twice real time at most, never ahead of the engine) through capture, each detector, the recorder and
// the outputs; the virtual MIDI backend's log and the recorded take are
// checked against the melody. Then detector switching, device selection and
// the failure paths.
#include "realtime/realtimeruvo.h"

#include "devices/devicecatalogue.h"
#include "devices/midiout.h"
#include "model/algdat.h"
#include "model/notes.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"
#include "tests/devices/consumer_paced.h"
#include "tests/realtime/gated_consumer.h"
#include "tests/realtime/live_setup.h"
#include "tests/realtime/realtime_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

using namespace ruvo::test;
using Algorithm = TRealTimeRuvo::TRealTimeRuvoAlgorithm;

namespace {

// Records the recorder's position at every note-on (processing thread).
class OnsetOut : public TmtNoteOut
{
public:
    struct Onset
    {
        int key;
        long long position;
    };
    void NoteOn(int key) override { onsets.push_back({key, m_Recorder->GetPosition()}); }
    void NoteOff(int) override {}
    std::vector<Onset> onsets;  // read after capture stopped
};

bool waitFor(const std::function<bool()>& done, double seconds = 30.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pal::midi::clearRecordedMessages();
        NMidiOut::setBlockProgramChange(false);
        audio::devices::initialize();
    }
    // Plays the file until the recorder's clock has passed `seconds`.
    static void playUntil(TRealTimeRuvo& engine, double seconds)
    {
        const long long target = static_cast<long long>(seconds * engine.GetCaptureRate());
        ASSERT_TRUE(waitFor([&] { return engine.recorder.GetPosition() >= target; }));
    }
    ScopedEnv rates_{"RUVO_VIRTUAL_RATES", "44100,48000"};
    // Twice real time at most; tests that count on every block hold the
    // input to the engine's pace (ConsumerPacedInput), so that a slow machine
    // or a sanitizer build slows the input instead of dropping blocks.
    ScopedEnv speed_{"RUVO_VIRTUAL_SPEED", "2"};
};

struct DetectorCase
{
    const char* name;
    Algorithm algorithm;
    unsigned long captureRate;
};

class EngineEndToEnd : public EngineFixture, public ::testing::WithParamInterface<DetectorCase>
{
};

}  // namespace

// The melody's note-ons and note-offs reach the MIDI device in order; the
// take becomes notes at 22050-based times with the melody's keys.
TEST_P(EngineEndToEnd, MelodyReachesMidiAndTheRecording)
{
    const DetectorCase c = GetParam();
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());

    TRealTimeRuvo engine(22050, 45, 84);
    ConsumerPacedInput paced(engine.GetCapture());
    ASSERT_TRUE(engine.SelectWaveDevice("Virtual Input")) << engine.GetLastError();
    ASSERT_TRUE(engine.SelectMidiDevice("Virtual MIDI Out 1"));
    ASSERT_TRUE(engine.SelectAlgorithm(c.algorithm));
    configureLiveDetector(engine);
    EXPECT_EQ(engine.GetCaptureRate(), c.captureRate);
    ASSERT_TRUE(engine.OpenMidiOut()) << engine.GetLastError();
    auto* onsets = new OnsetOut();
    engine.recorder.addListener(onsets);
    onsets->Open();
    engine.SetMinimalNoteDurationMlsc(40);
    engine.SetMinimalPauseDurationMlsc(c.algorithm == TRealTimeRuvo::algCorrelators ? 0 : 40);

    ASSERT_TRUE(engine.WaveStart()) << engine.GetLastError();
    engine.BeginRecording(false);
    EXPECT_TRUE(engine.IsRecording());
    playUntil(engine, 3.5);
    engine.EndRecording();
    engine.WaveStop();
    // A lost block would show below as a missing or shortened note.
    ASSERT_EQ(engine.GetCapture().GetDroppedBlocks(), 0u) << "a block was dropped: nothing below can be checked";

    // MIDI: on/off per melody note, in order.
    std::vector<MidiEvent> expected;
    for (const MelodyNote& n : melody) {
        expected.push_back({true, n.key + 24, 0});
        expected.push_back({false, n.key + 24, 0});
    }
    EXPECT_EQ(midiNotes(0), expected);

    // Note-on times, measured from the first detected onset (where the clock
    // starts against the audio is the device's business): the melody's
    // distances, each shifted by the difference of the keys' latencies.
    ASSERT_EQ(onsets->onsets.size(), melody.size());
    const auto latencyMs = [&](int key) { return engine.noteDetector->GetLatencyMlscForNote(key); };
    double worst = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < melody.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(onsets->onsets[i].key, melody[i].key);
        const double ms = (onsets->onsets[i].position - onsets->onsets[0].position) * 1000.0 / c.captureRate;
        const double expected =
            (melody[i].start - melody[0].start) * 1000.0 + latencyMs(melody[i].key) - latencyMs(melody[0].key);
        EXPECT_NEAR(ms, expected, 30.0);
        worst = std::max(worst, std::abs(ms - expected));
        sum += std::abs(ms - expected);
    }
    RecordProperty("mean_onset_error_ms", std::to_string(sum / melody.size()));
    std::printf("[ onsets   ] %s: note-on against the melody, from the first onset: %.1f ms mean, %.1f ms worst\n",
                c.name, sum / melody.size(), worst);

    // The take: one note per melody note at 22050-based times, the onsets
    // corrected by the detector's latency: the melody's distances from the
    // first note and its lengths.
    TNotes notes;
    engine.export2TNotes(notes, 9);
    TNoteArray all;
    notes.getAllNotes(all);
    std::sort(all.begin(), all.end(), [](const TNote* a, const TNote* b) { return a->GetTime() < b->GetTime(); });
    ASSERT_EQ(all.size(), melody.size());
    for (std::size_t i = 0; i < melody.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->key, melody[i].key);
        const double begin = (all[i]->GetBeginTime() - all[0]->GetBeginTime()) / 22050.0;
        const double length = (all[i]->GetEndTime() - all[i]->GetBeginTime()) / 22050.0;
        EXPECT_NEAR(begin, melody[i].start - melody[0].start, 0.035);
        EXPECT_NEAR(length, melody[i].end - melody[i].start, 0.08);
        EXPECT_EQ(all[i]->channel, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Detectors, EngineEndToEnd,
                         ::testing::Values(DetectorCase{"Sensors", TRealTimeRuvo::algAdvancedSensors, 22050},
                                           DetectorCase{"Correlators", TRealTimeRuvo::algCorrelators, 44100}),
                         [](const ::testing::TestParamInfo<DetectorCase>& info) { return std::string(info.param.name); });

// Auto-start: the take opens on the first sounding key, so its first note
// starts at 0; the notifier fires for every armed take, once the take is open
// (the window, told on its own thread, would otherwise find no take and keep
// showing none).
TEST_F(EngineFixture, AutoStartOpensTheTakeOnTheFirstNote)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    TRealTimeRuvo engine(22050, 45, 84);
    ConsumerPacedInput paced(engine.GetCapture());
    std::atomic<int> fired{0}, firedOpen{0};
    engine.SetAutoStartRecordingHandler([&] {
        ++fired;
        if (engine.IsRecording())
            ++firedOpen;
    });
    ASSERT_TRUE(engine.SelectWaveDevice("Virtual Input"));
    engine.SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors);
    configureLiveDetector(engine);
    engine.SetMinimalNoteDurationMlsc(40);
    engine.SetMinimalPauseDurationMlsc(40);
    engine.BeginRecording(true);
    EXPECT_FALSE(engine.IsRecording());
    EXPECT_TRUE(engine.IsAutoStartRecording());
    ASSERT_TRUE(engine.WaveStart());
    ASSERT_TRUE(waitFor([&] { return engine.IsRecording(); }));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(firedOpen.load(), 1) << "the notifier fired before the take was open";
    playUntil(engine, 3.5);
    engine.EndRecording();
    EXPECT_FALSE(engine.IsAutoStartRecording());
    ASSERT_EQ(engine.GetCapture().GetDroppedBlocks(), 0u) << "a block was dropped: nothing below can be checked";

    TNotes notes;
    engine.export2TNotesTrack(notes);
    TNoteArray all;
    notes.getAllNotes(all);
    std::sort(all.begin(), all.end(), [](const TNote* a, const TNote* b) { return a->GetTime() < b->GetTime(); });
    ASSERT_EQ(all.size(), melody.size());
    EXPECT_EQ(all[0]->GetBeginTime(), 0);
    for (std::size_t i = 0; i < melody.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->key, melody[i].key);
        EXPECT_EQ(all[i]->getTrack(), 1);
        // From the first note: the take began at its onset.
        EXPECT_NEAR((all[i]->GetBeginTime() - all[0]->GetBeginTime()) / 22050.0, melody[i].start - melody[0].start,
                    0.025);
        EXPECT_NEAR((all[i]->GetEndTime() - all[i]->GetBeginTime()) / 22050.0, melody[i].end - melody[i].start, 0.08);
    }

    // A second armed take fires the notifier again (the melody has ended:
    // feed the detector a tone by hand).
    engine.WaveStop();
    engine.ClearRecordedArray();
    engine.BeginRecording(true);
    engine.ExternalWaveStart();
    auto tone = synthesise({{45, 7000, 0.05, 0.5, {1.0, 0.5}}}, 22050, 0.6, 4.0);
    engine.noteDetector->OnDataReceived(tone.data(), tone.size() * 2);
    EXPECT_EQ(fired.load(), 2);
    EXPECT_EQ(firedOpen.load(), 2);
    EXPECT_TRUE(engine.IsRecording());
    engine.EndRecording();
    engine.ExternalWaveStop();
    TNotes again;
    engine.export2TNotesTrack(again);
    ASSERT_EQ(again.getNoteCount(), 1u);
    EXPECT_EQ((*again.getNoteSet().begin())->key, 45);
}

// Switching detectors while capturing keeps the capture, the MIDI output, a
// recording in progress (flushed and reopened) and armed auto-start; the
// window output stays closed.
TEST_F(EngineFixture, SwitchingDetectorsKeepsTheOutputs)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    TRealTimeRuvo engine(22050, 45, 84);
    ASSERT_TRUE(engine.SelectWaveDevice("Virtual Input"));
    ASSERT_TRUE(engine.SelectMidiDevice(1u));
    EXPECT_TRUE(engine.SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors));
    configureLiveDetector(engine);
    ASSERT_TRUE(engine.OpenMidiOut());
    engine.OpenWindowOut([](unsigned, int) {});
    // Held to the engine's pace, before the switch and after it.
    ConsumerPacedInput paced(engine.GetCapture());
    ASSERT_TRUE(engine.WaveStart());
    engine.BeginRecording(true);

    EXPECT_TRUE(engine.SelectAlgorithm(TRealTimeRuvo::algCorrelators));
    configureLiveDetector(engine);
    EXPECT_EQ(engine.GetCaptureRate(), 44100u);
    EXPECT_TRUE(engine.IsWaveStarted());
    EXPECT_TRUE(engine.MidiOutIsOpen());
    EXPECT_FALSE(engine.WindowOutIsOpen());
    EXPECT_TRUE(engine.IsAutoStartRecording());
    EXPECT_TRUE(engine.SelectAlgorithm(TRealTimeRuvo::algCorrelators)) << "the current one: nothing changes";

    // The take starts with the first note; switch in the middle of it.
    ASSERT_TRUE(waitFor([&] { return engine.IsRecording(); }));
    playUntil(engine, 1.1);  // the correlator's clock started at 0 with it
    const std::size_t before = midiNotes(0).size();
    EXPECT_TRUE(engine.SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors));
    configureLiveDetector(engine);
    EXPECT_EQ(engine.GetCaptureRate(), 22050u);
    EXPECT_TRUE(engine.IsRecording());
    EXPECT_FALSE(engine.IsAutoStartRecording());
    EXPECT_TRUE(engine.MidiOutIsOpen());
    EXPECT_TRUE(engine.IsWaveStarted());
    playUntil(engine, 1.0);
    engine.CloseListeners();
    engine.WaveStop();
    EXPECT_FALSE(engine.IsRecording());
    EXPECT_FALSE(engine.MidiOutIsOpen());

    // Every note-on sent was ended, and notes kept coming after the switch.
    const auto events = midiNotes(0);
    EXPECT_GT(events.size(), before);
    std::map<int, int> sounding;
    for (const MidiEvent& e : events)
        sounding[e.note] += e.on ? 1 : -1;
    for (const auto& [note, count] : sounding)
        EXPECT_EQ(count, 0) << note;
    // The flushed first part and the reopened second part are both in the take.
    TNotes notes;
    engine.export2TNotes(notes, 1);
    EXPECT_GE(notes.getNoteCount(), 2u);
}

namespace {

// The melody through the sensors detector with the gate in the capture's
// path; the gate is opened before the engine goes, whatever the test did.
class GatedEngine
{
public:
    GatedEngine(double closeAtSeconds, std::uint32_t lag)
        : gate(engine, static_cast<long long>(closeAtSeconds * 22050)),
          paced_(engine.GetCapture(), lag, [this] { return recording_.load(); })
    {
    }
    ~GatedEngine()
    {
        gate.open();
        engine.WaveStop();
    }
    bool start()
    {
        if (!engine.SelectWaveDevice("Virtual Input") || !engine.SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors))
            return false;
        configureLiveDetector(engine);
        engine.SetMinimalNoteDurationMlsc(40);
        engine.SetMinimalPauseDurationMlsc(40);
        engine.GetCapture().Init(engine.GetCaptureRate(), 1, 16, &gate);
        if (!engine.WaveStart())
            return false;
        engine.BeginRecording(false);
        // The input starts with the take, so that the take's clock is the
        // input's (on a busy machine it would otherwise have run ahead).
        recording_ = engine.IsRecording();
        return recording_;
    }
    std::vector<TNote*> take(TNotes& notes)
    {
        engine.export2TNotesTrack(notes);
        TNoteArray all;
        notes.getAllNotes(all);
        std::sort(all.begin(), all.end(), [](const TNote* a, const TNote* b) { return a->GetTime() < b->GetTime(); });
        return {all.begin(), all.end()};
    }

    TRealTimeRuvo engine{22050, 45, 84};
    GatedConsumer gate;

private:
    std::atomic<bool> recording_{false};
    ConsumerPacedInput paced_;
};

}  // namespace

// R while the processing thread lags: the blocks captured before it (here
// the last note's first 220 ms, 12 blocks of 20 ms held back at the gate)
// still go into the take, and the take ends at the audio captured at R: its
// sounding last note ends there, not a block later.
TEST_F(EngineFixture, EndingATakeTakesInTheAudioCapturedBeforeIt)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    constexpr std::uint32_t kQueued = 12;
    GatedEngine g(2.68, kQueued);  // just before the last note (2.7 - 3.1 s)
    ASSERT_TRUE(g.start()) << g.engine.GetLastError();
    audio::Input& capture = g.engine.GetCapture();

    // The input stops once kQueued blocks wait for the consumer.
    g.gate.waitHeld();
    ASSERT_TRUE(waitFor([&] { return capture.GetQueuedBlocks() >= kQueued; }));
    const std::size_t before = g.gate.handedOn();
    const long long takePos = g.engine.GetRecordingPos();  // the clock stands while held
    ASSERT_EQ(capture.GetCapturedBlocks(), before + kQueued);

    std::atomic<bool> ended{false};
    std::thread opener([&] {
        waitFor([&] { return capture.IsWaitingForConsumer() || ended.load(); });
        g.gate.open();
    });
    g.engine.EndRecording();
    ended = true;
    opener.join();
    EXPECT_FALSE(g.engine.IsRecording());
    ASSERT_TRUE(waitFor([&] { return g.gate.handedOn() >= before + kQueued; }));
    ASSERT_EQ(capture.GetDroppedBlocks(), 0u) << "a block was dropped: nothing below can be checked";
    const long long endAtR = takePos + g.gate.clockAfter(before + kQueued) - g.gate.clockAfter(before);
    // At R the input had reached 2.92 s, into the last note.
    EXPECT_NEAR(endAtR / 22050.0, 2.68 + kQueued * 0.02, 0.03);

    TNotes notes;
    const auto all = g.take(notes);
    ASSERT_EQ(all.size(), melody.size()) << "the last note, captured before R, is in the take";
    for (std::size_t i = 0; i < melody.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->key, melody[i].key);
        EXPECT_NEAR((all[i]->GetBeginTime() - all[0]->GetBeginTime()) / 22050.0, melody[i].start - melody[0].start,
                    0.035);
        if (i + 1 < melody.size()) {
            EXPECT_NEAR((all[i]->GetEndTime() - all[i]->GetBeginTime()) / 22050.0, melody[i].end - melody[i].start,
                        0.08);
        }
    }
    EXPECT_EQ(all.back()->GetEndTime(), endAtR) << "the last note still sounded at R: the take ends there";
}

// A processing thread that does not move ends the take after the bound, where
// it has got to; what it takes in later stays out of the ended take.
TEST_F(EngineFixture, AStalledConsumerDoesNotHoldUpTheEndOfATake)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    GatedEngine g(2.6, 4);  // between the fourth note and the fifth
    ASSERT_TRUE(g.start()) << g.engine.GetLastError();
    g.gate.waitHeld();

    const auto begun = std::chrono::steady_clock::now();
    g.engine.EndRecording();
    const auto waited = std::chrono::steady_clock::now() - begun;
    EXPECT_FALSE(g.engine.IsRecording());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    EXPECT_GE(ms, TRealTimeRuvo::kEndRecordingWait.count()) << "the take ends only after the bound";
    EXPECT_LT(ms, 20000);

    g.gate.open();
    playUntil(g.engine, 3.5);
    g.engine.WaveStop();
    TNotes notes;
    const auto all = g.take(notes);
    ASSERT_EQ(all.size(), 4u) << "the notes before the stall, and not the fifth after it";
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->key, melody[i].key);
}

TEST_F(EngineFixture, DevicesDurationsAndFailures)
{
    TRealTimeRuvo engine(22050, 45, 84);
    // Before any recording: an empty array, position 0, nothing exported.
    EXPECT_TRUE(engine.GetRecordedArray().empty());
    EXPECT_EQ(engine.GetRecordingPos(), 0);
    TNotes notes;
    engine.export2TNotes(notes, 9);
    EXPECT_EQ(notes.getNoteCount(), 0u);

    // Durations in samples of the capture rate.
    engine.SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors);
    engine.SetMinimalNoteDurationMlsc(40);
    EXPECT_EQ(engine.recorder.GetMinimalNoteDuration(), 882);
    engine.SelectAlgorithm(TRealTimeRuvo::algCorrelators);
    engine.SetMinimalNoteDurationMlsc(40);
    engine.SetMinimalPauseDurationMlsc(3);
    EXPECT_EQ(engine.recorder.GetMinimalNoteDuration(), 1764);
    EXPECT_EQ(engine.recorder.GetMinimalPauseDuration(), 132);
    engine.SelectAlgorithm(static_cast<Algorithm>(7));
    EXPECT_EQ(engine.algorithm, TRealTimeRuvo::algNone);
    EXPECT_EQ(engine.noteDetector, nullptr);
    // No detector: the recorder has no keys and nothing of the old detector.
    EXPECT_EQ(engine.recorder.GetNoteCount(), 0);
    EXPECT_EQ(engine.recorder.GetDetector(), nullptr);
    engine.ExternalWaveStart();
    ASSERT_TRUE(engine.OpenMidiOut());
    engine.recorder.OnFrameProcessed();
    engine.CloseMidiOut();
    engine.ExternalWaveStop();

    // MIDI devices: the current one is kept as it is, one past the end is refused.
    ASSERT_TRUE(engine.OpenMidiOut());
    pal::midi::clearRecordedMessages();
    EXPECT_TRUE(engine.SelectMidiDevice(0u));
    EXPECT_FALSE(engine.SelectMidiDevice(NMidiOut::GetDeviceCount()));
    EXPECT_TRUE(engine.GetLastError().empty());
    EXPECT_TRUE(engine.SelectMidiDevice("Virtual MIDI Out 2"));
    EXPECT_EQ(engine.GetMidiDevice(), 2u);
    EXPECT_TRUE(engine.MidiOutIsOpen()) << "reopened on the new device";
    engine.recorder.SetMidiInstrument(5);
    EXPECT_EQ(pal::midi::recordedMessages().back().destination, 1);
    EXPECT_TRUE(engine.SelectMidiDevice("no such device")) << "unknown names mean the synthesiser";
    EXPECT_EQ(engine.GetMidiDevice(), 0u);

    // A capture that cannot start: false with the capture's text. A device
    // selected afterwards without failing leaves no stale text behind.
    {
        ScopedEnv noRates("RUVO_VIRTUAL_RATES", "");
        audio::devices::initialize();
        EXPECT_FALSE(engine.WaveStart());
        EXPECT_EQ(engine.GetLastError(),
                  "The audio input cannot be opened: another program may be using it, or it is no longer there. "
                  "Close that program, or choose another audio input under Options, General Options, Devices.");
        EXPECT_FALSE(engine.IsWaveStarted());
    }
    audio::devices::initialize();
    EXPECT_TRUE(engine.SelectWaveDevice("Virtual Input"));
    EXPECT_EQ(engine.GetLastError(), "");
    EXPECT_TRUE(engine.WaveStart());
    EXPECT_TRUE(engine.recorder.IsRunning());
    {
        ScopedEnv noRates("RUVO_VIRTUAL_RATES", "");
        engine.SelectWaveDevice("Virtual Input");  // the same device: nothing restarts
        EXPECT_TRUE(engine.IsWaveStarted());
    }
    engine.WaveStop();
    EXPECT_FALSE(engine.recorder.IsRunning());
}
