// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time window driven through its widgets (offscreen Qt, QTest keys
// and clicks) over the real engine on "Virtual Input" and the virtual MIDI
// backend; the module's settings record.
#include "realtime/formrealtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QLayout>

#include "devices/devicecatalogue.h"
#include "devices/midiout.h"
#include "foundation/settings.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/notes.h"
#include "model/options.h"
#include "realtime/realtimeshell.h"
#include "recognition/advsensorsdetector.h"
#include "tests/devices/consumer_paced.h"
#include "tests/realtime/gated_consumer.h"
#include "tests/realtime/realtime_support.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <limits>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstring>

using namespace ruvo::test;
using TData = TRealTimeModule::TData;

namespace {

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pal::midi::clearRecordedMessages();
        NMidiOut::setBlockProgramChange(false);
        audio::devices::initialize();
        Data::Options.audioInputDevice = "Virtual Input";
        Data::Options.midiOutputDevice = "Virtual MIDI Out 1";
        RealTimeModule.data = TData();
        form = new TFormRealTime(nullptr);
        ASSERT_EQ(FormRealTime, form);
        // The input never runs ahead of the engine: a slow or busy machine
        // slows it down instead of dropping blocks.
        paced = std::make_unique<ConsumerPacedInput>(form->engine().GetCapture());
    }
    void TearDown() override
    {
        paced.reset();
        delete form;
        EXPECT_EQ(FormRealTime, nullptr);
        rtshell::showOptionsDevices = nullptr;
        rtshell::showSettingsMidi = nullptr;
        rtshell::showEqualizer = nullptr;
        rtshell::addEqualizerListener = nullptr;
        rtshell::readEqualizerGains = nullptr;
    }
    // Opens the window through the module, as the shell does.
    void open()
    {
        RealTimeModule.startRealtime([this](int code) { codes.push_back(code); });
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Keys go where a user's keys go: to the widget that has the focus, or to
    // the window itself when none has (as in a reopened window).
    QWidget* focused() const
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w : form;
    }
    void key(Qt::Key k) { QTest::keyClick(focused(), k); }
    // A key press the keyboard repeats while the key is held.
    void repeatedKey(Qt::Key k, const QString& text) const
    {
        QWidget* w = focused();
        if (qt_sendShortcutOverrideEvent(w, 0, k, Qt::NoModifier, text, true))
            return;
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text, true);
        QApplication::sendEvent(w, &press);
    }
    // Nothing was dropped on the way from the device to the detector: a lost
    // block would show as a missing or shortened note.
    void expectNoDroppedBlock()
    {
        ASSERT_EQ(form->engine().GetCapture().GetDroppedBlocks(), 0u) << "a block was dropped: the notes cannot be checked";
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    void trigger(QAction* a)
    {
        QWidget* button = form->mainToolBar->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits until the recorder's clock has passed `seconds` of audio.
    bool playUntil(double seconds)
    {
        TRealTimeRuvo& e = form->engine();
        const long long target = static_cast<long long>(seconds * e.GetCaptureRate());
        return QTest::qWaitFor([&] { return e.recorder.GetPosition() >= target; }, 30000);
    }

    ScopedEnv rates_{"RUVO_VIRTUAL_RATES", "44100,48000"};
    ScopedEnv speed_{"RUVO_VIRTUAL_SPEED", "2"};
    ScriptedUi ui;
    TFormRealTime* form = nullptr;
    std::unique_ptr<ConsumerPacedInput> paced;
    std::vector<int> codes;
};

}  // namespace

