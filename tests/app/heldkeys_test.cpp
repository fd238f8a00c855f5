// SPDX-License-Identifier: GPL-3.0-or-later
// Keys held down on a real X server: the server repeats them (a release and
// a press with the same time), and Qt flags only some of the repeats as
// such. Each key that starts, pauses or switches something, and each tap,
// counts a held key as one press; a quick double tap is two. The keys are
// pressed through the server (XTEST) into windows that the window manager
// has made active; each hold lasts until the program has taken repeats that
// Qt did not flag, the ones a toggle can mistake for new presses. Run by
// CTest as held_keys_under_openbox (tests/support/under_window_manager.sh);
// elsewhere these tests skip. The program counts held keys once from its
// start-up on; the window tests turn that on as it does.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/childm.h"
#include "app/childw.h"
#include "app/commandlinefiles.h"
#include "app/mdifactory.h"
#include "devices/devicecatalogue.h"
#include "dialogs/latencyform.h"
#include "dialogs/midipropertyform.h"
#include "dialogs/optionsform.h"
#include "dialogs/showfeaturesform.h"
#include "dialogs/waverecorderform.h"
#include "foundation/dialoghelpers.h"
#include "foundation/filedialog.h"
#include "foundation/heldkeys.h"
#include "foundation/hfile.h"
#include "realtime/formrealtime.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/server_keys.h"
#include "tests/support/test_util.h"

