// SPDX-License-Identifier: GPL-3.0-or-later
// The main road: an audio file opened through the window factory, a range
// selected, transcribed into a MIDI window, played through the virtual MIDI
// output, played in sync with the audio, saved as a Standard MIDI File and
// read back; cancellation half-way; the MIDI window's transport; the glue's
// time text.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>

#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/childm.h"
#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/mdifactory.h"
#include "devices/audiodevices.h"
#include "devices/ruvomidiout.h"
#include "foundation/shellservices.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "foundation/binarystream.h"
#include "platform/midi.h"
#include "foundation/version.h"
#include "settings_ui/equalizer.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/audio_fixture.h"

#include <QElapsedTimer>

using namespace ruvo::test;

namespace {

// Runs the event loop until `done` holds or `ms` pass.
template <class F>
bool spinUntil(F done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

// A drag with the left button held on `widget` from x `from` to x `to`,
// half-way through the widget's height.
void dragAcross(QWidget* widget, int from, int to)
{
    const int y = widget->height() / 2;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    // Moves with the button held (QTest's own moves carry no button).
    for (int x : {(from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
}

struct Played
{
    int key;
    int onsetMs;
};

// Three harmonic notes one after the other: C4, E4, G4, 0.4 s each.
const std::vector<Played> kMelody = {{60, 100}, {64, 550}, {67, 1000}};

class TranscriptionTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useDefaultRecognition();
        pal::midi::clearRecordedMessages();
        MidiOut.GetPlayer().SelectDevice(1u);
    }
    std::string makeMelody(const std::string& name, double seconds = 1.6)
    {
        const std::string path = dir + name;
        synth::TSignal signal(seconds);
        for (const Played& p : kMelody)
            signal.note(p.key, p.onsetMs / 1000.0, 0.4, 0.3);
        synth::writeWav16(path, signal);
        return path;
    }

    TChildW* openAudio(const std::string& path)
    {
        EXPECT_TRUE(MDIFactory::showWindow(hfilename(path), false));
        return qobject_cast<TChildW*>(registry.findWavWindow());
    }

    TChildM* midiWindow() const
    {
        for (TMDIChild* w : manager.getWindows())
            if (auto* m = qobject_cast<TChildM*>(w))
                return m;
        return nullptr;
    }

    static std::vector<int> noteOns()
    {
        std::vector<int> keys;
        for (const auto& m : pal::midi::recordedMessages())
            if (m.destination == 0 && m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
                keys.push_back(m.bytes[1]);
        return keys;
    }
};

// Each played note was found: its key, and its onset within 60 ms.
void expectMelody(const TNotes& notes)
{
    for (const Played& p : kMelody) {
        bool found = false;
        for (const TNote* n : notes.getNoteSet()) {
            const int onset = static_cast<int>(n->GetBeginTime() * 1000 / 22050);
            if (n->key + 24 == p.key && std::abs(onset - p.onsetMs) <= 60)
                found = true;
        }
        EXPECT_TRUE(found) << "MIDI " << p.key << " at " << p.onsetMs << " ms";
    }
}

}  // namespace

TEST_F(TranscriptionTest, OpenSelectTranscribePlaySyncSaveAndClose)
{
    const std::string wav = makeMelody("melody.wav");
    TChildW* audio = openAudio(wav);
    ASSERT_NE(audio, nullptr);
    const std::shared_ptr<TWavData> document = audio->getWavData();

    // A drag on the waveform from 1.5 s back to the left edge selects the
    // three notes (all but the last 0.1 s of the file).
    QWidget* waveform = audio->findChild<QWidget*>("PaintBoxPanel");
    ASSERT_NE(waveform, nullptr);
    const int width = waveform->width();
    ASSERT_GT(width, 100);
    const int from = static_cast<int>(static_cast<double>(width) * 1.5 * 22050 / document->sampleCount);
    dragAcross(waveform, from, 0);
    EXPECT_EQ(document->selectionBegin, 0);
    const double samplesPerPixel = static_cast<double>(document->sampleCount) / width;
    EXPECT_NEAR(static_cast<double>(document->selectionEnd), 1.5 * 22050, 2 * samplesPerPixel);

    // The Transcribe button runs the conversion and opens the MIDI window.
    // Its long operations (the tuning detection, the recognition) show the
    // progress dialog in its own modal loop while the work goes on, which
    // closes it when the work is done.
    QAction* transcribe = audio->findChild<QAction*>("doTranscribe");
    QToolBar* audioBar = audio->findChild<QToolBar*>("toolbar");
    ASSERT_NE(transcribe, nullptr);
    ASSERT_NE(audioBar, nullptr);
    ASSERT_TRUE(transcribe->isEnabled());
    std::vector<std::string> progressShown;
    for (int i = 0; i < 4; ++i)
        answers.modalScripts.push_back([&progressShown](QDialog* dialog) {
            progressShown.push_back(dialog->windowTitle().toStdString());
            return dialog->exec();
        });
    QTest::mouseClick(audioBar->widgetForAction(transcribe), Qt::LeftButton);
    answers.modalScripts.clear();
    EXPECT_TRUE(texts().empty()) << ::testing::PrintToString(texts());
    EXPECT_EQ(progressShown, std::vector<std::string>(2, "Processing..."))
        << "the tuning detection and the recognition, each with its progress dialog";
    EXPECT_FALSE(a2mProcess::Context.notes) << "the context is emptied after the conversion";
    EXPECT_FALSE(a2mProcess::Context.wave);
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    const std::shared_ptr<TMidData> result = midi->getMidData();
    expectMelody(*result->notes);
    ASSERT_TRUE(result->spectrogram);
    EXPECT_EQ(result->spectrogram->source, document);
    EXPECT_EQ(result->notes->copyright, std::string(Version::CopyrightMsg));
    EXPECT_GE(midi->getLength(), 1300);

    // Play alone through the toolbar: the notes reach the virtual output.
    QToolBar* bar = midi->findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    QAction* play = midi->findChild<QAction*>("doPlay");
    QAction* stop = midi->findChild<QAction*>("doStop");
    QAction* sync = midi->findChild<QAction*>("doSyncPlay");
    QTest::mouseClick(bar->widgetForAction(play), Qt::LeftButton);
    EXPECT_TRUE(midi->isPlaying());
    EXPECT_FALSE(play->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !midi->isPlaying(); }));
    std::set<int> heard;
    for (int k : noteOns())
        heard.insert(k);
    for (const Played& p : kMelody)
        EXPECT_TRUE(heard.count(p.key)) << "MIDI " << p.key << " was played";
    EXPECT_EQ(midi->getPosition(), 0) << "the end of the notes rewinds";

    // Sync Play: the audio window plays its range with the MIDI; the MIDI
    // window's Stop stops both.
    QTest::mouseClick(bar->widgetForAction(sync), Qt::LeftButton);
    EXPECT_TRUE(midi->isPlaying());
    EXPECT_TRUE(midi->isSyncActive());
    EXPECT_EQ(midi->getSourceWindow(), audio);
    QTest::qWait(150);
    QTest::mouseClick(bar->widgetForAction(stop), Qt::LeftButton);
    EXPECT_FALSE(midi->isPlaying());
    EXPECT_FALSE(midi->isSyncActive());

    // Save As: a Standard MIDI File the reader gives back with the same notes.
    const std::string midPath = dir + "melody.mid";
    answers.fileAnswers.push_back({QString::fromStdString(midPath)});
    ASSERT_TRUE(midi->saveAsWindow());
    EXPECT_TRUE(result->saved);
    EXPECT_EQ(midi->caption().toStdString(), hfilename(midPath).expandAndCanonize().str());
    TNotes back;
    ASSERT_EQ(MIDIParser::importmid(back, hfilename(midPath)), 0u);
    EXPECT_EQ(back.getNoteCount(), result->notes->getNoteCount());
    expectMelody(back);

    // Everything closes without a question: the MIDI file is saved, the
    // audio file is the user's own.
    const size_t asked = answers.messages.size();
    EXPECT_TRUE(manager.tryCloseAllWindows());
    settle();
    EXPECT_EQ(answers.messages.size(), asked);
    EXPECT_TRUE(manager.getWindows().empty());
}

// The audio window goes while the MIDI window plays in sync: pausing, closing
// the audio window, then stopping and closing the MIDI window touch nothing
// deleted.
TEST_F(TranscriptionTest, AudioWindowClosedDuringSyncPlay)
{
    TChildW* audio = openAudio(makeMelody("sync.wav"));
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    midi->findChild<QAction*>("doSyncPlay")->trigger();
    ASSERT_TRUE(midi->isSyncActive());
    midi->findChild<QAction*>("doPause")->trigger();
    EXPECT_TRUE(midi->isPaused());
    TMDIChild::noToAll = true;
    audio->close();
    settle();
    EXPECT_EQ(midi->getSourceWindow(), nullptr);
    EXPECT_FALSE(midi->isSyncActive()) << "the audio window's going stops the sync";
    midi->findChild<QAction*>("doStop")->trigger();
    midi->close();
    settle();
    EXPECT_TRUE(manager.getWindows().empty());

    // The mirror case: the MIDI window closes while both play in sync; its
    // going ends that playback and leaves no listener behind.
    audio = openAudio(makeMelody("sync2.wav"));
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
    midi = midiWindow();
    midi->findChild<QAction*>("doSyncPlay")->trigger();
    midi->findChild<QAction*>("doPause")->trigger();
    midi->findChild<QAction*>("doPlay")->trigger();
    EXPECT_TRUE(midi->isSyncActive());
    EXPECT_TRUE(audio->isPlaying() || audio->isPaused()) << "the audio still holds the listener's playback";
    midi->close();
    settle();
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_FALSE(audio->isPaused());
    EXPECT_FALSE(audio->findChild<QAction*>("doStop")->isEnabled());
    audio->Stop();  // would call a deleted listener if it were still held
    EXPECT_FALSE(audio->isPlaying());
}

// The same audio gives the same MIDI bytes: transcribed twice in one window
// (the second reads after the first moved the window's reader), and under
// another file name (the notes sit elsewhere in memory). The piece is long
// enough that the samples are read through the moving window, at 44100 Hz
// so that they are resampled, slightly sharp so that the tuning detection
// has something to find, and full of notes that start together.
TEST_F(TranscriptionTest, SameAudioGivesTheSameMidiBytes)
{
    synth::TSignal signal(14.0, 44100);
    std::mt19937 random(4711);
    for (int step = 0; step < 56; ++step) {
        const double begin = step * 0.25;
        for (int voice = 0; voice < 4; ++voice) {
            const int key = 36 + voice * 9 + static_cast<int>(random() % 12);
            signal.note(key, begin, 0.2 + 0.05 * (random() % 4), 0.08, 6, 14.0);
        }
    }
    signal.noise(0, 14.0, 0.002, 99);
    const std::string first = dir + "piece.wav", second = dir + "the same piece.wav";
    synth::writeWav16(first, signal);
    synth::writeWav16(second, signal);

    Data::AlgorithmSettings.Tuning_DetectGlobal = 1;
    Data::AlgorithmSettings.Tuning_DetectGlobalIfLocalUsed = 1;
    ASSERT_TRUE(Data::AlgorithmSettings.NeedToDetectGlobalTuning());
    auto transcribe = [&](TChildW* audio, double& detune) {
        std::vector<char> bytes;
        EXPECT_TRUE(TGenUtil::processWaveWindow(audio));
        TChildM* midi = midiWindow();
        EXPECT_NE(midi, nullptr);
        if (!midi)
            return bytes;
        detune = midi->getMidData()->features->detune;
        Stream::TMemoryStreamOut out;
        Notes::transmid(*midi->getMidData()->notes, out);
        bytes = out.bytes();
        TMDIChild::noToAll = true;
        midi->close();
        settle();
        TMDIChild::noToAll = false;
        return bytes;
    };
    TChildW* audio = openAudio(first);
    ASSERT_NE(audio, nullptr);
    double detune1 = 0, detune2 = 0, detune3 = 0;
    const std::vector<char> once = transcribe(audio, detune1);
    const std::vector<char> twice = transcribe(audio, detune2);
    TMDIChild::noToAll = true;
    audio->close();
    settle();
    TMDIChild::noToAll = false;
    audio = openAudio(second);
    ASSERT_NE(audio, nullptr);
    const std::vector<char> renamed = transcribe(audio, detune3);
    ASSERT_GT(once.size(), 1000u) << "the piece gives many notes";
    EXPECT_NE(detune1, 0.0);
    EXPECT_EQ(detune2, detune1);
    EXPECT_EQ(detune3, detune1);
    EXPECT_TRUE(once == twice) << "a second press: " << once.size() << " and " << twice.size() << " bytes";
    EXPECT_TRUE(once == renamed) << "another name: " << once.size() << " and " << renamed.size() << " bytes";
}

// Two unsaved recordings, both without a path, each transcribed: the first
// result's audio window is the first recording's, not the one shown.
TEST_F(TranscriptionTest, ResultFindsItsOwnRecordingAmongUnsavedOnes)
{
    Data::Options.askToClosePreviousWave = false;
    TMDIChild::noToAll = true;  // the unsaved takes close without questions
    std::shared_ptr<TWavData> takes[2];
    TChildM* results[2] = {};
    for (int i = 0; i < 2; ++i) {
        const hfilename recording = hfile::getTemporary("Record", "wav");
        const std::string made = makeMelody("take.wav");
        ASSERT_EQ(std::rename(made.c_str(), recording.c_str()), 0);
        TWavData::New(recording, takes[i], true);
        ASSERT_TRUE(takes[i]->filePath.empty());
        TChildW* audio = MDIFactory::showWavWindow(takes[i]);
        ASSERT_NE(audio, nullptr);
        ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
        results[i] = midiWindow();
        for (TMDIChild* w : manager.getWindows())
            if (auto* m = qobject_cast<TChildM*>(w))
                if (i == 1 && m != results[0])
                    results[1] = m;
        ASSERT_NE(results[i], nullptr);
        settle();
    }
    ASSERT_NE(results[0], results[1]);
    ASSERT_EQ(takes[1]->window, registry.findWavWindow());

    TChildW* parent = TGenUtil::getParentWaveWindow(results[0]->getMidData()->spectrogram, true);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->getWavData(), takes[0]);
    EXPECT_EQ(TGenUtil::getParentWaveWindow(results[1]->getMidData()->spectrogram, true)->getWavData(), takes[1]);
}