// Stored records to controls and back: the row by its text (anything else is
// the first row), the gate sliders by their formulas.
TEST_F(FormTest, ControlsFollowTheRecordAndWriteItBack)
{
    struct Case
    {
        TData data;
        int row, noise, polyphony, harmonics;
        TRealTimeRuvo::TRealTimeRuvoAlgorithm algorithm;
    } cases[] = {
        {TData(), 0, 20, 75, 20, TRealTimeRuvo::algAdvancedSensors},
        {{"Monophonic - Correlators", -50.0f, 1.0f, 0.0f, false, true}, 1, 0, 0, 0, TRealTimeRuvo::algCorrelators},
        {{"Monophonic - Sensors", 0.0f, 0.0f, 1.0f, true, false}, 2, 100, 100, 100,
         TRealTimeRuvo::algAdvancedSensors},
        {{"Polyphonic - Sensors", -12.3f, 0.333f, 0.666f, true, true}, 0, 75, 67, 67, TRealTimeRuvo::algAdvancedSensors},
        {{"monophonic - sensors", -80.0f, 7.0f, -3.0f, true, true}, 0, 0, 0, 0, TRealTimeRuvo::algAdvancedSensors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.algorithm);
        form->applyDataToControls(c.data);
        EXPECT_EQ(form->AlgorithmListBox->currentRow(), c.row);
        EXPECT_EQ(form->NoiseGateSlider->value(), c.noise);
        EXPECT_EQ(form->PolyphonySlider->value(), c.polyphony);
        EXPECT_EQ(form->HarmFilterSlider->value(), c.harmonics);
        EXPECT_EQ(form->CheckBoxWaveIn->isChecked(), c.data.waveIn);
        EXPECT_EQ(form->CheckBoxMidiOut->isChecked(), c.data.midiOut);
        EXPECT_EQ(form->engine().algorithm, c.algorithm);
        form->updateState();
        const TData back = RealTimeModule.data;
        EXPECT_EQ(back.algorithm, form->AlgorithmListBox->item(c.row)->text().toStdString());
        EXPECT_FLOAT_EQ(back.noiseGate, c.noise * 0.5f - 50.0f);
        EXPECT_FLOAT_EQ(back.polyphonyGate, 1.0f - c.polyphony / 100.0f);
        EXPECT_FLOAT_EQ(back.harmonicsGate, c.harmonics / 100.0f);
        form->applyDataToControls(back);  // a round trip keeps the controls
        EXPECT_EQ(form->NoiseGateSlider->value(), c.noise);
        EXPECT_EQ(form->PolyphonySlider->value(), c.polyphony);
        EXPECT_EQ(form->HarmFilterSlider->value(), c.harmonics);
    }
}

// The rows configure the detector; the two sensors rows share one detector.
TEST_F(FormTest, RowsAndSlidersConfigureTheDetector)
{
    form->applyDataToControls(TData());
    auto* sensors = dynamic_cast<TAdvancedSensors*>(form->engine().noteDetector);
    ASSERT_NE(sensors, nullptr);
    EXPECT_FALSE(sensors->GetOption_Monophonic());
    EXPECT_FLOAT_EQ(sensors->GetAbsoluteGate(), -40.0f);
    EXPECT_FLOAT_EQ(sensors->GetRelativeGate(), 0.25f);
    EXPECT_EQ(form->AlgSettingsPages->currentWidget(), form->AdvSensorsPolyPage);

    form->NoiseGateSlider->setValue(0);
    EXPECT_FLOAT_EQ(sensors->GetAbsoluteGate(), -50.0f);
    form->NoiseGateSlider->setValue(100);
    EXPECT_FLOAT_EQ(sensors->GetAbsoluteGate(), 0.0f);
    form->PolyphonySlider->setValue(40);
    EXPECT_FLOAT_EQ(sensors->GetRelativeGate(), 0.6f);

    form->AlgorithmListBox->setCurrentRow(2);
    EXPECT_EQ(form->engine().noteDetector, sensors) << "same engine algorithm, same detector";
    EXPECT_TRUE(sensors->GetOption_Monophonic());
    EXPECT_FALSE(sensors->GetOption_Retrigger());
    EXPECT_FLOAT_EQ(sensors->GetRelativeGate(), 0.2f);
    EXPECT_EQ(form->AlgSettingsPages->currentWidget(), form->AdvSensorsMonoPage);

    form->AlgorithmListBox->setCurrentRow(1);
    EXPECT_EQ(form->engine().algorithm, TRealTimeRuvo::algCorrelators);
    EXPECT_EQ(form->AlgSettingsPages->currentWidget(), form->SensorsPage);

    // Equalizer changes reach the current detector through the module.
    form->AlgorithmListBox->setCurrentRow(0);
    auto* again = static_cast<TAdvancedSensors*>(form->engine().noteDetector);
    RealTimeModule.onEqualizerChanged(10, 250);
    EXPECT_FLOAT_EQ(again->GetEqualizerKoeficients()[10], 0.25f);
    form->engine().SelectAlgorithm(TRealTimeRuvo::algNone);
    RealTimeModule.onEqualizerChanged(10, 500);  // no detector: nothing happens
}