namespace ruvo::test {
namespace {

constexpr int kRate = 44100;
// Repeats each hold waits for, and how many of them Qt must have left
// unflagged.
constexpr int kRepeats = 12;
constexpr int kUnflagged = 3;

bool waitUntil(const std::function<bool()>& done)
{
    // Bounded only against a hang: each round waits for the window system.
    for (int i = 0; i < 4000 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The window has the server's keyboard focus (the toolkit's active window
// follows the server's focus events): what the keyboard types goes there.
// Asked again now and then: a window mapped after the request (one opened
// just before) may take the focus that the window manager gave.
bool waitUntilFocused(QWidget* window)
{
    int round = 0;
    return waitUntil([window, &round] {
        if (round++ % 100 == 0)
            window->activateWindow();
        return window->isActiveWindow() && QGuiApplication::focusWindow() == window->windowHandle();
    });
}

// The box `name` of the dialog, shown as the focused window, with the keys.
template <class Box>
Box* focusedIn(QDialog* dialog, const char* name)
{
    dialog->show();
    EXPECT_TRUE(waitUntilFocused(dialog));
    auto* box = dialog->findChild<Box*>(QString::fromLatin1(name));
    box->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(waitUntil([box] { return box->hasFocus(); }));
    return box;
}

// A stereo file whose frames count themselves (left = frame % 16000, right =
// frame / 16000): a take of it is one unbroken run of consecutive frames.
std::string countingFile(const std::string& dir, int frames)
{
    std::vector<short> samples(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        samples[2 * f] = static_cast<short>(f % 16000);
        samples[2 * f + 1] = static_cast<short>(f / 16000);
    }
    const std::string path = dir + "count.wav";
    EXPECT_TRUE(writeSndfile(path, samples, kRate, 2));
    return path;
}

// Where the take of the counting file jumps: the frame numbers before each
// gap (none for one unbroken run).
std::vector<long> gapsIn(const std::vector<short>& samples)
{
    std::vector<long> gaps;
    for (std::size_t i = 2; i + 1 < samples.size(); i += 2) {
        const long previous = samples[i - 1] * 16000L + samples[i - 2];
        const long frame = samples[i + 1] * 16000L + samples[i];
        if (frame != previous + 1)
            gaps.push_back(previous);
    }
    return gaps;
}

// The name box of the toolkit's file dialog, and its list of matching
// names (a window of its own), once the dialog is the focused window with
// the keys in the box and shows `shown` among the files of its folder.
struct TNameBox
{
    QLineEdit* edit = nullptr;
    QWidget* list = nullptr;
};
TNameBox nameBoxShowing(QFileDialog* box, const QString& shown)
{
    TNameBox name;
    name.edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* files = box->findChild<QListView*>(QStringLiteral("listView"));
    EXPECT_TRUE(name.edit && files && name.edit->completer());
    if (!name.edit || !files || !name.edit->completer())
        return {};
    name.list = name.edit->completer()->popup();
    EXPECT_TRUE(waitUntilFocused(box));
    EXPECT_TRUE(waitUntil([&] {
        if (!name.edit->hasFocus())
            name.edit->setFocus(Qt::OtherFocusReason);
        const QAbstractItemModel* model = files->model();
        bool listed = false;
        for (int row = 0; model && row < model->rowCount(files->rootIndex()); ++row)
            listed = listed || model->index(row, 0, files->rootIndex()).data().toString() == shown;
        return listed && name.edit->hasFocus();
    })) << "the dialog does not show " << shown.toStdString();
    return name;
}

// Keys pressed through the X server.
class ServerKeysFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        // First: the fixture's tear-down puts back what this saves, also
        // after a skip.
        ShellFixture::SetUp();
        skipUnlessUnderWindowManager("held_keys_under_openbox");
        if (IsSkipped())
            return;
        keyboard = std::make_unique<ServerKeyboard>();
        if (!keyboard->usable())
            GTEST_SKIP() << "the X server has no XTEST extension";
    }
    void TearDown() override
    {
        keyboard.reset();
        ShellFixture::TearDown();
        // Children of the main window, gone with it.
        WaveRecForm = nullptr;
        LatencyForm = nullptr;
        Options = nullptr;
        MidiPropertyForm = nullptr;
        ShowFeaturesForm = nullptr;
        gui::dialogs::stopPlacingDialogs();
        gui::keys::stopCountingHeldKeys();
    }

    // Holds `key` (with `modifiers`) in the focused window until the
    // program has taken the repeats it needs; `holds` is asked after the
    // press and after every repeat, and once more when the key is up again.
    // The number of times it did not hold.
    int hold(const char* key, std::initializer_list<const char*> modifiers, const std::function<bool()>& holds)
    {
        int broken = 0;
        keyboard->press(key, modifiers);
        const ServerKeyboard::Taken taken = keyboard->holdUntil(kRepeats, kUnflagged, [&] { broken += !holds(); });
        keyboard->release();
        EXPECT_TRUE(taken.pressed) << key;
        EXPECT_GE(taken.repeats, kRepeats) << key;
        broken += !holds();
        return broken;
    }

    // The recorder as the program makes it, on "Virtual Input" playing the
    // counting file in real time.
    TWaveRecForm* makeRecorder()
    {
        input = std::make_unique<ScopedEnv>("RUVO_VIRTUAL_INPUT", countingFile(dir, kRate * 120).c_str());
        rates = std::make_unique<ScopedEnv>("RUVO_VIRTUAL_RATES", "44100,48000");
        audio::devices::initialize();
        Data::Options.audioInputDevice = "Virtual Input";
        hfile::setTempDir(dir);
        WaveRecorderModule.data = TWaveRecorderModule::TData();
        WaveRecorderModule.data.sampleRate = kRate;
        WaveRecForm = new TWaveRecForm(MainWindow);
        return WaveRecForm;
    }

    // Holds `key` in the focused list or table, whose current row is the
    // first, until the program has taken `repeats` repeats: the rows it
    // moved, and the presses it took.
    std::pair<int, int> moveDownIn(QAbstractItemView* view, int repeats)
    {
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        keyboard->press("Down");
        keyboard->holdUntil(repeats, 0);
        keyboard->release();
        return {view->currentIndex().row(), 1 + keyboard->taken().repeats};
    }

    std::unique_ptr<ServerKeyboard> keyboard;
    std::unique_ptr<ScopedEnv> input;
    std::unique_ptr<ScopedEnv> rates;
};

// The program's windows, made as its start-up makes them, with the main
// window shown and in use.
class HeldKeysInWindows : public ServerKeysFixture
{
protected:
    void SetUp() override
    {
        ServerKeysFixture::SetUp();
        if (IsSkipped())
            return;
        gui::keys::countHeldKeysOnce();
        Data::Options.startUpWithWizard = false;
        Data::Options.showNews = false;
        gui::dialogs::placeDialogsOverTheirWindows();
        makeMainWindow();
        MainWindow->show();
        ASSERT_TRUE(waitUntilFocused(MainWindow));
    }
};

// The program started as main starts it.
using HeldKeysInTheProgram = ServerKeysFixture;

// A MIDI file named on the command line: Space held in its window plays on.
TEST_F(HeldKeysInTheProgram, SpaceHeldInTheWindowOfAFileNamedOnTheCommandLinePlaysOn)
{
    const std::string path = makeMidi("steps.mid", 80);
    Data::TOptions options;
    options.showNews = false;
    options.startUpWithWizard = false;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    gApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    bool focused = false;
    int broken = -1;
    bool playing = false;
    std::function<void()> whenOpen = [&] {
        TChildM* midi = nullptr;
        for (TMDIChild* window : TMainWindow::MDI.getWindows())
            if (auto* m = qobject_cast<TChildM*>(window))
                midi = m;
        TCommandLineFiles* files = MainWindow ? MainWindow->commandLineFiles() : nullptr;
        if (!midi || !files || files->isRunning()) {
            QTimer::singleShot(20, whenOpen);
            return;
        }
        focused = waitUntilFocused(midi);
        if (focused) {
            broken = hold("space", {}, [midi] { return midi->isPlaying(); });
            playing = midi->isPlaying();
        }
        TMDIChild::noToAll = true;
        MainWindow->findChild<QAction*>("doExit")->trigger();
    };
    QTimer::singleShot(20, whenOpen);
    EXPECT_EQ(startup::run({"ruvo", path}), 0);
    ASSERT_TRUE(focused);
    EXPECT_EQ(broken, 0) << "paused by the held key";
    EXPECT_TRUE(playing);
}

// R held in the recorder starts the take once; the take goes on while the
// key is held and after it is let go, one unbroken run of the input.
TEST_F(HeldKeysInWindows, RHeldInTheRecorderRecordsOnce)
{
    TWaveRecForm* form = makeRecorder();
    int broken = -1;
    answers.modalScripts.push_back([&](QDialog* dialog) {
        dialog->show();
        EXPECT_TRUE(waitUntilFocused(dialog));
        broken = hold("r", {}, [form] { return form->recorder().GetState() == 2; });
        EXPECT_EQ(form->recorder().GetState(), 2) << "recording when let go";
        QTest::mouseClick(form->DoneBtn, Qt::LeftButton);
        waitUntil([dialog] { return !dialog->isVisible(); });
        return dialog->result();
    });
    ASSERT_EQ(WaveRecorderModule.recordWave(), int(QDialog::Accepted));
    EXPECT_EQ(broken, 0) << "the held key paused the take";
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<short> samples = readSndfile(file.str());
    EXPECT_GT(samples.size(), 2u * kRate / 10);
    EXPECT_EQ(gapsIn(samples), std::vector<long>()) << "the take has gaps";
}

// Ctrl+R held in the main window opens the recorder; the key's repeats do
// not reach it, and nothing is recorded.
TEST_F(HeldKeysInWindows, CtrlRHeldInTheMainWindowOpensTheRecorderOnly)
{
    TWaveRecForm* form = makeRecorder();
    int recording = -1;
    answers.modalScripts.push_back([&](QDialog* dialog) {
        dialog->show();
        EXPECT_TRUE(waitUntilFocused(dialog));
        // The press opened it; its repeats come here now.
        recording = 0;
        keyboard->holdUntil(kRepeats, kUnflagged, [&] { recording += form->recorder().GetState() != 0; });
        keyboard->release();
        recording += form->recorder().GetState() != 0;
        dialog->reject();
        return dialog->result();
    });
    keyboard->press("r", {"Control_L"});
    EXPECT_TRUE(waitUntil([&] { return answers.modalScripts.empty() && !form->isVisible(); }));
    EXPECT_EQ(answers.modalRuns, QStringList{form->objectName()}) << "opened once";
    EXPECT_EQ(recording, 0) << "the repeats recorded";
}

// Space held in the MIDI window plays on; let go, it still plays. A quick
// double tap pauses and plays again, one tap pauses.
TEST_F(HeldKeysInWindows, SpaceHeldInTheMidiWindowPlaysOn)
{
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("steps.mid", 80)), false));
    auto* midi = qobject_cast<TChildM*>(*TMainWindow::MDI.getWindows().begin());
    ASSERT_NE(midi, nullptr);
    ASSERT_TRUE(waitUntilFocused(midi));
    EXPECT_EQ(hold("space", {}, [midi] { return midi->isPlaying(); }), 0) << "paused by the held key";
    EXPECT_TRUE(midi->isPlaying());
    keyboard->tap("space", 2);
    EXPECT_TRUE(midi->isPlaying()) << "a double tap pauses and plays again";
    keyboard->tap("space", 1);
    EXPECT_FALSE(midi->isPlaying());
}