// In sync, the MIDI window's Pause, Play and Stop act on the audio too, and
// a Play after a Pause goes on from where the audio stands.
TEST_F(TranscriptionTest, SyncPlayPausesResumesAndStopsBoth)
{
    TChildW* audio = openAudio(makeMelody("sync3.wav", 4.0));
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    midi->findChild<QAction*>("doSyncPlay")->trigger();
    ASSERT_TRUE(midi->isSyncActive());
    ASSERT_TRUE(audio->isPlaying());
    // Some audio has played before the pause.
    ASSERT_TRUE(spinUntil([&] { return audio->getPlayingPosition() > 22050 / 5; }));

    midi->findChild<QAction*>("doPause")->trigger();
    EXPECT_TRUE(midi->isPaused());
    EXPECT_TRUE(audio->isPaused()) << "the audio pauses with the notes";
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_TRUE(midi->isSyncActive());
    const long long pausedAt = audio->getPlayingPosition();
    EXPECT_NEAR(static_cast<const TChildM*>(midi)->getPosition(), pausedAt * 1000 / 22050, 1) << "the notes stand where the audio stands";

    midi->findChild<QAction*>("doPlay")->trigger();
    EXPECT_TRUE(midi->isPlaying());
    EXPECT_TRUE(audio->isPlaying()) << "the audio goes on with the notes";
    EXPECT_GE(audio->getPlayingPosition(), pausedAt) << "from where it was paused";

    midi->findChild<QAction*>("doStop")->trigger();
    EXPECT_FALSE(midi->isPlaying());
    EXPECT_FALSE(audio->isPlaying()) << "Stop ends the audio too";
    EXPECT_FALSE(audio->isPaused());
    EXPECT_FALSE(midi->isSyncActive());
}