// R, the melody, R, Done: a notes document with the melody's keys, reported
// with 5; the MIDI output played the notes meanwhile.
TEST_F(FormTest, RecordTwiceWithRThenDoneHandsOverTheNotes)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    // The melody is played once the take has begun, as a player does: on a
    // busy machine the input would otherwise run on from the window's
    // opening, and a late R would begin the take after the first note. It
    // stops in its second note until the level meter has shown it: the
    // window reads the meter whenever its timer gets to run, which on a busy
    // machine may be after the melody has passed.
    std::atomic<bool> playing{false}, meterShown{false};
    const TNoteRecorder& recorder = form->engine().recorder;
    const long long inSecondNote = static_cast<long long>(1.0 * form->engine().GetCaptureRate());
    paced.reset();
    paced = std::make_unique<ConsumerPacedInput>(form->engine().GetCapture(), 4, [&] {
        return playing.load() && (meterShown.load() || recorder.GetPosition() < inSecondNote);
    });
    int registered = 0;
    rtshell::addEqualizerListener = [&](TEqualizerListener* l) {
        EXPECT_EQ(l, &RealTimeModule);
        ++registered;
    };
    open();
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(form->CheckBoxWaveIn->isChecked());
    EXPECT_TRUE(form->CheckBoxMidiOut->isChecked());
    EXPECT_TRUE(form->engine().WindowOutIsOpen());
    EXPECT_FALSE(form->doStop->isEnabled());

    key(Qt::Key_R);
    EXPECT_TRUE(form->engine().IsRecording());
    playing = true;
    EXPECT_FALSE(form->doRecord->isEnabled());
    EXPECT_TRUE(form->doStop->isEnabled());
    EXPECT_FALSE(form->AlgorithmListBox->isEnabled());
    EXPECT_FALSE(form->CheckBoxWaveIn->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LeftPBar->value() > 0; }, 30000)) << "the level meter moves";
    meterShown = true;
    ASSERT_TRUE(playUntil(3.4));
    expectNoDroppedBlock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LabelRecordingPos->text() != "0:00:00.00"; }, 30000))
        << "the recording's time is shown";
    key(Qt::Key_R);
    EXPECT_FALSE(form->engine().IsRecording());
    EXPECT_TRUE(form->AlgorithmListBox->isEnabled());
    click(form->DoneBtn);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(codes, std::vector<int>{5});
    ASSERT_TRUE(RealTimeModule.getNotes());
    TNoteArray all;
    RealTimeModule.getNotes()->getAllNotes(all);
    std::sort(all.begin(), all.end(), [](const TNote* a, const TNote* b) { return a->GetTime() < b->GetTime(); });
    ASSERT_EQ(all.size(), melody.size());
    for (std::size_t i = 0; i < melody.size(); ++i)
        EXPECT_EQ(all[i]->key, melody[i].key);
    EXPECT_EQ(midiNotes(0).size(), 2 * melody.size());
    EXPECT_FALSE(form->engine().IsWaveStarted()) << "closing stops the capture";
    EXPECT_FALSE(form->engine().MidiOutIsOpen());
    // The MIDI output and its device are let go (the built-in synthesiser
    // would stop) and made again at the next opening.
    EXPECT_FALSE(form->engine().HasMidiOut());
    EXPECT_EQ(MIDIOutDevices.devices.count(1), 0u);
    open();
    EXPECT_TRUE(form->engine().MidiOutIsOpen());
    EXPECT_EQ(MIDIOutDevices.devices.count(1), 1u);
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->engine().HasMidiOut());
}