// Ctrl+W held closes the document window it was pressed in; the next window
// in use does not get the repeats.
TEST_F(HeldKeysInWindows, CtrlWHeldClosesOneWindow)
{
    for (const char* name : {"one.mid", "two.mid"})
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi(name, 3)), false));
    ASSERT_EQ(TMainWindow::MDI.getWindows().size(), 2u);
    for (TMDIChild* window : TMainWindow::MDI.getWindows())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TMDIChild* first = *TMainWindow::MDI.getWindows().begin();
    ASSERT_TRUE(waitUntilFocused(first));
    EXPECT_EQ(hold("w", {"Control_L"}, [] { return TMainWindow::MDI.getWindows().size() >= 1; }), 0);
    EXPECT_EQ(TMainWindow::MDI.getWindows().size(), 1u);
}

// R held in live recognition starts one take, which goes on while the key is
// held and after it is let go; the next tap stops it.
TEST_F(HeldKeysInWindows, RHeldInLiveRecognitionRecordsOnce)
{
    audio::devices::initialize();
    Data::Options.audioInputDevice = "Virtual Input";
    Data::Options.midiOutputDevice = "Virtual MIDI Out 1";
    RealTimeModule.data = TRealTimeModule::TData();
    std::unique_ptr<TFormRealTime> form(new TFormRealTime(nullptr));
    RealTimeModule.startRealtime([](int) {});
    ASSERT_TRUE(waitUntilFocused(form.get()));
    TRealTimeRuvo& engine = form->engine();
    EXPECT_EQ(hold("r", {}, [&engine] { return engine.IsRecording(); }), 0) << "the held key stopped the take";
    EXPECT_TRUE(engine.IsRecording());
    keyboard->tap("r", 1);
    EXPECT_FALSE(engine.IsRecording());
    form->close();
}

