// SPDX-License-Identifier: GPL-3.0-or-later
// Keys go to the window in use: a dialog opened from a document window hands
// that window the activation and its focus widget back when it closes, so
// that the window's keys work at once (Ctrl+S saves, Space plays); the title
// of a document window carries the desktop's modified mark while its
// document has unsaved changes. Offscreen, with the dialogs made at start-up
// as the main window's children and run through the modal-run hook; the
// window manager's side is measured by the DialogPlacement tests.
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include "app/childm.h"
#include "app/childw.h"
#include "app/mdifactory.h"
#include "dialogs/notepropertyform.h"
#include "dialogs/optionsform.h"
#include "foundation/dialoghelpers.h"
#include "model/algdat.h"
#include "model/midireader.h"
#include "model/notes.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/held_key.h"
#include "tests/support/synth.h"

namespace ruvo::test {
namespace {

bool waitFor(const std::function<bool()>& done)
{
    // Bounded only against a hang.
    for (int i = 0; i < 3000 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// What the title bar shows: the title with the modified mark put in or
// left out.
QString shownTitle(QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->title() : QString();
}

class WindowKeysTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Neither the start-up wizard nor the news come up meanwhile.
        Data::Options.startUpWithWizard = false;
        Data::Options.showNews = false;
        gui::dialogs::placeDialogsOverTheirWindows();
        makeMainWindow();
        MainWindow->show();
        NotePropertyForm = new TNotePropertyForm(MainWindow);
        Options = new TOptionsForm(MainWindow);
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        // Children of the main window, gone with it.
        NotePropertyForm = nullptr;
        Options = nullptr;
        gui::dialogs::stopPlacingDialogs();
    }

    template <class Window>
    Window* open(const std::string& path)
    {
        if (!MDIFactory::showWindow(hfilename(path), false))
            return nullptr;
        auto* window = qobject_cast<Window*>(*TMainWindow::MDI.getWindows().begin());
        if (window) {
            window->activateWindow();
            waitFor([window] { return window->isActiveWindow(); });
        }
        return window;
    }

    // The next modal run: the dialog is shown, and `keys` typed into the
    // widget that has the focus there.
    void typeIntoNextDialog(std::function<void(QWidget*)> keys)
    {
        answers.onShown([keys](QDialog* dialog) {
            dialog->activateWindow();
            waitFor([dialog] { return dialog->isActiveWindow(); });
            keys(QApplication::focusWidget());
        });
    }
};

// Edit > Transpose, 2, Return, then Ctrl+S in the MIDI window, typed as a
// person does: the 2 replaces the number the dialog opens with, the window
// has the keys again as soon as the dialog has gone, and the saved file
// holds every note two semitones up; the title shows the unsaved change in
// between.
TEST_F(WindowKeysTest, TransposeThenCtrlSSavesTheMidiWindow)
{
    const std::string path = makeMidi("steps.mid", 5);
    auto* midi = open<TChildM>(path);
    ASSERT_NE(midi, nullptr);
    ASSERT_TRUE(midi->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(midi->isWindowModified());
    EXPECT_EQ(shownTitle(midi), midi->caption());
    // Onset and MIDI note number of every note, as the program reads the
    // file back.
    auto notesInFile = [&path] {
        TNotes read;
        EXPECT_EQ(MIDIParser::importmid(read, hfilename(path)), MIDIParser::RESULT_OK);
        std::multiset<std::pair<long long, int>> notes;
        for (const TNote* note : read.getNoteSet())
            notes.emplace(note->GetBeginTime(), note->key + 24);
        return notes;
    };
    const auto before = notesInFile();
    ASSERT_EQ(before.size(), 5u);
    std::multiset<std::pair<long long, int>> expected;
    for (const auto& [onset, key] : before)
        expected.emplace(onset, key + 2);

    typeIntoNextDialog([](QWidget* focus) {
        QTest::keyClicks(focus, "2");
        QTest::keyClick(focus, Qt::Key_Return);
    });
    midi->findChild<QAction*>("doTranspose_2")->trigger();
    EXPECT_TRUE(answers.modalScripts.empty());
    EXPECT_TRUE(answers.messages.empty()) << "no note leaves the range";
    EXPECT_TRUE(waitFor([midi] { return QApplication::activeWindow() == midi; }));
    EXPECT_EQ(QApplication::focusWidget(), focus);
    EXPECT_TRUE(midi->isWindowModified());
    EXPECT_EQ(shownTitle(midi), midi->caption() + "*");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(midi->getMidData()->saved);
    EXPECT_FALSE(midi->isWindowModified());
    EXPECT_EQ(shownTitle(midi), midi->caption());
    EXPECT_EQ(notesInFile(), expected);
}

// Options opened from the audio window and closed with Escape: Space plays
// in the audio window at once.
TEST_F(WindowKeysTest, SpacePlaysInTheAudioWindowAfterOptions)
{
    auto* audio = open<TChildW>(makeWav("tone.wav", 1.0));
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();

    typeIntoNextDialog([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); });
    MainWindow->findChild<QAction*>("doGeneralOptions")->trigger();
    EXPECT_TRUE(answers.modalScripts.empty());
    EXPECT_TRUE(waitFor([audio] { return QApplication::activeWindow() == audio; }));
    EXPECT_EQ(QApplication::focusWidget(), focus);
    press(audio, Qt::Key_Space);
    EXPECT_TRUE(audio->isPlaying());
}

// What a window's Playback menu lists: each entry's action and the key it
// shows.
std::vector<std::pair<std::string, std::string>> playbackMenu(QMainWindow* window)
{
    std::vector<std::pair<std::string, std::string>> entries;
    auto* menu = window->findChild<QMenu*>("menuPlayback");
    if (!menu || !window->menuBar()->actions().contains(menu->menuAction()))
        return entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries.emplace_back(action->objectName().toStdString(), action->shortcut().toString().toStdString());
    return entries;
}

// The audio window's Playback menu names every playback command with its
// key, and the keys reach them: Shift+Space plays the whole file, Escape
// stops, Space plays the selection and pauses it, Ctrl+L switches slow
// playback on and off.
TEST_F(WindowKeysTest, AudioWindowPlaybackMenuAndKeys)
{
    auto* audio = open<TChildW>(makeWav("tone.wav", 2.0));
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->isActiveWindow());
    EXPECT_EQ(playbackMenu(audio), (std::vector<std::pair<std::string, std::string>>{{"doPlay", "Space"},
                                                                                      {"doPlayAll", "Shift+Space"},
                                                                                      {"doPause", "Space"},
                                                                                      {"doStop", "Esc"},
                                                                                      {"doSetSlowPlayback", "Ctrl+L"}}));
    QAction* playAll = audio->findChild<QAction*>("doPlayAll");
    QAction* stop = audio->findChild<QAction*>("doStop");
    QAction* slow = audio->findChild<QAction*>("doSetSlowPlayback");