// R on a machine too busy to keep up: the last note, played before R but not
// yet processed (the processing thread held back 12 blocks, 240 ms, behind),
// is in the notes Done hands over. The window's outputs, running on the
// processing thread meanwhile, need nothing of the window that waits.
TEST_F(FormTest, RTakesInTheNotesPlayedBeforeItThatWaitForProcessing)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    open();
    TRealTimeRuvo& engine = form->engine();
    ASSERT_EQ(engine.algorithm, TRealTimeRuvo::algAdvancedSensors);
    ASSERT_TRUE(engine.WindowOutIsOpen());
    ASSERT_TRUE(engine.MidiOutIsOpen());
    // Capture again from the melody's start, through the gate: R starts it
    // with the take.
    engine.WaveStop();
    constexpr std::uint32_t kQueued = 12;
    paced.reset();
    paced = std::make_unique<ConsumerPacedInput>(engine.GetCapture(), kQueued);
    GatedConsumer gate(engine, static_cast<long long>(2.68 * engine.GetCaptureRate()));  // before the last note
    engine.GetCapture().Init(engine.GetCaptureRate(), 1, 16, &gate);
    struct Stopper
    {
        GatedConsumer& gate;
        TRealTimeRuvo& engine;
        ~Stopper()
        {
            gate.open();
            engine.WaveStop();
        }
    } stopper{gate, engine};

    key(Qt::Key_R);
    ASSERT_TRUE(engine.IsRecording());
    gate.waitHeld();
    audio::Input& capture = engine.GetCapture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.GetQueuedBlocks() >= kQueued; }, 30000));
    std::atomic<bool> ended{false};
    std::thread opener([&] {
        while (!capture.IsWaitingForConsumer() && !ended.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.open();
    });
    key(Qt::Key_R);
    ended = true;
    opener.join();
    EXPECT_FALSE(engine.IsRecording());
    expectNoDroppedBlock();
    click(form->DoneBtn);
    EXPECT_EQ(codes, std::vector<int>{5});
    ASSERT_TRUE(RealTimeModule.getNotes());
    TNoteArray all;
    RealTimeModule.getNotes()->getAllNotes(all);
    std::sort(all.begin(), all.end(), [](const TNote* a, const TNote* b) { return a->GetTime() < b->GetTime(); });
    ASSERT_EQ(all.size(), melody.size()) << "the last note, played before R, is handed over";
    for (std::size_t i = 0; i < melody.size(); ++i)
        EXPECT_EQ(all[i]->key, melody[i].key);
    // It sounded from 2.7 s to R, 2.92 s (less the detection's latency).
    EXPECT_NEAR((all.back()->GetEndTime() - all.back()->GetBeginTime()) / 22050.0, 0.2, 0.06);
}

// Done after a take that caught nothing says so and reports 0; each
// opening forgets the last take.
TEST_F(FormTest, DoneAfterAnEmptyTakeSaysSo)
{
    open();  // no input file: silence
    key(Qt::Key_R);
    ASSERT_TRUE(playUntil(0.3));
    key(Qt::Key_R);
    click(form->DoneBtn);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(codes, std::vector<int>{0});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No notes were recorded.");
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Information);
    ASSERT_TRUE(RealTimeModule.getNotes());
    EXPECT_EQ(RealTimeModule.getNotes()->getNoteCount(), 0u);

    // Without any take, Done only closes.
    open();
    EXPECT_FALSE(RealTimeModule.getNotes()) << "each opening forgets the last take";
    click(form->DoneBtn);
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The notes of a take are all there is of the performance: Record, Cancel,
// the close box and Escape ask before they go, with the take's length. No
// keeps the take (Done then hands it over); Yes lets it go.
TEST_F(FormTest, ATakeIsNotDiscardedWithoutAsking)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    // Played once the take has begun, so that the take holds notes however
    // late a busy machine begins it.
    std::atomic<bool> playing{false};
    paced.reset();
    paced = std::make_unique<ConsumerPacedInput>(form->engine().GetCapture(), 4, [&playing] { return playing.load(); });
    open();
    trigger(form->doRecord);
    playing = true;
    ASSERT_TRUE(playUntil(1.5));
    trigger(form->doStop);
    const std::size_t taken = RealTimeModule.getNotes()->getNoteCount();
    ASSERT_GT(taken, 0u);
    const QString question = "Discard the recording? (" + form->LabelRecordingPos->text() + ")";

    ui.messageAnswers = {QMessageBox::No, QMessageBox::No, QMessageBox::No, QMessageBox::No};
    trigger(form->doRecord);
    EXPECT_FALSE(form->engine().IsRecording()) << "No: no new take";
    click(form->CancelBtn);
    form->close();  // the close box
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(codes.empty());
    ASSERT_EQ(ui.messages.size(), 4u);
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.text, question);
        EXPECT_EQ(m.defaultButton, QMessageBox::No);
    }
    click(form->DoneBtn);
    EXPECT_EQ(codes, std::vector<int>{5});
    EXPECT_EQ(RealTimeModule.getNotes()->getNoteCount(), taken) << "the first take, kept";

    // Yes: a new take replaces it; Cancel while recording ends the take and
    // asks about it; Yes closes. The melody is played from each take's
    // beginning and stops between takes, so that both takes hold notes
    // however slowly a busy machine gets from one to the next.
    playing = false;
    open();
    trigger(form->doRecord);
    playing = true;
    ASSERT_TRUE(playUntil(1.5));
    playing = false;
    trigger(form->doStop);
    ui.messages.clear();
    ui.messageAnswers = {QMessageBox::Yes};
    trigger(form->doRecord);
    EXPECT_TRUE(form->engine().IsRecording()) << "Yes: a new take";
    playing = true;
    ASSERT_TRUE(playUntil(1.5));
    ui.messageAnswers = {QMessageBox::Yes};
    click(form->CancelBtn);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(codes, (std::vector<int>{5, 0}));
}