// The other keys of the document windows that start or switch something:
// in the audio window Space plays on, Shift+Space plays the whole file on,
// Ctrl+L switches slow playback once; in the MIDI window Shift+Space tries
// Sync Play once.
TEST_F(HeldKeysInWindows, DocumentWindowKeysHeldCountOnce)
{
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeWav("tone.wav", 60.0)), false));
    auto* audio = qobject_cast<TChildW*>(*TMainWindow::MDI.getWindows().begin());
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(waitUntilFocused(audio));
    QAction* playAll = audio->findChild<QAction*>("doPlayAll");
    QAction* slow = audio->findChild<QAction*>("doSetSlowPlayback");
    EXPECT_EQ(hold("space", {}, [audio] { return audio->isPlaying(); }), 0) << "Space";
    audio->Stop();
    EXPECT_EQ(hold("space", {"Shift_L"}, [&] { return audio->isPlaying() && !playAll->isEnabled(); }), 0)
        << "Shift+Space";
    audio->Stop();
    EXPECT_EQ(hold("l", {"Control_L"}, [slow] { return slow->isChecked(); }), 0) << "Ctrl+L";
    audio->close();
    ASSERT_TRUE(waitUntil([] { return TMainWindow::MDI.getWindows().empty(); }));

    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("steps.mid", 80)), false));
    auto* midi = qobject_cast<TChildM*>(*TMainWindow::MDI.getWindows().begin());
    ASSERT_NE(midi, nullptr);
    ASSERT_TRUE(waitUntilFocused(midi));
    answers.messages.clear();
    hold("space", {"Shift_L"}, [] { return true; });
    ASSERT_EQ(answers.messages.size(), 1u) << "Sync Play tried once";
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Error in Sync Playback");
}