    press(audio, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_FALSE(playAll->isEnabled()) << "the whole file plays";
    press(audio, Qt::Key_Escape);
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_FALSE(stop->isEnabled()) << "stopped, not paused";

    press(audio, Qt::Key_Space);
    EXPECT_TRUE(audio->isPlaying());
    press(audio, Qt::Key_Space);
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_TRUE(stop->isEnabled()) << "paused";
    press(audio, Qt::Key_Escape);
    EXPECT_FALSE(stop->isEnabled());

    press(audio, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(slow->isChecked());
    press(audio, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(slow->isChecked());
}

// The MIDI window's Playback menu likewise: Space plays, Escape stops,
// Shift+Space starts Sync Play (which, for a file without its recording,
// says that it cannot find it).
TEST_F(WindowKeysTest, MidiWindowPlaybackMenuAndKeys)
{
    auto* midi = open<TChildM>(makeMidi("steps.mid", 5));
    ASSERT_NE(midi, nullptr);
    ASSERT_TRUE(midi->isActiveWindow());
    EXPECT_EQ(playbackMenu(midi), (std::vector<std::pair<std::string, std::string>>{{"doPlay", "Space"},
                                                                                     {"doSyncPlay", "Shift+Space"},
                                                                                     {"doPause", "Space"},
                                                                                     {"doStop", "Esc"}}));
    press(midi, Qt::Key_Space);
    EXPECT_TRUE(midi->isPlaying());
    press(midi, Qt::Key_Escape);
    EXPECT_FALSE(midi->isPlaying());
    EXPECT_FALSE(midi->findChild<QAction*>("doStop")->isEnabled());

    answers.messages.clear();
    press(midi, Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Error in Sync Playback");
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "Cannot find corresponding Source File. Choose its audio file with Operations, Associate with Audio.");
}

// Keys held down repeat their presses: each command they start, pause or
// switch takes the held key as one press. In the audio window Space plays
// on, Shift+Space plays the whole file on, Ctrl+L switches slow playback
// once; in the MIDI window Space plays on and Shift+Space tries Sync Play
// once.
TEST_F(WindowKeysTest, HeldKeysCountOnce)
{
    const auto hold = [](QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers,
                         const std::function<bool()>& holds) {
        int broken = 0;
        holdKey(window, key, modifiers, 8, [&] {
            QApplication::processEvents();
            broken += !holds();
        });
        return broken;
    };
    auto* audio = open<TChildW>(makeWav("tone.wav", 10.0));
    ASSERT_NE(audio, nullptr);
    QAction* playAll = audio->findChild<QAction*>("doPlayAll");
    EXPECT_EQ(hold(audio, Qt::Key_Space, Qt::NoModifier, [audio] { return audio->isPlaying(); }), 0);
    press(audio, Qt::Key_Escape);
    EXPECT_EQ(hold(audio, Qt::Key_Space, Qt::ShiftModifier,
                   [audio, playAll] { return audio->isPlaying() && !playAll->isEnabled(); }),
              0);
    press(audio, Qt::Key_Escape);
    QAction* slow = audio->findChild<QAction*>("doSetSlowPlayback");
    EXPECT_EQ(hold(audio, Qt::Key_L, Qt::ControlModifier, [slow] { return slow->isChecked(); }), 0);
    EXPECT_TRUE(slow->isChecked());
    audio->close();
    ASSERT_TRUE(waitFor([] { return TMainWindow::MDI.getWindows().empty(); }));

    auto* midi = open<TChildM>(makeMidi("steps.mid", 40));
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(hold(midi, Qt::Key_Space, Qt::NoModifier, [midi] { return midi->isPlaying(); }), 0);
    press(midi, Qt::Key_Escape);
    answers.messages.clear();
    hold(midi, Qt::Key_Space, Qt::ShiftModifier, [] { return true; });
    ASSERT_EQ(answers.messages.size(), 1u) << "Sync Play tried once";
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Error in Sync Playback");
}

// Times typed into the audio window's boxes and not yet confirmed with Tab
// or Return are what the keys use, as the boxes show them: the end box
// clicked, Ctrl+A, 1.5, Space plays 0.5-1.5 s; Ctrl+A, 1.2, Ctrl+Return
// transcribes 0.5-1.2 s.
TEST_F(WindowKeysTest, TypedEndIsWhatSpaceAndCtrlReturnTake)
{
    Data::AlgorithmSettings = halgdat();
    Data::AlgorithmSettings.MIDI_AutoDetermineKey = 0;
    const std::string wav = dir + "tune.wav";
    synth::TSignal signal(3.5);
    signal.note(60, 0.6, 0.4, 0.3).note(64, 1.6, 0.4, 0.3).note(67, 2.4, 0.4, 0.3);
    synth::writeWav16(wav, signal);
    auto* audio = open<TChildW>(wav);
    ASSERT_NE(audio, nullptr);
    auto* begin = audio->findChild<QDoubleSpinBox*>("BegPosSpin");
    auto* end = audio->findChild<QDoubleSpinBox*>("EndPosSpin");
    const std::shared_ptr<TWavData> document = audio->getWavData();
    auto typeInto = [](QDoubleSpinBox* box, const char* text, Qt::Key key) {
        QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        if (key != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), key);
    };
    using Range = std::pair<std::int64_t, std::int64_t>;
    auto selection = [&document] { return Range(document->selectionBegin, document->selectionEnd); };
    // 0.5-3.005 s, taken.
    typeInto(begin, "0.5", Qt::Key_Return);
    typeInto(end, "3.005", Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return selection() == Range(11025, 66260); }));