// A: armed until the first note; the queued notice then updates the buttons.
TEST_F(FormTest, AutoRecordStartsWithTheFirstNote)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    // The melody is played once the take is armed, as a player does: on a
    // busy machine the input would otherwise run on from the window's
    // opening, and a late A would arm the take after the last note.
    std::atomic<bool> playing{false};
    paced.reset();
    paced = std::make_unique<ConsumerPacedInput>(form->engine().GetCapture(), 4, [&playing] { return playing.load(); });
    open();
    key(Qt::Key_A);
    playing = true;
    EXPECT_TRUE(form->engine().IsAutoStartRecording());
    EXPECT_FALSE(form->doAutoRecord->isEnabled());
    EXPECT_TRUE(form->doStop->isEnabled());
    EXPECT_FALSE(form->AlgorithmListBox->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->doRecord->isEnabled(); }, 30000))
        << "the take began and the window heard of it";
    EXPECT_TRUE(form->engine().IsRecording());
    ASSERT_TRUE(playUntil(3.4));
    expectNoDroppedBlock();
    click(form->DoneBtn);
    EXPECT_EQ(codes, std::vector<int>{5});
    EXPECT_EQ(RealTimeModule.getNotes()->getNoteCount(), melody.size());

    // A second auto-started take also reaches the window.
    playing = false;
    open();
    key(Qt::Key_A);
    ASSERT_TRUE(form->engine().IsAutoStartRecording());
    playing = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->doRecord->isEnabled(); }, 30000))
        << "the second take began and the window heard of it";
    EXPECT_TRUE(form->engine().IsRecording());
    ui.messageAnswers.push_back(QMessageBox::Yes);  // should the take hold notes already
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(codes, (std::vector<int>{5, 0}));
}

// The minimal pause of a take follows the row; the check boxes switch the
// capture and the MIDI output.
TEST_F(FormTest, SwitchesAndTakeSettings)
{
    const int minDuration = Data::AlgorithmSettings.Notes_MinDuration;
    Data::AlgorithmSettings.Notes_MinDuration = 70;
    open();
    click(form->CheckBoxWaveIn);  // off: the MIDI output closes too
    EXPECT_FALSE(form->engine().IsWaveStarted());
    EXPECT_FALSE(form->engine().MidiOutIsOpen());
    EXPECT_FALSE(form->CheckBoxMidiOut->isChecked());
    click(form->CheckBoxWaveIn);  // on again: the MIDI output stays closed
    EXPECT_TRUE(form->engine().IsWaveStarted());
    EXPECT_FALSE(form->engine().MidiOutIsOpen());
    click(form->CheckBoxMidiOut);
    EXPECT_TRUE(form->engine().MidiOutIsOpen());
    click(form->CheckBoxMidiOut);
    EXPECT_FALSE(form->engine().MidiOutIsOpen());
    click(form->CheckBoxWaveIn);
    click(form->CheckBoxMidiOut);  // opening the MIDI output starts the capture
    EXPECT_TRUE(form->engine().IsWaveStarted());
    EXPECT_TRUE(form->CheckBoxWaveIn->isChecked());

    struct
    {
        int row;
        long long pauseSamples;
        unsigned long rate;
    } rows[] = {{0, 1543, 22050}, {1, 0, 44100}, {2, 1543, 22050}};
    for (const auto& r : rows) {
        form->AlgorithmListBox->setCurrentRow(r.row);
        key(Qt::Key_R);
        EXPECT_EQ(form->engine().recorder.GetMinimalNoteDuration(), static_cast<long long>(r.rate * 70 / 1000));
        EXPECT_EQ(form->engine().recorder.GetMinimalPauseDuration(), r.pauseSamples * (r.rate / 22050));
        key(Qt::Key_R);
    }
    Data::AlgorithmSettings.Notes_MinDuration = minDuration;
    key(Qt::Key_Escape);
}