// A latency calibration opened from the options: a held tap key (a letter,
// or Space on the focused Tap button) is one tap, a quick double tap two; a
// held Escape stops the calibration and leaves both dialogs open; a later
// Escape closes the calibration only.
TEST_F(HeldKeysInWindows, TapsAndEscapeHeldInACalibration)
{
    Options = new TOptionsForm(MainWindow);
    LatencyForm = new TLatencyForm(MainWindow);
    TLatencyForm* form = LatencyForm;
    // Silent clicks, longer than the holds take; every tap lands 120 ms
    // after a click.
    const std::string clicks = dir + "clicks.wav";
    synth::writeWav16(clicks, synth::TSignal(300.0, 8000));
    form->setClickFile(hfilename(clicks));
    form->setPositionSource([] { return std::int64_t(820); });
    Data::Options.audioOutputDevice = "Virtual Output";

    bool optionsOpen = false;
    answers.modalScripts.push_back([&](QDialog* options) {
        options->show();
        EXPECT_TRUE(waitUntilFocused(options));
        options->findChild<QPushButton*>("CalibrateWaveBtn")->click();
        optionsOpen = options->isVisible();
        options->reject();
        return options->result();
    });
    answers.modalScripts.push_back([&](QDialog* latency) {
        latency->show();
        EXPECT_TRUE(waitUntilFocused(latency));
        auto* tap = latency->findChild<QPushButton*>("TapBtn");
        for (const char* key : {"a", "space"}) {
            SCOPED_TRACE(key);
            QTest::mouseClick(latency->findChild<QPushButton*>("StartBtn"), Qt::LeftButton);
            EXPECT_TRUE(form->isTapping());
            EXPECT_EQ(QApplication::focusWidget(), tap);
            EXPECT_EQ(hold(key, {}, [form] { return form->taps().size() <= 1; }), 0) << "a repeat tapped";
            EXPECT_EQ(form->taps(), std::vector<std::int32_t>{120});
            keyboard->tap(key, 2);
            EXPECT_EQ(form->taps().size(), 3u) << "a double tap taps twice";
            QTest::mouseClick(latency->findChild<QPushButton*>("StopBtn"), Qt::LeftButton);
        }
        QTest::mouseClick(latency->findChild<QPushButton*>("StartBtn"), Qt::LeftButton);
        EXPECT_EQ(hold("Escape", {}, [&] { return latency->isVisible() && Options->isVisible(); }), 0)
            << "the held Escape closed a dialog";
        EXPECT_FALSE(form->isTapping());
        EXPECT_TRUE(latency->isVisible());
        keyboard->tap("Escape", 1);
        EXPECT_FALSE(latency->isVisible());
        return latency->result();
    });
    OptionsManager::showModal(OptionsManager::TabMisc);
    EXPECT_TRUE(answers.modalScripts.empty());
    EXPECT_TRUE(optionsOpen) << "the Escape reached the options";
}