// Sync Play with an output that fails: one press, one box, that says what
// failed, and the other part plays if it can. The audio output offers no
// sample rate, and the MIDI output plays elsewhere (the notes play) or is
// the built-in synthesizer, which plays on that output (nothing plays); or
// the audio plays and the MIDI output has gone (the system's MIDI service
// went away).
TEST_F(TranscriptionTest, SyncPlayWithAFailingOutputIsOneBox)
{
    TChildW* audio = openAudio(makeMelody("sync-fails.wav", 4.0));
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    const std::string audioFails = "The audio output cannot be opened: another program may be using it, or it is no "
                                   "longer there. Close that program, or choose another audio output under Options, "
                                   "General Options, Devices.";
    const struct
    {
        const char* what;
        bool audioFails;
        unsigned midiOutput;  // 0: the built-in synthesizer
        bool midiGone;
        std::string title;
        std::string text;
        bool audioPlays;
        bool notesPlay;
    } cases[] = {
        {"the audio output cannot be opened, the notes play elsewhere", true, 1, false, "Audio Playback Error",
         audioFails, false, true},
        {"the audio output cannot be opened, the synthesizer plays on it", true, 0, false, "Audio Playback Error",
         audioFails, false, false},
        {"the MIDI output has gone", false, 1, true, "Error Playing MIDI",
         "The MIDI output cannot be reached: the system's MIDI service does not answer. Choose another MIDI output, "
         "such as the built-in synthesizer, under Options, General Options, Devices.",
         true, false},
    };
    const std::string savedOutput = Data::Options.audioOutputDevice;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ScopedEnv rates("RUVO_VIRTUAL_RATES", c.audioFails ? "" : nullptr);
            AudioDevices_ns::updateAudioDeviceList();
            Data::Options.audioOutputDevice = "Virtual Output";
            MidiOut.GetPlayer().SelectDevice(c.midiOutput);
            if (c.midiGone) {
                EXPECT_EQ(pal::midi::selectBackend(pal::midi::Backend::None), 0);
            }
            answers.messages.clear();
            pal::midi::clearRecordedMessages();
            midi->findChild<QAction*>("doSyncPlay")->trigger();
            settle();
            EXPECT_EQ(answers.messages.size(), 1u);
            if (!answers.messages.empty()) {
                EXPECT_EQ(answers.messages[0].title.toStdString(), c.title);
                EXPECT_EQ(answers.messages[0].text.toStdString(), c.text);
            }
            EXPECT_EQ(audio->isPlaying(), c.audioPlays);
            EXPECT_EQ(midi->isPlaying(), c.notesPlay);
            if (c.notesPlay) {
                EXPECT_TRUE(spinUntil([] { return !noteOns().empty(); })) << "the notes are heard";
            }
            // Stop ends what plays.
            midi->findChild<QAction*>("doStop")->trigger();
            EXPECT_FALSE(audio->isPlaying());
            EXPECT_FALSE(midi->isPlaying());
            EXPECT_EQ(answers.messages.size(), 1u);
        }
        EXPECT_EQ(pal::midi::selectBackend(pal::midi::Backend::Virtual), 0);
        MidiOut.GetPlayer().SelectDevice(1u);
        Data::Options.audioOutputDevice = savedOutput;
        AudioDevices_ns::updateAudioDeviceList();
    }
    // Once the outputs work again, Sync Play plays both.
    answers.messages.clear();
    midi->findChild<QAction*>("doSyncPlay")->trigger();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(midi->isSyncActive());
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_TRUE(midi->isPlaying());
    midi->findChild<QAction*>("doStop")->trigger();
}