// R and A work wherever the focus is (also in the algorithm list, whose
// keyboard search would take letters); a held R does not toggle the take.
TEST_F(FormTest, RecordKeysWorkWhereverTheFocusIs)
{
    open();  // no input file: silence
    QListWidget* list = form->AlgorithmListBox;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(QApplication::focusWidget(), list);
    key(Qt::Key_R);
    EXPECT_TRUE(form->engine().IsRecording());
    EXPECT_EQ(list->currentRow(), 0);
    key(Qt::Key_R);
    EXPECT_FALSE(form->engine().IsRecording());
    key(Qt::Key_A);
    EXPECT_TRUE(form->engine().IsAutoStartRecording());
    trigger(form->doStop);
    EXPECT_FALSE(form->engine().IsAutoStartRecording());

    form->CheckBoxMidiOut->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->CheckBoxMidiOut);
    QTest::keyPress(focused(), Qt::Key_R);
    EXPECT_TRUE(form->engine().IsRecording());
    for (int i = 0; i < 3; ++i)
        repeatedKey(Qt::Key_R, "r");
    EXPECT_TRUE(form->engine().IsRecording()) << "the key is held: still the same take";
    QTest::keyRelease(focused(), Qt::Key_R);
    key(Qt::Key_R);
    EXPECT_FALSE(form->engine().IsRecording());
    EXPECT_TRUE(form->CheckBoxMidiOut->isChecked()) << "the focused box kept its state";
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// A device change that fails in the options stops the capture; the boxes
// show it.
TEST_F(FormTest, FailedDeviceChangeShowsTheRealState)
{
    const auto melody = testMelody();
    ScopedEnv input("RUVO_VIRTUAL_INPUT", writeMelodyWav(melody, 3.6).c_str());
    open();
    ASSERT_TRUE(form->CheckBoxWaveIn->isChecked());
    ScopedEnv gone("RUVO_VIRTUAL_INPUT", (scratchDir("gone") + "missing.wav").c_str());
    rtshell::showOptionsDevices = [] {
        Data::Options.audioInputDevice = "no such device";
        return true;
    };
    trigger(form->doOptions);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Changing WAVE Input device");
    EXPECT_FALSE(form->engine().IsWaveStarted());
    EXPECT_FALSE(form->CheckBoxWaveIn->isChecked()) << "the box shows the real state";
    EXPECT_TRUE(form->CheckBoxWaveIn->isEnabled());
    rtshell::showSettingsMidi = [] { return 1; };
    trigger(form->doSettings);
    EXPECT_EQ(form->CheckBoxWaveIn->isChecked(), form->engine().IsWaveStarted());
    key(Qt::Key_Escape);
}

// The window starts from the equalizer's current state (an edit closed with
// OK is there before anything copies it into the recognition parameters).
TEST_F(FormTest, EqualizerGainsComeFromTheEqualizer)
{
    rtshell::readEqualizerGains = [](int* gains) {
        for (int k = 0; k < 84; ++k)
            gains[k] = k == 10 ? 250 : 1000;
    };
    open();
    auto* sensors = dynamic_cast<TAdvancedSensors*>(form->engine().noteDetector);
    ASSERT_NE(sensors, nullptr);
    EXPECT_FLOAT_EQ(sensors->GetEqualizerKoeficients()[10], 0.25f);
    EXPECT_FLOAT_EQ(sensors->GetEqualizerKoeficients()[11], 1.0f);
    key(Qt::Key_Escape);
}

// Keys the detector reports as sounding are painted in the highlight colour
// in the newest column, the highest key at the top.
TEST_F(FormTest, VisualizationPaintsSoundingKeys)
{
    open();
    click(form->CheckBoxWaveIn);  // stop the device; feed the detector by hand
    form->engine().ExternalWaveStart();
    const auto tone = synthesise({{45, 7000, 0.0, 0.5, {1.0, 0.5}}}, 22050, 0.3, 4.0);
    form->engine().noteDetector->OnDataReceived(const_cast<std::int16_t*>(tone.data()), tone.size() * 2);
    ASSERT_TRUE(form->engine().noteDetector->GetNoteStates()[45]);
    form->ShowVisualization();
    const QImage& image = form->visualization();
    EXPECT_EQ(image.pixel(124, 83 - 45), TFormRealTime::paletteEntry(256));
    EXPECT_EQ(TFormRealTime::paletteEntry(256), qRgb(255, 150, 70));
    EXPECT_EQ(TFormRealTime::paletteEntry(0), qRgb(147, 186, 216));
    EXPECT_NE(image.pixel(124, 83 - 20), TFormRealTime::paletteEntry(256));
    EXPECT_EQ(image.pixel(123, 83 - 45), TFormRealTime::paletteEntry(0)) << "older columns shifted left";
    form->ShowVisualization();
    EXPECT_EQ(image.pixel(123, 83 - 45), TFormRealTime::paletteEntry(256));
    form->engine().ExternalWaveStop();
    key(Qt::Key_Escape);
}