// Keys held in the name box of the Open dialog, whose folder holds a name
// beginning like the text: BackSpace deletes on while the list of matching
// names opens and stays open, and the box empties; a letter pressed while
// the list is open, which closes it, types on; Escape held in the open list
// closes the list only, and the dialog stays.
TEST_F(HeldKeysInWindows, KeysHeldInTheOpenDialogsNameBoxGoOnAsItsListOpensAndCloses)
{
    const QString folder = QString::fromStdString(dir) + QStringLiteral("names");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeToneWav((folder + QStringLiteral("/song.wav")).toStdString(), 0.1);
    TFileDialog::mDefaultSaveDirectory = folder;
    MainWindow->openDialog()->mStartPath = folder;
    const QString text = QStringLiteral("song.wav and more");
    bool listOpened = false;
    int repeatsInTheList = 0;
    QString deleted = text;
    QString typed;
    int presses = 0;
    answers.realDialogScripts.push_back([&](QFileDialog* box) {
        const TNameBox name = nameBoxShowing(box, QStringLiteral("song.wav"));
        if (!name.edit)
            return;
        name.edit->setText(text);
        keyboard->press("BackSpace");
        // Every character's press, and a few more.
        keyboard->holdUntil(text.size() + 3, 0, [&] {
            if (name.list->isVisible()) {
                repeatsInTheList += listOpened;
                listOpened = true;
            }
        });
        keyboard->release();
        deleted = name.edit->text();

        const auto openTheList = [&] {
            name.edit->clear();
            keyboard->tap("s", 1);
            return waitUntil([&] { return name.list->isVisible(); });
        };
        EXPECT_TRUE(openTheList()) << "no list for \"s\"";
        keyboard->press("x");
        keyboard->holdUntil(kRepeats, 0);
        keyboard->release();
        presses = 1 + keyboard->taken().repeats;
        typed = name.edit->text();
        EXPECT_FALSE(name.list->isVisible());

        EXPECT_TRUE(openTheList()) << "no list for \"s\"";
        EXPECT_EQ(hold("Escape", {}, [box] { return box->isVisible(); }), 0) << "the held Escape closed the dialog";
        EXPECT_FALSE(name.list->isVisible());
        box->reject();
    });
    MainWindow->findChild<QAction*>(QStringLiteral("doOpenFile"))->trigger();
    EXPECT_TRUE(answers.realDialogScripts.empty());
    EXPECT_TRUE(listOpened) << "the list of matching names never opened";
    EXPECT_GT(repeatsInTheList, 0);
    EXPECT_EQ(deleted.toStdString(), "") << "the held BackSpace stopped";
    EXPECT_EQ(typed.toStdString(), "s" + std::string(std::size_t(presses), 'x')) << "the held X stopped";
}

// B held in the recorder's name dialog, whose folder holds a name beginning
// with it: the press opens the list of matching names and every repeat
// types one more letter; the take is recorded under the name typed.
TEST_F(HeldKeysInWindows, ALetterHeldInTheRecordersNameDialogTypesAtEveryRepeat)
{
    TWaveRecForm* form = makeRecorder();
    Data::Options.recordToTemporaryFiles = false;
    const QString folder = QString::fromStdString(dir) + QStringLiteral("takes");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeToneWav((folder + QStringLiteral("/bass.wav")).toStdString(), 0.1);
    TFileDialog::mDefaultSaveDirectory = folder;
    bool listOpened = false;
    int presses = 0;
    answers.realDialogScripts.push_back([&](QFileDialog* box) {
        const TNameBox name = nameBoxShowing(box, QStringLiteral("bass.wav"));
        if (!name.edit)
            return;
        name.edit->clear();
        keyboard->press("b");
        keyboard->holdUntil(kRepeats, 0, [&] { listOpened = listOpened || name.list->isVisible(); });
        keyboard->release();
        presses = 1 + keyboard->taken().repeats;
        name.list->hide();
        QTest::keyClick(name.edit, Qt::Key_Return);
    });
    answers.modalScripts.push_back([&](QDialog* dialog) {
        dialog->show();
        EXPECT_TRUE(waitUntilFocused(dialog));
        form->findChild<QAction*>(QStringLiteral("doRecord"))->trigger();
        // Some audio in the take: Done keeps it.
        EXPECT_TRUE(waitUntil([form] { return form->recorder().GetBytesWritten() > 0; })) << "not recording";
        QTest::mouseClick(form->DoneBtn, Qt::LeftButton);
        waitUntil([dialog] { return !dialog->isVisible(); });
        return dialog->result();
    });
    const int recorded = WaveRecorderModule.recordWave();
    ASSERT_EQ(recorded, int(QDialog::Accepted));
    EXPECT_TRUE(listOpened) << "the list of matching names never opened";
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_FALSE(temporary);
    const std::string typed = folder.toStdString() + "/" + std::string(std::size_t(presses), 'b') + ".wav";
    EXPECT_EQ(file.str(), typed) << "the letter held " << presses << " presses long";
    EXPECT_FALSE(readSndfile(file.str()).empty());
}