    typeInto(end, "1.5", Qt::Key_unknown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_EQ(audio->getPlayer().GetSelectionBeginMs(), 500u);
    EXPECT_EQ(audio->getPlayer().GetSelectionEndMs(), 1500u);
    EXPECT_EQ(selection(), Range(11025, 33075));
    EXPECT_EQ(end->text(), "1.500");
    audio->Stop();

    typeInto(end, "1.2", Qt::Key_unknown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    TChildM* midi = nullptr;
    for (TMDIChild* window : TMainWindow::MDI.getWindows())
        if (auto* m = qobject_cast<TChildM*>(window))
            midi = m;
    ASSERT_NE(midi, nullptr) << "the transcription opened its window";
    const std::shared_ptr<TGSData> range = midi->getMidData()->spectrogram;
    ASSERT_TRUE(range);
    EXPECT_EQ(Range(range->begin, range->end), Range(11025, 26460));
    EXPECT_EQ(begin->text(), "0.500");
    EXPECT_EQ(end->text(), "1.200");
    // The notes came from there: the first tone, not the later ones.
    std::set<int> keys;
    for (const TNote* note : midi->getMidData()->notes->getNoteSet())
        keys.insert(note->key + 24);
    EXPECT_EQ(keys, std::set<int>{60});

    // From Start keeps the end being typed, To End the begin.
    audio->activateWindow();
    ASSERT_TRUE(waitFor([audio] { return audio->isActiveWindow(); }));
    typeInto(end, "2", Qt::Key_unknown);
    audio->findChild<QAction*>("doSelectFromStart")->trigger();
    EXPECT_EQ(selection(), Range(0, 44100));
    typeInto(begin, "1", Qt::Key_unknown);
    audio->findChild<QAction*>("doSelectToEnd")->trigger();
    EXPECT_EQ(selection(), Range(22050, document->sampleCount));
    EXPECT_EQ(begin->text(), "1.000");
}

// A take (an unsaved recording) is marked until it is saved; a file that
// was opened is not. A "[*]" in a file name stays in the title as it is.
TEST_F(WindowKeysTest, AudioWindowsShowWhetherTheirAudioIsSaved)
{
    const hfilename recording = hfile::createTemporary("Record", "wav");
    synth::writeWav16(recording.str(), synth::TSignal(0.5));
    std::shared_ptr<TWavData> take;
    TWavData::New(recording, take, true);
    TChildW* window = MDIFactory::showWavWindow(take);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(shownTitle(window), window->caption() + "*");
    // The Window menu and the close question name the window without the
    // mark's place holder.
    QMenu* windowMenu = MainWindow->findChild<QMenu*>("MenuWindows");
    auto entry = [windowMenu, window] {
        emit windowMenu->aboutToShow();
        for (QAction* action : windowMenu->actions())
            if (action->data().value<QObject*>() == window)
                return action->text();
        return QString();
    };
    EXPECT_EQ(entry(), window->caption());
    answers.messageAnswers.push_back(QMessageBox::No);
    EXPECT_TRUE(window->askSaveFile());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, "Save " + window->caption() + "?");
    EXPECT_FALSE(window->caption().contains("[*]"));

    answers.fileAnswers.push_back({QString::fromStdString(dir + "take [*].wav")});
    ASSERT_TRUE(window->saveAsWindow());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->caption().toStdString(), dir + "take [*].wav");
    EXPECT_EQ(shownTitle(window), window->caption());
    EXPECT_EQ(entry(), window->caption());
}

}  // namespace
}  // namespace ruvo::test