// Failures show boxes; a device that was selected without failing shows no
// earlier failure again.
TEST_F(FormTest, FailuresAreShownOnceWithTheirTitles)
{
    {
        ScopedEnv noRates("RUVO_VIRTUAL_RATES", "");
        audio::devices::initialize();
        open();
        EXPECT_FALSE(form->CheckBoxWaveIn->isChecked()) << "the box shows the real state";
        EXPECT_TRUE(ui.messages.empty()) << "a failed start at opening is not reported";
        click(form->CheckBoxWaveIn);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "Real Time Converter");
        EXPECT_EQ(ui.messages[0].text.toStdString(),
                  "The audio input cannot be opened: another program may be using it, or it is no longer there. "
                  "Close that program, or choose another audio input under Options, General Options, Devices.");
        key(Qt::Key_R);
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(ui.messages[1].title, "Real Time Converter");
        EXPECT_FALSE(form->engine().IsRecording());
        key(Qt::Key_Escape);
    }
    audio::devices::initialize();
    EXPECT_FALSE(RealTimeModule.data.waveIn) << "the close stored what the box showed";
    RealTimeModule.data.waveIn = true;
    open();
    EXPECT_EQ(ui.messages.size(), 2u) << "no stale \"Changing WAVE Input device\"";
    EXPECT_TRUE(form->CheckBoxWaveIn->isChecked()) << form->engine().GetLastError();
    key(Qt::Key_Escape);
}