// The main window's menu bar opened with Alt+F: Right held opens the next
// menu at its press and at every repeat, and a menu stays open while it is
// held; so does Left, the other way.
TEST_F(HeldKeysInWindows, RightHeldInTheOpenMenuBarOpensOneMenuAfterAnother)
{
    QMenuBar* bar = MainWindow->appMenu();
    QObject counting;
    int opened = 0;
    QMenu* first = nullptr;
    for (QAction* action : bar->actions()) {
        if (QMenu* menu = action->menu()) {
            first = first ? first : menu;
            QObject::connect(menu, &QMenu::aboutToShow, &counting, [&opened] { ++opened; });
        }
    }
    ASSERT_NE(first, nullptr);
    keyboard->press("f", {"Alt_L"});
    keyboard->release();
    ASSERT_TRUE(waitUntil([first] { return first->isVisible(); })) << "Alt+F opened no menu";
    for (const char* key : {"Right", "Left"}) {
        SCOPED_TRACE(key);
        opened = 0;
        int closed = 0;
        keyboard->press(key);
        keyboard->holdUntil(kRepeats, kUnflagged, [&closed] { closed += QApplication::activePopupWidget() == nullptr; });
        keyboard->release();
        const int presses = 1 + keyboard->taken().repeats;
        EXPECT_EQ(opened, presses) << "menus opened by the held key";
        EXPECT_EQ(closed, 0) << "no menu open while the key was held";
    }
    while (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
}

// A key held in a document window, and the window's Playback menu opened
// with the mouse while it stays down: the repeats move nothing in the menu
// and start none of its commands. A key that plays plays on (Space and
// Shift+Space, the whole file, in the audio window; Space in the MIDI
// window); P, which does nothing there, is not taken as the menu's
// mnemonic of Play.
TEST_F(HeldKeysInWindows, KeysHeldAsAMenuOpensMoveNothingInIt)
{
    const struct
    {
        bool audio;
        const char* key;
        std::initializer_list<const char*> modifiers;
        bool plays;
    } cases[] = {{true, "space", {}, true}, {true, "space", {"Shift_L"}, true}, {false, "space", {}, true},
                 {false, "p", {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.audio ? "audio window, " : "MIDI window, ") +
                     (c.modifiers.size() ? "Shift+" : "") + c.key);
        const std::string file = c.audio ? makeWav("tone.wav", 60.0) : makeMidi("steps.mid", 80);
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(file), false));
        TMDIChild* window = *TMainWindow::MDI.getWindows().begin();
        ASSERT_TRUE(waitUntilFocused(window));
        const auto playing = [window] {
            if (auto* audio = qobject_cast<TChildW*>(window))
                return audio->isPlaying();
            return qobject_cast<TChildM*>(window)->isPlaying();
        };
        auto* playback = window->findChild<QMenu*>(QStringLiteral("menuPlayback"));
        auto* bar = window->findChild<QMenuBar*>();
        ASSERT_TRUE(playback && bar);
        QObject counting;
        int triggered = 0;
        QObject::connect(playback, &QMenu::triggered, &counting, [&triggered] { ++triggered; });
        int switched = 0;
        int moved = 0;
        keyboard->press(c.key, c.modifiers);
        keyboard->holdUntil(2, 0, [&] { switched += playing() != c.plays; });
        keyboard->click(bar->mapToGlobal(bar->actionGeometry(playback->menuAction()).center()));
        EXPECT_TRUE(waitUntil([playback] { return playback->isVisible(); })) << "the click opened no menu";
        // The press played through the menu's command (the window's key).
        triggered = 0;
        const int before = keyboard->taken().repeats;
        keyboard->holdUntil(before + kRepeats, 0, [&] {
            switched += playing() != c.plays;
            moved += playback->activeAction() != nullptr;
        });
        keyboard->release();
        EXPECT_GE(keyboard->taken().repeats, before + kRepeats);
        EXPECT_EQ(moved, 0) << "the repeats moved the menu's highlight to "
                            << (playback->activeAction() ? playback->activeAction()->text().toStdString() : "");
        EXPECT_EQ(playback->activeAction(), nullptr);
        EXPECT_EQ(triggered, 0) << "the repeats started a command of the menu";
        EXPECT_TRUE(playback->isVisible());
        EXPECT_EQ(switched, 0) << "playing switched by the held key";
        EXPECT_EQ(playing(), c.plays);
        playback->close();
        window->close();
        ASSERT_TRUE(waitUntil([] { return TMainWindow::MDI.getWindows().empty(); }));
    }
}