// A transcription that finds nothing (silence) opens no window and says so,
// not that a MIDI file were too short.
TEST_F(TranscriptionTest, NoNotesFoundIsSaidAndOpensNothing)
{
    const std::string path = dir + "silence.wav";
    synth::writeWav16(path, synth::TSignal(1.6));
    TChildW* audio = openAudio(path);
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(TGenUtil::processWaveWindow(audio));
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_EQ(answers.messages.back().title.toStdString(), "Error in conversion process");
    EXPECT_EQ(answers.messages.back().text.toStdString(), "No notes were found in the selection.");
    EXPECT_EQ(midiWindow(), nullptr);
    EXPECT_FALSE(a2mProcess::Context.notes);
}

// Cancel in the progress dialog half-way: an error under "Error in
// conversion process", no MIDI window, nothing left in the context; the
// next conversion starts clean.
TEST_F(TranscriptionTest, CancelHalfWayLeavesNothing)
{
    TChildW* audio = openAudio(makeMelody("long.wav", 12.0));
    ASSERT_NE(audio, nullptr);
    // The person presses Cancel after the recognition has made some
    // progress: the next cancel check finds the request.
    auto checks = std::make_shared<int>(0);
    ProgressMeter::GlobalContext.cancelCheck = [checks] {
        if (++*checks == 20)
            if (TLongTask* t = CurrentLongTask.load())
                t->canceled = true;
        DefaultCancelChecker();
    };
    EXPECT_FALSE(TGenUtil::processWaveWindow(audio));
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;
    EXPECT_GE(*checks, 20);
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_EQ(answers.messages.back().title.toStdString(), "Error in conversion process");
    EXPECT_EQ(answers.messages.back().text.toStdString(), "The operation was canceled by user.");
    EXPECT_EQ(midiWindow(), nullptr);
    EXPECT_FALSE(a2mProcess::Context.notes);
    EXPECT_FALSE(a2mProcess::Context.spectrogram);
    EXPECT_FALSE(a2mProcess::Context.features);

    // Notes of an earlier run never leak into the next result.
    a2mProcess::Context.notes = std::make_shared<TNotes>();
    a2mProcess::Context.notes->InsertNote(0, 22050, 10, 100, 0, 0, 1);
    std::shared_ptr<TWavData> document = audio->getWavData();
    document->selectionBegin = 0;
    document->selectionEnd = 22050 * 2;
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    const TNotes& notes = *midi->getMidData()->notes;
    for (const TNote* n : notes.getNoteSet())
        EXPECT_NE(n->key, 10) << "a stale note leaked into the result";
    expectMelody(notes);
}