TEST_F(FormTest, ExpandButtonAndShellHooks)
{
    open();
    // 848 wide, or wider where the texts need it: no group is squeezed below
    // what its texts need ("Polyphony" was cut off).
    const int full = form->width();
    EXPECT_GE(full, 848);
    EXPECT_EQ(form->AlgSettingsPages->currentWidget(), form->AdvSensorsPolyPage);
    EXPECT_GE(form->Label3->width(), form->Label3->sizeHint().width());
    for (QGroupBox* group : form->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_GE(group->width(), group->minimumSizeHint().width()) << group->title().toStdString();
    // Every toolbar command shows, none behind the extension button.
    EXPECT_GE(form->mainToolBar->width(), form->mainToolBar->sizeHint().width());
    EXPECT_EQ(form->ExpandBtn->text(), "<<");
    const int panel = form->ExpandPanel->width();
    click(form->ExpandBtn);
    EXPECT_EQ(form->ExpandBtn->text(), ">>");
    EXPECT_FALSE(form->ExpandPanel->isVisible());
    EXPECT_LT(form->width(), full - panel + 1);
    click(form->ExpandBtn);
    EXPECT_EQ(form->ExpandBtn->text(), "<<");
    EXPECT_EQ(form->width(), full);

    // Options accepted: devices applied again; settings accepted: the new
    // instrument reaches the MIDI output; the controls were stored first.
    form->NoiseGateSlider->setValue(30);
    rtshell::showOptionsDevices = [] {
        Data::Options.midiOutputDevice = "Virtual MIDI Out 2";
        return true;
    };
    trigger(form->doOptions);
    EXPECT_FLOAT_EQ(RealTimeModule.data.noiseGate, -35.0f);
    EXPECT_EQ(form->engine().GetMidiDevice(), 2u);
    EXPECT_TRUE(form->engine().MidiOutIsOpen());
    const int patch = Data::AlgorithmSettings.Notes_MusicPatch;
    rtshell::showSettingsMidi = [] {
        Data::AlgorithmSettings.Notes_MusicPatch = 33;
        return 1;
    };
    pal::midi::clearRecordedMessages();
    trigger(form->doSettings);
    ASSERT_FALSE(pal::midi::recordedMessages().empty());
    EXPECT_EQ(pal::midi::recordedMessages().back().bytes, (std::vector<std::uint8_t>{0xC0, 33}));
    Data::AlgorithmSettings.Notes_MusicPatch = patch;
    int equalizerShown = 0;
    rtshell::showEqualizer = [&] { ++equalizerShown; };
    trigger(form->doEqualizer);
    EXPECT_EQ(equalizerShown, 1);
    key(Qt::Key_Escape);
}

// The module's record: exact bytes, a bit-exact round trip, damaged records
// refused without changing anything; written only when asked.
TEST(RealTimeModuleRecord, BytesRoundTripAndDamage)
{
    // The store the program names first thing in main.
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TRealTimeModule module;
    module.data.algorithm = "Mono";
    module.data.noiseGate = -12.345678f;
    module.data.polyphonyGate = 0.1f;
    module.data.harmonicsGate = 0.7f;
    module.data.waveIn = false;
    module.data.midiOut = true;
    Stream::TMemoryStreamOut out;
    module.data.writeTo(out);
    const std::vector<char>& b = out.bytes();
    ASSERT_EQ(b.size(), 41u + 4u);
    EXPECT_EQ(std::string(b.data(), 15), std::string("RealtimeModule\0", 15));
    EXPECT_EQ(std::vector<char>(b.begin() + 15, b.begin() + 27),
              (std::vector<char>{1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(b.data() + 27, 4), "Mono");
    float gate;
    std::memcpy(&gate, b.data() + 31, 4);
    EXPECT_EQ(gate, -12.345678f);
    EXPECT_EQ(b[43], 0);
    EXPECT_EQ(b[44], 1);

    TRealTimeModule fresh;
    EXPECT_FALSE(fresh.init()) << "no record yet";
    EXPECT_TRUE(module.store());
    ASSERT_TRUE(fresh.init());
    EXPECT_EQ(fresh.data.algorithm, "Mono");
    EXPECT_EQ(std::memcmp(&fresh.data.noiseGate, &module.data.noiseGate, 4), 0);
    EXPECT_EQ(std::memcmp(&fresh.data.polyphonyGate, &module.data.polyphonyGate, 4), 0);
    EXPECT_EQ(std::memcmp(&fresh.data.harmonicsGate, &module.data.harmonicsGate, 4), 0);
    EXPECT_FALSE(fresh.data.waveIn);
    EXPECT_TRUE(fresh.data.midiOut);

    std::vector<char> foreign = b;
    foreign[0] = 'X';
    std::vector<char> truncated(b.begin(), b.end() - 1);
    std::vector<char> hugeText = b;
    hugeText[26] = 0x7F;  // a text length far beyond the record
    for (const auto& damaged : {foreign, truncated, hugeText}) {
        TSettings().writeByteArray("RealtimeModule", damaged);
        TRealTimeModule other;
        other.data.algorithm = "kept";
        EXPECT_FALSE(other.init());
        EXPECT_EQ(other.data.algorithm, "kept");
        EXPECT_FLOAT_EQ(other.data.noiseGate, -40.0f);
    }
    // Destroying a module writes nothing: the shell stores it at shut-down.
    TSettings().writeByteArray("RealtimeModule", foreign);
    { TRealTimeModule gone; }
    std::vector<char> now;
    TSettings().readByteArray("RealtimeModule", now);
    EXPECT_EQ(now, foreign);
}

// A stored gate outside its range or not finite takes its default (the
// window turns gates into slider positions); the rest of the record stays.
TEST(RealTimeModuleRecord, GatesOutOfRangeTakeTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float noise, polyphony, harmonics;
        float expectNoise, expectPolyphony, expectHarmonics;
    };
    const Case cases[] = {
        {nan, nan, nan, -40.0f, 0.25f, 0.2f},
        {-inf, inf, -inf, -40.0f, 0.25f, 0.2f},
        {-50.5f, -0.01f, 1.01f, -40.0f, 0.25f, 0.2f},
        {1.0f, 0.5f, 0.0f, -40.0f, 0.5f, 0.0f},
        {-50.0f, 1.0f, 1.0f, -50.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        TRealTimeModule::TData stored;
        stored.algorithm = "Poly";
        stored.noiseGate = c.noise;
        stored.polyphonyGate = c.polyphony;
        stored.harmonicsGate = c.harmonics;
        stored.waveIn = false;
        Stream::TMemoryStreamOut out;
        stored.writeTo(out);
        Stream::TMemoryStreamIn in;
        in.bytes() = out.bytes();
        TRealTimeModule::TData back;
        back.readFrom(in);
        SCOPED_TRACE(testing::Message() << c.noise << " " << c.polyphony << " " << c.harmonics);
        EXPECT_EQ(back.noiseGate, c.expectNoise);
        EXPECT_EQ(back.polyphonyGate, c.expectPolyphony);
        EXPECT_EQ(back.harmonicsGate, c.expectHarmonics);
        EXPECT_EQ(back.algorithm, "Poly");
        EXPECT_FALSE(back.waveIn);
    }
}