// In a MIDI file's Properties, Down held in the open list of keys moves on
// at every repeat, and in the table of likely keys that Analyse shows it
// moves to the last row.
TEST_F(HeldKeysInWindows, DownHeldMovesOnInAComboBoxsOpenListAndInATable)
{
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("steps.mid", 40)), false));
    auto* midi = qobject_cast<TChildM*>(*TMainWindow::MDI.getWindows().begin());
    ASSERT_NE(midi, nullptr);
    ASSERT_TRUE(waitUntilFocused(midi));
    MidiPropertyForm = new TMidiPropertyForm(MainWindow);
    ShowFeaturesForm = new TShowFeaturesForm(MainWindow);
    // Rows moved and presses taken, in the list and in the table.
    std::pair<int, int> inList{-1, 0}, inTable{-1, 0};
    int listRows = 0, tableRows = 0;
    answers.modalScripts.push_back([&](QDialog* properties) {
        auto* keys = focusedIn<QComboBox>(properties, "SMidiKey");
        keyboard->tap("F4", 1);
        EXPECT_TRUE(waitUntil([keys] { return keys->view()->isVisible(); })) << "F4 opened no list";
        listRows = keys->count();
        // Fewer presses than rows below the first.
        inList = moveDownIn(keys->view(), listRows / 2);
        EXPECT_TRUE(keys->view()->isVisible());
        keys->hidePopup();

        answers.modalScripts.push_back([&](QDialog* analysis) {
            auto* table = focusedIn<QTableView>(analysis, "KeyGrid");
            // A few rows (the likely keys): held to the last.
            tableRows = table->model()->rowCount();
            inTable = moveDownIn(table, tableRows + 2);
            analysis->reject();
            return analysis->result();
        });
        QTest::mouseClick(properties->findChild<QPushButton*>(QStringLiteral("DetectBtn")), Qt::LeftButton);
        properties->reject();
        return properties->result();
    });
    midi->findChild<QAction*>(QStringLiteral("doProperty"))->trigger();
    EXPECT_TRUE(answers.modalScripts.empty());
    EXPECT_EQ(inList.first, std::min(inList.second, listRows - 1)) << inList.second << " presses in the open list";
    EXPECT_GT(inList.second, 3);
    EXPECT_GE(tableRows, 3);
    EXPECT_EQ(inTable.first, tableRows - 1) << inTable.second << " presses in the table";
}

}  // namespace
}  // namespace ruvo::test