// Key detection: with the recognized key steering the equalizer the result
// carries the detected key, the equalizer takes it and the recognition runs
// twice (first with a neutral scale mask); with detection off the
// parameters' key stays. The equalizer starts on another key with a scale
// mask, so that neither the defaults nor a single pass pass for it.
TEST_F(TranscriptionTest, KeyOfTheResult)
{
    TChildW* audio = openAudio(makeMelody("key.wav"));
    ASSERT_NE(audio, nullptr);
    struct Case
    {
        int useRecognizedKey, autoKey, method;
        bool keyFromParameters;
        int passes;
    };
    for (const Case c : {Case{0, 0, 0, true, 1}, Case{0, 1, 0, false, 1}, Case{1, 1, 0, false, 2}}) {
        SCOPED_TRACE(c.useRecognizedKey * 10 + c.autoKey);
        Data::AlgorithmSettings = halgdat();
        // Another key (tonic 7, minor), and a mask that only damps the
        // degree a semitone above the tonic, which the melody never plays
        // in either key.
        Data::AlgorithmSettings.Equalizer.Equalizer_Tonality = 7;
        Data::AlgorithmSettings.Equalizer.Equalizer_Major = 0;
        Data::AlgorithmSettings.Equalizer.scaleMask[1] = 0;
        Data::AlgorithmSettings.Equalizer.updateFrequencyArray();
        Data::AlgorithmSettings.Equalizer.Equalizer_UseRecognizedKey = c.useRecognizedKey;
        EqualizerModule.applyState();  // a bound dialog hands its block to the conversion
        Data::AlgorithmSettings.MIDI_AutoDetermineKey = c.autoKey;
        Data::AlgorithmSettings.MIDI_Key = -3;
        Data::AlgorithmSettings.MIDI_Minor = 1;
        Data::AlgorithmSettings.MIDI_Tempo = 90;
        Data::AlgorithmSettings.MIDI_MetreUp = 3;
        Data::AlgorithmSettings.MIDI_MetreDown = 3;
        const int tuningRuns = Data::AlgorithmSettings.NeedToDetectGlobalTuning() ? 1 : 0;
        answers.modalRuns.clear();
        ASSERT_TRUE(TGenUtil::processWaveWindow(audio));
        EXPECT_EQ(answers.modalRuns.count("TiLongOperationForm"), tuningRuns + c.passes);
        TChildM* midi = midiWindow();
        ASSERT_NE(midi, nullptr);
        const TNotes& notes = *midi->getMidData()->notes;
        EXPECT_EQ(notes.bars.tempo, 90.0);
        EXPECT_EQ(notes.bars.metreNumerator, 3u);
        EXPECT_EQ(notes.bars.metreDenominator, 8u);
        if (c.keyFromParameters) {
            EXPECT_EQ(notes.key, -3);
            EXPECT_TRUE(notes.minor);
        } else {
            // C, E and G: C major.
            EXPECT_EQ(notes.key, 0) << c.useRecognizedKey;
            EXPECT_FALSE(notes.minor);
            EXPECT_FALSE(midi->getMidData()->features->keyCandidates.empty());
        }
        const int tonality = c.useRecognizedKey ? 0 : 7, major = c.useRecognizedKey ? 1 : 0;
        EXPECT_EQ(static_cast<int>(Data::AlgorithmSettings.Equalizer.Equalizer_Tonality), tonality);
        EXPECT_EQ(static_cast<int>(Data::AlgorithmSettings.Equalizer.Equalizer_Major), major);
        EXPECT_EQ(Data::AlgorithmSettings.Equalizer.scaleMask[1], 0) << "the user's mask stays";
        TMDIChild::noToAll = true;
        midi->close();
        settle();
        TMDIChild::noToAll = false;
    }
}

// The MIDI window's transport and its length rules.
TEST_F(TranscriptionTest, MidiWindowTransport)
{
    auto makeDoc = [](long long endSample) {
        auto notes = std::make_shared<TNotes>();
        notes->InsertNote(0, endSample, 36, 100, 0, 0, 1);
        std::shared_ptr<TMidData> doc;
        TMidData::New(nullptr, notes, nullptr, "t", doc);
        return doc;
    };
    TMDIChild::noToAll = true;  // unsaved results close without asking
    // 99 ms: too short; 100 ms opens.
    EXPECT_THROW(TChildM::New(makeDoc(99 * 22050 / 1000 + 1)), std::runtime_error);
    EXPECT_TRUE(manager.getWindows().empty());
    struct Ticks
    {
        long long ms;
        int tick;
    };
    for (const Ticks t : {Ticks{39999, 20}, Ticks{40000, 200}}) {
        TChildM* w = TChildM::New(makeDoc(t.ms * 22050 / 1000 + 1));
        EXPECT_EQ(w->getLength(), t.ms);
        EXPECT_EQ(w->findChild<QSlider*>("TrackBar1")->tickInterval(), t.tick);
        EXPECT_EQ(w->findChild<QSlider*>("TrackBar1")->maximum(), t.ms / 50);
        w->close();
        settle();
    }

    TChildM* first = TChildM::New(makeDoc(22050 * 3));
    TChildM* second = TChildM::New(makeDoc(22050 * 3));
    // Pause while stopped cues silently; a second Pause does nothing.
    first->SetPosition(1000);
    first->findChild<QAction*>("doPause")->trigger();
    EXPECT_TRUE(first->isPaused());
    EXPECT_FALSE(first->isPlaying());
    first->findChild<QAction*>("doPause")->trigger();
    EXPECT_TRUE(first->isPaused());
    EXPECT_TRUE(noteOns().empty());
    // Space plays from the cued position, Space again pauses.
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_TRUE(first->isPlaying());
    QTest::qWait(200);
    EXPECT_GE(first->getPosition(), 1000);
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_TRUE(first->isPaused());
    const int kept = first->getPosition();
    // Play while playing does nothing; the second window's Play takes over
    // the first, which keeps its position.
    first->findChild<QAction*>("doPlay")->trigger();
    first->findChild<QAction*>("doPlay")->trigger();
    EXPECT_TRUE(first->isPlaying());
    second->findChild<QAction*>("doPlay")->trigger();
    settle();
    EXPECT_TRUE(second->isPlaying());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(first->isPaused());
    EXPECT_GE(first->getPosition(), kept);
    second->findChild<QAction*>("doStop")->trigger();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(second->getPosition(), 0);
}

TEST(GlueText, TimeText)
{
    EXPECT_EQ(TGenUtil::MsTime2string(0), "0:00:00.00");
    EXPECT_EQ(TGenUtil::MsTime2string(61234), "0:01:01.23");
    EXPECT_EQ(TGenUtil::MsTime2string(3600000), "1:00:00.00");
    EXPECT_EQ(TGenUtil::MsTime2string(86400000), "0:00:00.00");
    EXPECT_EQ(TGenUtil::MsTime2string(59999), "0:00:59.99");
}
