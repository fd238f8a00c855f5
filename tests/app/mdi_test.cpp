// SPDX-License-Identifier: GPL-3.0-or-later
// The window factory, the document-window base and the window manager with
// real windows under offscreen Qt; questions and file dialogs are answered
// by script.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/childm.h"
#include "app/childw.h"
#include "app/mdifactory.h"
#include "devices/devicecatalogue.h"
#include "devices/waverecorder.h"
#include "foundation/shellservices.h"
#include "foundation/takenote.h"
#include "model/notes.h"
#include "tests/app/app_fixture.h"
#include "tests/model/midi_bytes.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/synth.h"

using ruvo::test::ShellTest;

namespace {

class MdiTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Records where each save question starts and which filters it
        // offers, then lets the scripted answers reply.
        previousFileHandler = ui::setFileDialogHandler([this](TFileDialog& dialog) {
            startPaths.push_back(dialog.mStartPath.toStdString());
            filtersAsked.push_back(dialog.nameFilters());
            return previousFileHandler(dialog);
        });
    }
    void TearDown() override
    {
        ui::setFileDialogHandler(previousFileHandler);
        ShellTest::TearDown();
    }

    // An unsaved MIDI result shown in its window.
    TChildM* resultWindow(const std::string& source, const std::string& objectName)
    {
        auto notes = std::make_shared<TNotes>();
        notes->InsertNote(0, 22050, 45, 0, 0, 1, 1);
        std::shared_ptr<TMidData> doc;
        TMidData::New(nullptr, notes, nullptr, source, doc);
        TChildM* window = MDIFactory::showMidWindow(doc);
        window->setObjectName(QString::fromStdString(objectName));
        return window;
    }
    TMDIChild* openedWindow(const std::string& path)
    {
        EXPECT_TRUE(MDIFactory::showWindow(path, false));
        return registry.findWindow(hfilename(path).expandAndCanonize());
    }
    std::vector<TMDIChild*> openWindows() const
    {
        return std::vector<TMDIChild*>(manager.getWindows().begin(), manager.getWindows().end());
    }
    void answer(std::initializer_list<int> buttons)
    {
        for (int b : buttons)
            answers.messageAnswers.push_back(b);
    }

    ui::FileDialogHandler previousFileHandler;
    std::vector<std::string> startPaths;
    std::vector<QStringList> filtersAsked;
};

// A window whose close is accepted but that never leaves the manager.
class StubbornWindow : public TMDIChild
{
public:
    explicit StubbornWindow(std::shared_ptr<TWinData> doc) : TMDIChild(std::move(doc)) {}
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// A window with menus of its own and a name proposal of its own, saved only
// through Save As.
class ToolWindow : public TMDIChild
{
public:
    explicit ToolWindow(std::shared_ptr<TWinData> doc) : TMDIChild(std::move(doc))
    {
        setObjectName("tool");
        menuBar()->addMenu("Tools")->addAction("Measure");
        menuBar()->addMenu("View");
        saveDialog.reset(xInitSaveDialog(this, "Save"));
        saveDialog->setNameFilters({"Tool files (*.tool)"});
    }
    bool canSaveInPlace() override { return false; }
    hfilename suggestNewFileName() override { return proposal; }
    bool saveFile(const hfilename& path) override
    {
        saved.push_back(path.str());
        return TMDIChild::saveFile(path);
    }
    hfilename proposal = "other.wav";
    std::vector<std::string> saved;
};

std::vector<std::string> menuTitles(QMenuBar* bar)
{
    std::vector<std::string> titles;
    for (QAction* a : bar->actions())
        titles.push_back(a->text().toStdString());
    return titles;
}

}  // namespace

// Every way opening a file by name fails, each under "Error opening file"
// with the file's name; quietly nothing is shown.
TEST_F(MdiTest, OpeningByNameReportsEachFailure)
{
    const std::string wavBytes = ruvo::test::readText(makeWav("real.wav"));
    writeText(dir + "words.txt", "only words");
    writeText(dir + "bad.wav", "RIFF and then nothing usable");
    writeText(dir + "broken.mid", "MThd but broken");
    {
        // One tick per quarter note of 16.8 s: 5200 quarter notes are 24.2 hours.
        using namespace ruvo::test::midi;
        writeText(dir + "day.mid", str(cat({header(0, 1, 1), track(cat({tempo(0, 0xFFFFFF), event(0, {0x90, 60, 127}),
                                                                         event(5200, {0x80, 60, 0})}))})));
    }
    for (const char* name : {"a.gs", "a.nt", "a.rvne", "a.sce"})
        writeText(dir + name, wavBytes);
    const std::string readerText = hFileInfo::Init(dir + "bad.wav").errorText;
    ASSERT_FALSE(readerText.empty());
    // A folder named like audio, and a pipe that no one writes to (probing
    // it would wait for ever).
    ASSERT_TRUE(hfile::makePath(dir + "folder.wav"));
    ASSERT_EQ(::mkfifo((dir + "pipe.mid").c_str(), 0600), 0);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir + "absent.mid", "File does not exist"},
        {dir + "words.txt", "Unknown file type"},
        {dir + "bad.wav", readerText},
        {dir + "broken.mid", "Error reading MIDI file"},
        {dir + "day.mid", "The MIDI file is longer than 24 hours, the longest the program reads."},
        {dir + "a.gs", "GS files are no longer supported."},
        {dir + "a.nt", "Unknown file type"},
        {dir + "a.rvne", "Unknown file type"},
        {dir + "a.sce", "Unknown file type"},
        {dir + "folder.wav", "This is a folder, not a file: " + dir + "folder.wav"},
        {dir + "pipe.mid", "This is not a regular file: " + dir + "pipe.mid"},
    };
    for (const auto& [path, text] : cases) {
        answers.messages.clear();
        EXPECT_FALSE(MDIFactory::showWindow(path, false)) << path;
        ASSERT_EQ(answers.messages.size(), 1u) << path;
        EXPECT_EQ(answers.messages[0].title.toStdString(), "Error opening file") << path;
        // Named once: a text that names the file already stays as it is.
        const std::string name = hfilename(path).expandAndCanonize().str();
        EXPECT_EQ(answers.messages[0].text.toStdString(),
                  text.find(name) == std::string::npos ? name + ":\n" + text : text)
            << path;

        answers.messages.clear();
        EXPECT_FALSE(MDIFactory::showWindow(path, true)) << path;
        EXPECT_TRUE(answers.messages.empty()) << path;
    }
    EXPECT_TRUE(manager.getWindows().empty());
    EXPECT_TRUE(registry.documents().empty());
}

// An audio and a MIDI file open in their windows; opening a shown file again
// only activates its window; the windows enter the registry, the manager and
// the recent files.
TEST_F(MdiTest, FilesOpenInTheirWindowsOnce)
{
    const std::string wav = makeWav("tone.wav");
    const std::string mid = makeMidi("tune.mid");
    hfile::makePath(dir + "sub");
    TMDIChild* audio = openedWindow(wav);
    TMDIChild* midi = openedWindow(dir + "sub/../tune.mid");
    ASSERT_TRUE(dynamic_cast<TChildW*>(audio));
    ASSERT_TRUE(dynamic_cast<TChildM*>(midi));
    EXPECT_EQ(audio->caption().toStdString(), wav);
    EXPECT_EQ(midi->caption().toStdString(), mid);
    EXPECT_EQ(registry.findWavWindow(), audio);
    EXPECT_EQ(registry.documents().size(), 2u);
    EXPECT_EQ(mainWindow.recent, (std::vector<std::string>{wav, mid}));
    EXPECT_TRUE(answers.messages.empty());

    writeText(mid, "changed on disk, not read again");
    EXPECT_TRUE(MDIFactory::showWindow(mid, false));
    EXPECT_EQ(manager.getWindows().size(), 2u);
    EXPECT_TRUE(answers.messages.empty());

    // A MIDI window keeps its size and has no maximise button; an audio
    // window can be resized.
    EXPECT_EQ(midi->minimumSize(), midi->maximumSize());
    EXPECT_FALSE(midi->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(midi->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_NE(audio->minimumSize(), audio->maximumSize());

    // Showing a document that has a window already is refused by the MIDI
    // window and ignored for audio.
    auto midiDoc = std::static_pointer_cast<TMidData>(midi->getData());
    bool thrownText = false;
    try {
        MDIFactory::showWindow(midiDoc);
    } catch (const char* text) {
        thrownText = std::string(text) == "Window is already opened on this data.";
    }
    EXPECT_TRUE(thrownText);
    EXPECT_EQ(MDIFactory::showWavWindow(std::static_pointer_cast<TWavData>(audio->getData())), nullptr);

    // Closing leaves registry and manager, and clears the back-pointer.
    midi->close();
    settle();
    EXPECT_EQ(midiDoc->window, nullptr);
    EXPECT_EQ(registry.documents().size(), 1u);
    EXPECT_EQ(manager.getWindows().size(), 1u);
}

// A MIDI window saved into a named pipe that a program reads: the reader
// gets the file a save to disk writes, the pipe stays a pipe, and the window
// keeps its own name (a pipe keeps nothing to open again).
TEST_F(MdiTest, AMidiWindowSavedIntoAPipeKeepsItsName)
{
    const std::string mid = makeMidi("tune.mid");
    TMDIChild* midi = openedWindow(mid);
    ASSERT_TRUE(dynamic_cast<TChildM*>(midi));
    std::string got;
    {
        ruvo::test::DrainedPipe reader(dir + "piped.mid");
        ASSERT_TRUE(reader.ready());
        answers.fileAnswers.push_back({QString::fromStdString(dir + "piped.mid")});
        EXPECT_TRUE(midi->saveAsWindow());
        ASSERT_EQ(ruvo::test::fileKind(dir + "piped.mid"), static_cast<mode_t>(S_IFIFO));
        got = reader.bytes();
    }
    EXPECT_EQ(midi->caption().toStdString(), mid);
    answers.fileAnswers.push_back({QString::fromStdString(dir + "copy.mid")});
    EXPECT_TRUE(midi->saveAsWindow());
    EXPECT_EQ(got, ruvo::test::readText(dir + "copy.mid"));
    EXPECT_TRUE(answers.messages.empty());
}

// Documents of other kinds are refused; failures of a result's window are
// shown under "MIDI Window Error".
TEST_F(MdiTest, ShowingDocumentsOfOtherKinds)
{
    EXPECT_EQ(ruvo::test::errorOf<std::runtime_error>([] { MDIFactory::showWindow(std::shared_ptr<TWinData>()); }),
              "Internal error. No data.");
    std::shared_ptr<TGSData> gs;
    TGSData::New(nullptr, nullptr, "x", 0, 0, gs);
    EXPECT_EQ(ruvo::test::errorOf<std::runtime_error>([&] { MDIFactory::showWindow(gs); }),
              "GS files are no longer supported.");

    MDIFactory::showSafeMIDIWindow(gs);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title.toStdString(), "MIDI Window Error");
    EXPECT_EQ(answers.messages[0].text.toStdString(), "GS files are no longer supported.");
    EXPECT_TRUE(manager.getWindows().empty());
}

// One audio window at a time: asked first (No keeps the first and opens
// nothing, still a success), or closed at once when the option is off.
TEST_F(MdiTest, OneAudioWindowAtATime)
{
    const std::string first = makeWav("first.wav"), second = makeWav("second.wav");
    TMDIChild* window = openedWindow(first);
    ASSERT_TRUE(window);

    answer({QMessageBox::No});
    EXPECT_TRUE(MDIFactory::showWindow(second, false));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "Only one Audio file may be opened at a time. Would you like to close the previous Audio file?");
    EXPECT_EQ(answers.messages[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(registry.findWavWindow(), window);
    EXPECT_EQ(manager.getWindows().size(), 1u);

    answer({QMessageBox::Yes});
    EXPECT_TRUE(MDIFactory::showWindow(second, false));
    settle();
    TMDIChild* now = registry.findWavWindow();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->getData()->filePath.str(), second);
    EXPECT_EQ(manager.getWindows().size(), 1u);

    Data::Options.askToClosePreviousWave = false;
    answers.messages.clear();
    EXPECT_TRUE(MDIFactory::showWindow(first, false));
    settle();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(registry.findWavWindow()->getData()->filePath.str(), first);
}

// On the default settings (slowed-down copy made at once): the question
// comes before any decoding, so No leaves no decoded file behind; Yes opens
// the MP3 at once, its slowed-down copy following in the background.
TEST_F(MdiTest, OneAudioWindowQuestionComesBeforeDecoding)
{
    Data::Options.createSlowAudioImmediately = true;
    TMDIChild* window = openedWindow(makeWav("first.wav"));
    ASSERT_TRUE(window);
    const std::string mp3 = makeMp3("second.mp3");
    auto temporaryFiles = [this] {
        std::vector<hfilename> names;
        hfile::getFileListInDir(hfile::getProcessTempDir(), names);
        std::vector<std::string> decoded;
        for (const hfilename& name : names)
            if (name.str().rfind("w_", 0) == 0)
                decoded.push_back(name.str());
        return decoded;
    };

    answer({QMessageBox::No});
    EXPECT_TRUE(MDIFactory::showWindow(mp3, false));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(registry.findWavWindow(), window);
    EXPECT_TRUE(temporaryFiles().empty()) << temporaryFiles()[0];

    answer({QMessageBox::Yes});
    EXPECT_TRUE(MDIFactory::showWindow(mp3, false));
    settle();
    ASSERT_EQ(answers.messages.size(), 2u);
    TMDIChild* now = registry.findWavWindow();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->getData()->filePath.str(), mp3);
    EXPECT_FALSE(temporaryFiles().empty()) << "decoded now";
    auto audio = std::static_pointer_cast<TWavData>(now->getData());
    const hfilename slow = audio->getSlowAudioFile(50);
    EXPECT_TRUE(hfile::exists(slow));
}

// The save question: its text and buttons; Yes with a save that is cancelled
// or fails asks again; No closes.
TEST_F(MdiTest, SaveQuestionAsksAgainUntilSavedOrDeclined)
{
    TChildM* window = resultWindow("song.wav", "song");
    const std::string title = "Unsaved \"song.mid\" #1";
    EXPECT_EQ(window->caption().toStdString(), title);

    // Yes + Cancel in the file dialog, Yes + a folder that does not exist,
    // then No.
    answer({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No});
    answers.fileAnswers.push_back({});
    answers.fileAnswers.push_back({QString::fromStdString(dir + "missing/song.mid")});
    EXPECT_TRUE(window->close());
    const auto asked = texts();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], "Save " + title + "?");
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_EQ(answers.messages[2].title.toStdString(), "Error writing MIDI file");
    EXPECT_EQ(asked[2], "Cannot save " + dir + "missing/song.mid: No such file or directory");
    EXPECT_EQ(asked[3], asked[0]);
    const auto& question = answers.messages[0];
    EXPECT_EQ(question.title, QString("RUVO")) << "titled with the program's name, not the settings store's";
    EXPECT_EQ(question.parent, window);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(question.buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel);
    settle();
    EXPECT_TRUE(manager.getWindows().empty());

    // Yes and a good file: saved, titled by its path, in the recent files.
    window = resultWindow("song.wav", "song");
    answer({QMessageBox::Yes});
    answers.fileAnswers.push_back({QString::fromStdString(dir + "song.mid")});
    auto doc = window->getData();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(doc->saved);
    EXPECT_EQ(doc->filePath.str(), dir + "song.mid");
    EXPECT_EQ(mainWindow.recent.back(), dir + "song.mid");
    std::shared_ptr<TMidData> back;
    TMidData::New(dir + "song.mid", back);
    EXPECT_EQ(back->notes->getNoteCount(), 1u);

    // No question with the option off, or for a saved document.
    Data::Options.askToSaveUnsavedMidi = false;
    answers.messages.clear();
    EXPECT_TRUE(resultWindow("x.wav", "x")->close());
    EXPECT_TRUE(answers.messages.empty());
}

// Closing all: Cancel stops at that window and leaves it and every window
// not yet asked open; No to All silences the later questions of that
// close-all only.
TEST_F(MdiTest, CloseAllStopsAtCancelAndNoToAllSilencesTheRest)
{
    for (int i = 0; i < 3; ++i)
        resultWindow("take" + std::to_string(i) + ".wav", "take" + std::to_string(i));
    const std::vector<TMDIChild*> order = openWindows();  // by address
    answer({QMessageBox::No, QMessageBox::Cancel});
    EXPECT_FALSE(manager.tryCloseAllWindows());
    settle();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[0].parent, order[0]);
    EXPECT_EQ(answers.messages[1].parent, order[1]);
    EXPECT_EQ(openWindows(), (std::vector<TMDIChild*>{order[1], order[2]}));

    answer({QMessageBox::NoToAll});
    EXPECT_TRUE(manager.tryCloseAllWindows());
    settle();
    EXPECT_EQ(answers.messages.size(), 3u);
    EXPECT_TRUE(manager.getWindows().empty());
    EXPECT_TRUE(registry.documents().empty());

    // No to All held for that close-all only: a later close asks again, and
    // No to All in a single window's question answers that window only.
    answer({QMessageBox::NoToAll});
    EXPECT_TRUE(resultWindow("later.wav", "later")->close());
    EXPECT_EQ(answers.messages.size(), 4u);
    answer({QMessageBox::No});
    EXPECT_TRUE(resultWindow("later2.wav", "later2")->close());
    EXPECT_EQ(answers.messages.size(), 5u);

    // A close-all after that asks again too.
    resultWindow("last.wav", "last");
    answer({QMessageBox::Cancel});
    EXPECT_FALSE(manager.tryCloseAllWindows());
    EXPECT_EQ(answers.messages.size(), 6u);
    answer({QMessageBox::No});
    EXPECT_TRUE(manager.tryCloseAllWindows());
    EXPECT_EQ(answers.messages.size(), 7u);
}

// A window that accepts its close but never leaves the manager cannot keep
// closing all windows going forever.
TEST_F(MdiTest, CloseAllEndsEvenWhenAWindowStaysRegistered)
{
    resultWindow("a.wav", "a");
    std::shared_ptr<TMidData> other;
    TMidData::New(nullptr, nullptr, nullptr, "b.wav", other);
    auto* stubborn = new StubbornWindow(other);
    stubborn->setObjectName("stubborn");
    stubborn->addWindow(false);
    Data::Options.askToSaveUnsavedMidi = false;

    EXPECT_TRUE(manager.tryCloseAllWindows());
    settle();
    EXPECT_TRUE(manager.getWindows().empty());
    EXPECT_NE(std::find(mainWindow.log.begin(), mainWindow.log.end(), "remove stubborn"), mainWindow.log.end());
}

// The main menus are copied around the window's own menus and hold the main
// window's own actions: a command chosen in the copy runs the main handler,
// and enabled state is shared. The copied window list asks the main window
// to fill it.
TEST_F(MdiTest, CopiedMenusShareTheMainActions)
{
    std::shared_ptr<TMidData> doc;
    TMidData::New(nullptr, nullptr, nullptr, "t.wav", doc);
    auto* window = new ToolWindow(doc);
    window->addWindow(false);
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(menuTitles(bar), (std::vector<std::string>{"File", "Tools", "View", "Edit", "Window"}));

    QMenu* file = bar->actions()[0]->menu();
    ASSERT_TRUE(file);
    EXPECT_NE(file, mainWindow.fileMenu);
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_EQ(file->actions()[0], mainWindow.openAction);
    EXPECT_EQ(file->actions()[1], mainWindow.saveAction);
    QMenu* recent = file->actions()[2]->menu();
    ASSERT_TRUE(recent);
    EXPECT_NE(recent, mainWindow.recentMenu);
    EXPECT_EQ(recent->title().toStdString(), "Recent");
    EXPECT_EQ(recent->actions(), mainWindow.recentMenu->actions());

    file->actions()[0]->trigger();
    EXPECT_EQ(mainWindow.openTriggered, 1);
    mainWindow.saveAction->setEnabled(false);
    EXPECT_FALSE(file->actions()[1]->isEnabled());

    QMenu* list = bar->actions()[4]->menu();
    emit list->aboutToShow();
    ASSERT_EQ(mainWindow.listShownIn.size(), 1u);
    EXPECT_EQ(mainWindow.listShownIn[0], list);
    EXPECT_TRUE(mainWindow.listShownIn[0] != mainWindow.windowMenu);

    // The MIDI window keeps its own menus (Edit, View, Operations,
    // Playback) after the first copy.
    auto* plain = resultWindow("p.wav", "plain");
    EXPECT_EQ(menuTitles(plain->menuBar()),
              (std::vector<std::string>{"File", "&Edit", "&View", "O&perations", "P&layback", "Edit", "Window"}));
}

// Activation is tracked per document window: the previous window is
// deactivated before the next one is activated; a closing active window is
// deactivated.
TEST_F(MdiTest, ActiveWindowIsTrackedInOrder)
{
    TChildM* a = resultWindow("a.wav", "a");
    TChildM* b = resultWindow("b.wav", "b");
    QApplication::setActiveWindow(a);
    EXPECT_EQ(manager.getActiveWindow(), a);
    mainWindow.log.clear();
    QApplication::setActiveWindow(b);
    EXPECT_EQ(manager.getActiveWindow(), b);
    QApplication::setActiveWindow(a);
    EXPECT_EQ(manager.getActiveWindow(), a);
    QApplication::setActiveWindow(b);
    EXPECT_EQ(mainWindow.log, (std::vector<std::string>{"deactivate a", "activate b", "deactivate b", "activate a",
                                                        "deactivate a", "activate b"}));
    // The main window and other widgets are not document windows.
    QApplication::setActiveWindow(&mainWindow);
    EXPECT_EQ(manager.getActiveWindow(), nullptr);
    EXPECT_EQ(mainWindow.log.back(), "deactivate b");
    QApplication::setActiveWindow(b);

    Data::Options.askToSaveUnsavedMidi = false;
    b->close();
    EXPECT_EQ(manager.getActiveWindow(), nullptr);
    EXPECT_EQ(mainWindow.log.back(), "deactivate b");
    EXPECT_EQ(mainWindow.log[mainWindow.log.size() - 2], "remove b");
}

// Save As proposes: the window's suggestion placed in the folder of the
// document's file, with the extension of the dialog's first filter in place
// of its own; a bare name when the document has no file (the dialog then
// starts in its default save folder). Saving as MIDI
// offers the MIDI filters and puts the window's own back, also on cancel.
TEST_F(MdiTest, SaveAsProposalsAndMidiFilters)
{
    std::shared_ptr<TMidData> doc;
    TMidData::New(makeMidi("tune.mid"), doc);
    auto* tool = new ToolWindow(doc);
    tool->addWindow(false);

    answers.fileAnswers.push_back({QString::fromStdString(dir + "saved.tool")});
    EXPECT_TRUE(tool->saveWindow());  // never in place: always asks
    ASSERT_EQ(startPaths.size(), 1u);
    EXPECT_EQ(startPaths[0], dir + "other.tool");
    EXPECT_EQ(tool->saved, (std::vector<std::string>{dir + "saved.tool"}));
    EXPECT_EQ(tool->caption().toStdString(), dir + "saved.tool");
    EXPECT_EQ(tool->toolTip(), tool->caption());

    tool->proposal = dir + "elsewhere/named.x.wav";
    EXPECT_FALSE(tool->saveAsWindow());
    EXPECT_EQ(startPaths.back(), dir + "elsewhere/named.x.tool");

    // The base cannot save as MIDI: nothing asked.
    EXPECT_TRUE(tool->saveAsMIDIWindow());
    EXPECT_EQ(startPaths.size(), 2u);

    TChildM* result = resultWindow("song.wav", "song");
    EXPECT_FALSE(result->saveAsWindow());
    EXPECT_EQ(startPaths.back(), (TFileDialog::mDefaultSaveDirectory + "/song.mid").toStdString());

    const QStringList midiFilters = {"MIDI Files (*.mid *.midi)", "All Files (*)"};
    EXPECT_EQ(filtersAsked.back(), midiFilters);
    EXPECT_FALSE(result->saveAsMIDIWindow());
    EXPECT_EQ(filtersAsked.back(), midiFilters);

    // A MIDI window whose dialog offers other filters gets them back.
    // The protected member is reached through a member pointer taken in a
    // subclass; the window itself is no such subclass, so no downcast.
    struct Access : TChildM
    {
        static auto member() { return &Access::saveDialog; }
    };
    auto& saveDialog = static_cast<TChildM*>(result)->*Access::member();
    saveDialog->setNameFilters({"Own (*.own)"});
    EXPECT_FALSE(result->saveAsMIDIWindow());
    EXPECT_EQ(filtersAsked.back(), midiFilters);
    EXPECT_EQ(saveDialog->nameFilters(), QStringList{"Own (*.own)"});
    answers.fileAnswers.push_back({QString::fromStdString(dir + "song.mid")});
    EXPECT_TRUE(result->saveAsMIDIWindow());
    EXPECT_EQ(saveDialog->nameFilters(), QStringList{"Own (*.own)"});
    EXPECT_TRUE(hfile::exists(dir + "song.mid"));
}

// A window refuses to save over a file another window shows, and says so.
TEST_F(MdiTest, SavingOverAnotherWindowsFileIsRefused)
{
    const std::string shownPath = makeMidi("shown.mid", 2);
    TMDIChild* shown = openedWindow(shownPath);
    TMDIChild* other = openedWindow(makeMidi("other.mid", 5));
    ASSERT_TRUE(shown && other);
    EXPECT_FALSE(other->saveFile(shownPath));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Error writing MIDI file");
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "Some other window is associated with this file. Please close it first.");
    std::shared_ptr<TMidData> unchanged;
    TMidData::New(shownPath, unchanged);
    EXPECT_EQ(unchanged->notes->getNoteCount(), 2u);
    EXPECT_EQ(other->getData()->filePath.str(), dir + "other.mid");

    // Saving in place over its own file is fine.
    EXPECT_TRUE(other->saveWindow());
}

// The audio window saves through Save As: a WAV written at the chosen place
// and shown from there, or, under its own source's name, nothing written and
// the temporary recording kept.
TEST_F(MdiTest, AudioWindowSavesAsWav)
{
    const std::string mp3 = makeMp3("tone.mp3", 0.5);
    TMDIChild* window = openedWindow(mp3);
    ASSERT_TRUE(window);
    auto before = std::static_pointer_cast<TWavData>(window->getData());
    before->selectionBegin = 100;
    before->selectionEnd = 1000000;
    const hfilename decoded = before->sourceFile;

    answers.fileAnswers.push_back({QString::fromStdString(dir + "tone.wav")});
    EXPECT_TRUE(window->saveWindow());
    EXPECT_EQ(startPaths.back(), dir + "tone.wav");
    auto after = std::static_pointer_cast<TWavData>(window->getData());
    ASSERT_NE(after, before);
    EXPECT_EQ(after->filePath.str(), dir + "tone.wav");
    EXPECT_EQ(after->window, window);
    EXPECT_EQ(before->window, nullptr);
    EXPECT_EQ(after->selectionBegin, 100);
    EXPECT_EQ(after->selectionEnd, after->sampleCount);
    EXPECT_EQ(hFileInfo::Init(dir + "tone.wav").kind, 6);
    EXPECT_EQ(registry.documents().size(), 1u);
    before.reset();
    EXPECT_FALSE(hfile::exists(decoded));

    // A temporary recording saved under its own name stays and is kept.
    window->close();
    settle();
    const hfilename recording = hfile::getTemporary("Record", "wav");
    ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(0.25));
    std::shared_ptr<TWavData> take;
    TWavData::New(recording, take, true);
    TChildW* recorded = MDIFactory::showWavWindow(take);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->suggestNewFileName(), recording.getFullName());
    const std::string defaultFolder = TFileDialog::mDefaultSaveDirectory.toStdString();
    answers.fileAnswers.push_back({recording.toQString()});
    EXPECT_TRUE(recorded->saveAsWindow());
    EXPECT_EQ(startPaths.back(), defaultFolder + "/" + recording.getNamePart().str() + ".wav");
    EXPECT_FALSE(take->temporarySource);
    EXPECT_TRUE(take->saved);
    recorded->close();
    take.reset();
    settle();
    EXPECT_TRUE(hfile::exists(recording));
}

// A finished take that cannot be shown (the open audio window stays) is
// offered for saving under its own name: Cancel keeps it where it is, a
// chosen name gets it, and the program opens it from there. Never deleted.
TEST_F(MdiTest, ATakeThatCannotBeShownIsOfferedForSaving)
{
    Data::Options.askToClosePreviousWave = true;
    TMDIChild* open = openedWindow(makeWav("open.wav"));
    ASSERT_TRUE(open);
    const auto take = [] {
        const hfilename recording = hfile::createTemporary("Record", "wav");
        ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(0.25));
        std::shared_ptr<TWavData> doc;
        TWavData::New(recording, doc, true);
        return doc;
    };
    auto first = take();
    const hfilename firstFile = first->sourceFile;
    answer({QMessageBox::No});          // the open window stays
    answers.fileAnswers.push_back({});  // the save is cancelled
    TGenUtil::showRecordedTake(first);
    first.reset();
    EXPECT_TRUE(hfile::exists(firstFile)) << "kept for the next start";
    EXPECT_EQ(startPaths.back(),
              TFileDialog::mDefaultSaveDirectory.toStdString() + "/" + firstFile.getFullName().str());
    EXPECT_EQ(registry.findWavWindow(), open);

    auto second = take();
    const hfilename secondFile = second->sourceFile;
    answer({QMessageBox::No});
    answers.fileAnswers.push_back({QString::fromStdString(dir + "kept.wav")});
    TGenUtil::showRecordedTake(second);
    second.reset();
    EXPECT_FALSE(hfile::exists(secondFile));
    EXPECT_GT(hfile::getSize(dir + "kept.wav"), 44);
    Data::Options.askToClosePreviousWave = false;
    EXPECT_TRUE(MDIFactory::showWindow(dir + "kept.wav", false));
    EXPECT_EQ(registry.findWavWindow()->getData()->filePath.str(), dir + "kept.wav");
}

// Takes a process left when it was killed, their headers a second behind
// the audio and a torn frame at the end: offered once at the start; Open
// shows the whole take as an unsaved recording, and saved it is whole for
// any other reader (the header tells every whole frame); Discard deletes
// them with their folder.
TEST_F(MdiTest, TakesLeftByAnEndedProcessAreOffered)
{
    const auto leave = [this](const std::string& name) {
        const std::string path = ruvo::test::endedProcessFolder(tempDir, "ruvo-999999-1") + name;
        ruvo::test::synth::writeWav16(path, ruvo::test::synth::TSignal(2.0, 22050));
        // The sizes of the header update made a second before the end.
        std::string bytes = ruvo::test::readText(path);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        const std::uint32_t size = std::uint32_t(bytes.size() - data - 8) / 2;
        for (int i = 0; i < 4; ++i) {
            bytes[data + 4 + i] = char((size >> (8 * i)) & 0xFF);
            bytes[4 + i] = char(((size + data) >> (8 * i)) & 0xFF);
        }
        writeText(path, bytes + '\x7f');  // half a frame: the kill came in the middle of a write
    };
    const std::string ended = tempDir + "ruvo-999999-1/";
    leave("Record3.wav");
    answer({QMessageBox::Open});
    TGenUtil::offerLeftRecordings();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].buttons, QMessageBox::Open | QMessageBox::Ignore | QMessageBox::Discard);
    TMDIChild* window = registry.findWavWindow();
    ASSERT_TRUE(window);
    auto wave = std::static_pointer_cast<TWavData>(window->getData());
    EXPECT_TRUE(wave->filePath.empty()) << "an unsaved recording";
    EXPECT_NEAR(double(wave->sampleCount), 44100.0, 100.0) << "the whole take, not the header's half";
    EXPECT_FALSE(hfile::exists(ended + "Record3.wav"));
    answers.fileAnswers.push_back({QString::fromStdString(dir + "left.wav")});
    ASSERT_TRUE(window->saveAsWindow());
    const std::string saved = ruvo::test::readText(dir + "left.wav");
    const std::size_t data = saved.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(saved.size(), data + 8 + 2 * 44100u) << "every whole frame, the torn one cut off";
    EXPECT_EQ(ruvo::test::readLe32(saved, 4), saved.size() - 8);
    EXPECT_EQ(ruvo::test::readLe32(saved, data + 4), 2 * 44100u);
    int rate = 0, channels = 0;
    EXPECT_EQ(ruvo::test::readSndfile(dir + "left.wav", &rate, &channels).size(), 44100u) << "libsndfile reads it whole";
    EXPECT_EQ(rate, 22050);
    answers.messages.clear();
    TGenUtil::offerLeftRecordings();
    EXPECT_TRUE(answers.messages.empty()) << "nothing left to offer";

    leave("Record4.wav");
    answer({QMessageBox::Ignore});
    TGenUtil::offerLeftRecordings();
    EXPECT_TRUE(hfile::exists(ended + "Record4.wav")) << "kept for later";
    answer({QMessageBox::Discard});
    TGenUtil::offerLeftRecordings();
    EXPECT_FALSE(hfile::exists(ended + "Record4.wav"));
    EXPECT_FALSE(hfile::dirExists(ended));
}

namespace {

// A WAV of `seconds` at 22050 Hz whose header tells only half of it, with
// a torn frame at the end: a take the process was killed in.
void writeKilledTake(const std::string& path, double seconds)
{
    ruvo::test::synth::writeWav16(path, ruvo::test::synth::TSignal(seconds, 22050));
    std::string bytes = ruvo::test::readText(path);
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t size = std::uint32_t(bytes.size() - data - 8) / 2;
    for (int i = 0; i < 4; ++i) {
        bytes[data + 4 + i] = char((size >> (8 * i)) & 0xFF);
        bytes[4 + i] = char(((size + data) >> (8 * i)) & 0xFF);
    }
    ruvo::test::writeFile(path, bytes + '\x7f');
}

// The data size a WAV's header tells.
std::uint32_t toldDataBytes(const std::string& path)
{
    const std::string bytes = ruvo::test::readText(path);
    return ruvo::test::readLe32(bytes, bytes.find("data") + 4);
}

}  // namespace

// What a process that ended left besides its takes (a slowed-down copy,
// decoded audio) is gone at the next start; its take is offered as before,
// and a folder of a process that still runs is left alone.
TEST_F(MdiTest, WhatAnEndedProcessLeftBesidesItsTakesGoesAtTheNextStart)
{
    const std::string ended = ruvo::test::endedProcessFolder(tempDir, "ruvo-999999-1");
    writeText(ended + "longsp4.wav", std::string(256 * 1024, 'x'));
    writeText(ended + "w_long2.wav", std::string(1024, 'x'));
    ruvo::test::synth::writeWav16(ended + "Record3.wav", ruvo::test::synth::TSignal(0.5, 22050));
    const std::string running = ruvo::test::endedProcessFolder(tempDir, "ruvo-999998-1");
    writeText(running + "othersp1.wav", "a copy still in use");
    const int held = ::open((running + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    answer({QMessageBox::Ignore});
    TGenUtil::tidyAfterEndedProcesses();
    TGenUtil::offerLeftRecordings();
    EXPECT_FALSE(hfile::exists(ended + "longsp4.wav")) << "the copy is gone";
    EXPECT_FALSE(hfile::exists(ended + "w_long2.wav"));
    ASSERT_EQ(answers.messages.size(), 1u) << "only the offer";
    EXPECT_TRUE(answers.messages[0].text.contains("ended before: 1.")) << answers.messages[0].text.toStdString();
    EXPECT_TRUE(hfile::exists(ended + "Record3.wav")) << "kept for later";
    EXPECT_TRUE(hfile::exists(running + "othersp1.wav")) << "its process still runs";
    ::close(held);

    // Opened, the take leaves nothing of the ended process behind.
    answers.messages.clear();
    answer({QMessageBox::Open});
    TGenUtil::tidyAfterEndedProcesses();
    TGenUtil::offerLeftRecordings();
    ASSERT_TRUE(registry.findWavWindow());
    EXPECT_FALSE(hfile::dirExists(ended));
}

// A take that a killed process was writing into a file of the user's is
// mended at the next start, before anything opens, and the user is told
// which file and how long it is now; every reader gets the whole take. A
// note whose file was replaced since leaves that file alone.
TEST_F(MdiTest, ATakeKilledInANamedFileIsMendedAtTheNextStart)
{
    const std::string take = dir + "my take.wav";
    writeKilledTake(take, 2.0);
    int rate = 0, channels = 0;
    ASSERT_EQ(ruvo::test::readSndfile(take, &rate, &channels).size(), 22050u) << "the header's half";
    const std::string replaced = dir + "replaced.wav";
    writeKilledTake(replaced, 1.0);
    const std::string ended = ruvo::test::endedProcessFolder(tempDir, "ruvo-999999-1");
    // A third whose end never reached the disk: three seconds recorded, two
    // on disk.
    const std::string shortTake = dir + "short take.wav";
    writeKilledTake(shortTake, 2.0);
    // A fourth copied over in place (the same inode) by a file whose header
    // tells what the note says, its audio followed by a tag list.
    const std::string tagged = dir + "tagged.wav";
    writeKilledTake(tagged, 2.0);
    for (const std::string& file : {take, replaced, shortTake, tagged}) {
        int fd = -1;
        const hfilename note = hfile::noteTakeFile(file, 44100, toldDataBytes(file), &fd);
        ASSERT_FALSE(note.empty());
        if (file == shortTake) {
            ASSERT_TRUE(takenote::putRecorded(fd, {3 * 44100, 44100}));
        }
        ::close(fd);
        ASSERT_EQ(::rename(note.c_str(), (ended + note.getFullName().str()).c_str()), 0);
    }
    std::string taggedBytes = ruvo::test::readText(tagged);
    taggedBytes.resize(taggedBytes.find("data") + 8 + toldDataBytes(tagged));
    taggedBytes += std::string("LIST\x1a\0\0\0INFOINAM\x0e\0\0\0A song title\0\0", 34);
    writeText(tagged, taggedBytes);
    // Saved over by another program since: another file under that name.
    const std::string replacedBytes = ruvo::test::readText(replaced);
    writeText(replaced + ".new", replacedBytes);
    ASSERT_EQ(::rename((replaced + ".new").c_str(), replaced.c_str()), 0);

    TGenUtil::tidyAfterEndedProcesses();
    TGenUtil::offerLeftRecordings();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "A recording into " + take + " was not completed when the program ended before. Its file has been "
              "mended: it holds the whole recording, 0:00:02.00, for every program.");
    EXPECT_EQ(answers.messages[1].text.toStdString(),
              "A recording into " + shortTake + " was not completed when the program ended before: it lacks its "
              "last 0:00:01.00 of the 0:00:03.00 recorded, which the disk had not taken. Its file holds the rest, "
              "0:00:02.00, for every program.");
    EXPECT_EQ(ruvo::test::readSndfile(take, &rate, &channels).size(), 44100u) << "libsndfile reads it whole";
    EXPECT_EQ(rate, 22050);
    const std::string mended = ruvo::test::readText(take);
    EXPECT_EQ(mended.size(), mended.find("data") + 8 + 2 * 44100 + 1) << "the user's file is never cut";
    EXPECT_EQ(ruvo::test::readText(replaced), replacedBytes) << "not the noted file";
    EXPECT_EQ(ruvo::test::readText(tagged), taggedBytes) << "not what the recorder left";
    EXPECT_FALSE(hfile::dirExists(ended)) << "nothing left to do there";

    answers.messages.clear();
    TGenUtil::tidyAfterEndedProcesses();
    EXPECT_TRUE(answers.messages.empty()) << "told once";
}

// A start while an earlier process is still ending (its windows closed, the
// disk holding its take back) asks nothing then, and offers that process's
// take once it has ended.
TEST_F(MdiTest, AStartDuringAnotherProcesssEndOffersItsTakeOnceItEnded)
{
    const std::string ending = ruvo::test::endedProcessFolder(tempDir, "ruvo-999999-1");
    writeKilledTake(ending + "Record5.wav", 1.0);
    writeText(ending + ".ending", "");
    const int held = ::open((ending + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    answer({QMessageBox::Ignore});
    TGenUtil::tidyAfterEndedProcesses();
    TGenUtil::offerLeftRecordings();
    EXPECT_TRUE(answers.messages.empty()) << "its process still runs";
    ::close(held);  // the process ends
    EXPECT_TRUE(QTest::qWaitFor([this] { return !answers.messages.empty(); }, 60000));
    ASSERT_EQ(answers.messages.size(), 1u) << "offered once it ended";
    EXPECT_TRUE(answers.messages[0].text.contains("ended before: 1.")) << answers.messages[0].text.toStdString();
    EXPECT_TRUE(hfile::exists(ending + "Record5.wav")) << "kept for later";
    EXPECT_FALSE(hfile::exists(ending + ".ending")) << "the ended folder is tidied";
}

// Saving through the real file dialog: Enter on the proposed name, and a
// name typed without an extension, give files with the filter's extension
// (MIDI and audio windows alike); the folder holds no file without one, and
// the program opens what it wrote.
TEST_F(MdiTest, SavedFilesGetTheirExtensionInTheRealDialog)
{
    TFileDialog::mDefaultSaveDirectory = QString::fromStdString(dir).chopped(1);
    TChildM* result = resultWindow("piano.wav", "piano");
    answers.typedFileNames.push_back({""});  // Enter: the proposal as it stands
    EXPECT_TRUE(result->saveWindow());
    answers.typedFileNames.push_back({"organ"});
    EXPECT_TRUE(result->saveAsWindow());

    TMDIChild* audio = openedWindow(makeWav("tone.wav", 0.3));
    ASSERT_TRUE(audio);
    answers.typedFileNames.push_back({"tone copy"});
    EXPECT_TRUE(audio->saveAsWindow());

    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    std::set<std::string> listed;
    for (const hfilename& n : names)
        listed.insert(n.str());
    EXPECT_TRUE(listed.count("piano.mid") && listed.count("organ.mid") && listed.count("tone copy.wav"));
    for (const std::string& n : listed)
        EXPECT_NE(n.find('.'), std::string::npos) << n;

    Data::Options.askToSaveUnsavedMidi = false;
    TMDIChild::noToAll = true;
    EXPECT_TRUE(manager.tryCloseAllWindows());
    settle();
    for (const char* name : {"piano.mid", "organ.mid", "tone copy.wav"}) {
        answers.messages.clear();
        EXPECT_TRUE(MDIFactory::showWindow(dir + name, false)) << name;
        EXPECT_TRUE(answers.messages.empty()) << name;
    }
    EXPECT_EQ(hFileInfo::Init(dir + "tone copy.wav").kind, 6);
}

namespace {

// A finished take of the wave recorder, as the recorder hands it over.
std::shared_ptr<TWavData> recordedTake()
{
    const hfilename recording = hfile::createTemporary("Record", "wav");
    ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(0.25));
    std::shared_ptr<TWavData> take;
    TWavData::New(recording, take, true);
    return take;
}

}  // namespace

// With "Ask to: Save Unsaved Wave" off, closing a take still asks: by its
// close box, after "Close previous Audio file?" and on quitting. Cancel
// keeps it; only No discards it.
TEST_F(MdiTest, ClosingATakeAlwaysAsks)
{
    Data::Options.askToSaveUnsavedWave = false;
    Data::Options.askToClosePreviousWave = true;
    std::shared_ptr<TWavData> take = recordedTake();
    const hfilename file = take->sourceFile;
    TChildW* window = MDIFactory::showWavWindow(take);
    ASSERT_TRUE(window);

    answer({QMessageBox::Cancel});
    EXPECT_FALSE(window->close());
    answer({QMessageBox::Yes, QMessageBox::Cancel});
    EXPECT_FALSE(TGenUtil::canReopenWave());
    answer({QMessageBox::Cancel});
    EXPECT_FALSE(manager.tryCloseAllWindows());
    ASSERT_EQ(answers.messages.size(), 4u);
    for (int i : {0, 2, 3})
        EXPECT_TRUE(answers.messages[i].text.startsWith("Save ")) << answers.messages[i].text.toStdString();
    EXPECT_EQ(registry.findWavWindow(), window);

    answer({QMessageBox::No});
    EXPECT_TRUE(window->close());
    settle();
    take.reset();
    EXPECT_FALSE(hfile::exists(file)) << "discarded once the person said so";

    // Quitting with No to All answered for another document: the take,
    // never asked itself, stays for the next start; asked first, it goes.
    // Closing all asks the windows in an order of its own, so each order is
    // made here: the first window is closed by hand within the same quit.
    for (const bool takeFirst : {false, true}) {
        SCOPED_TRACE(takeFirst ? "the take asked first" : "the other document asked first");
        std::shared_ptr<TWavData> second = recordedTake();
        const hfilename secondFile = second->sourceFile;
        TChildW* takeWindow = MDIFactory::showWavWindow(second);
        ASSERT_TRUE(takeWindow);
        TChildM* other = resultWindow("piano.wav", "piano");
        answers.messages.clear();
        answer({QMessageBox::NoToAll});
        {
            const TMDIChild::CloseAllScope quitting;
            EXPECT_TRUE(takeFirst ? takeWindow->close() : other->close());
            EXPECT_TRUE(manager.tryCloseAllWindows());
        }
        settle();
        second.reset();
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text.contains(QString::fromStdString(secondFile.getFullName().str())),
                  takeFirst);
        EXPECT_EQ(hfile::exists(secondFile), !takeFirst);
        hfile::remove(secondFile);
    }

    // Decoded audio that is not a take closes without a question.
    answers.messages.clear();
    TMDIChild* plain = openedWindow(makeWav("plain.wav"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->close());
    EXPECT_TRUE(answers.messages.empty());
}

// A take saved under a name is handed over: moved there, and nothing of it
// stays in the temporary folder to be offered again.
TEST_F(MdiTest, ASavedTakeIsMovedNotCopied)
{
    std::shared_ptr<TWavData> take = recordedTake();
    const hfilename file = take->sourceFile;
    const std::int64_t size = hfile::getSize(file);
    TChildW* window = MDIFactory::showWavWindow(take);
    ASSERT_TRUE(window);
    answers.fileAnswers.push_back({QString::fromStdString(dir + "saved-take.wav")});
    EXPECT_TRUE(window->saveAsWindow());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_FALSE(hfile::exists(file)) << "moved, not copied";
    EXPECT_EQ(hfile::getSize(dir + "saved-take.wav"), size);
    EXPECT_EQ(window->getData()->filePath.str(), dir + "saved-take.wav");
    EXPECT_TRUE(window->getData()->saved);
    EXPECT_TRUE(window->close()) << "saved: no question";
    settle();
    take.reset();
    EXPECT_TRUE(hfile::exists(dir + "saved-take.wav"));
    std::vector<hfilename> left;
    hfile::getFileListInDir(hfile::getProcessTempDir(), left);
    for (const hfilename& name : left)
        EXPECT_FALSE(hfile::isRecordingName(name)) << name.str();
}

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

// A take saved on the disk of the temporary folder is renamed there (or kept
// where it is, saved under its own name) and gets the permissions of any new
// file of the user (0666 less the umask), or those of the file it replaces:
// not the temporary file's 0600.
TEST_F(MdiTest, ASavedTakeGetsTheModeOfANewFile)
{
    const mode_t savedMask = ::umask(027);
    struct stat temp {}, target {};
    ASSERT_EQ(::stat(tempDir.c_str(), &temp), 0);
    ASSERT_EQ(::stat(dir.c_str(), &target), 0);
    ASSERT_EQ(temp.st_dev, target.st_dev) << "one disk: the take is renamed";
    writeText(dir + "shared.wav", "old");
    ::chmod((dir + "shared.wav").c_str(), 0664);
    struct Case { const char* name; mode_t mode; };  // name "": its own
    for (const Case& c : {Case{"new take.wav", 0640}, Case{"shared.wav", 0664}, Case{"", 0640}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TWavData> take = recordedTake();
        EXPECT_EQ(modeOf(take->sourceFile.str()), 0600u);
        const std::string target = *c.name ? dir + c.name : take->sourceFile.str();
        TChildW* window = MDIFactory::showWavWindow(take);
        ASSERT_TRUE(window);
        answers.fileAnswers.push_back({QString::fromStdString(target)});
        EXPECT_TRUE(window->saveAsWindow());
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(modeOf(target), c.mode);
        EXPECT_TRUE(window->close());
        settle();
    }
    ::umask(savedMask);
}

// A slowed-down copy never takes the room the next take needs: with the
// temporary folder on a small disk (8 MB), neither a take nor the file it is
// saved as elsewhere gets a slowed-down copy unasked, so that the room comes
// back whole once the take has moved out; the first slow Play makes it.
TEST_F(MdiTest, NoSlowedCopyTakesTheRoomOfTheNextTake)
{
    const std::string mountPoint = ruvo::test::scratchDir("slow-copy-tmpfs");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    hfile::setTempDir(mountPoint);
    // The slow-down program: a copy twice as long.
    const std::string programs = dir + "bin";
    hfile::makePath(programs);
    writeText(programs + "/rubberband", "#!/bin/sh\ncat \"$3\" \"$3\" > \"$4\"\n");
    ::chmod((programs + "/rubberband").c_str(), 0700);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(programs) + ":" + path);
    Data::Options.createSlowAudioImmediately = true;
    Data::Options.slowAudioSpeed = 50;
    const std::int64_t room = hfile::freeSpace(mountPoint);
    {
        const hfilename recording = hfile::createTemporary("Record", "wav");
        ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(20.0).sine(440, 0, 20, 0.3));
        std::shared_ptr<TWavData> take;
        TWavData::New(recording, take, true);
        EXPECT_FALSE(take->slowAudioPending()) << "no copy of the take unasked";
        TChildW* window = MDIFactory::showWavWindow(take);
        ASSERT_TRUE(window);
        take.reset();
        answers.fileAnswers.push_back({QString::fromStdString(dir + "kept.wav")});
        EXPECT_TRUE(window->saveAsWindow());
        EXPECT_TRUE(answers.messages.empty());
        const auto saved = std::static_pointer_cast<TWavData>(window->getData());
        EXPECT_FALSE(saved->slowAudioPending()) << "no copy of the saved file unasked";
        std::vector<hfilename> left;
        hfile::getFileListInDir(hfile::getProcessTempDir(), left);
        EXPECT_TRUE(left.empty()) << left.front().str();
        EXPECT_GE(hfile::freeSpace(mountPoint), room - 64 * 1024) << "the room is back for the next take";

        // Asked for by a slow Play, it is made.
        const hfilename slowed = saved->getSlowAudioFile(50);
        EXPECT_EQ(hfile::getSize(slowed), 2 * hfile::getSize(dir + "kept.wav"));
        EXPECT_EQ(slowed.str().rfind(hfile::getProcessTempDir().str(), 0), 0u) << slowed.str();
        EXPECT_TRUE(window->close());
        settle();
    }
    qputenv("PATH", path);
    hfile::setTempDir(tempDir);
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

namespace {

// The slowed-down copies (not the pieces) in the process's folder.
std::vector<std::string> wholeSlowedCopies()
{
    std::vector<std::string> found;
    std::vector<hfilename> names;
    hfile::getFileListInDir(hfile::getProcessTempDir(), names);
    for (const hfilename& n : names)
        if (n.str().find("sp") != std::string::npos && n.str().find("spp") == std::string::npos)
            found.push_back(hfile::getProcessTempDir().str() + n.str());
    return found;
}

bool waitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

// Slow Play beside a take on a small disk (2 MB): the take is recorded to
// its end. A whole slowed-down copy that would not leave the room for a take
// is not started (the pieces play); one that left the room when it started
// gives way once a take needs that room: it stops and its file goes, while
// slow play of pieces goes on and no whole copy starts again.
TEST_F(MdiTest, SlowPlayLeavesTheRoomOfATakeBesideIt)
{
    const std::string mountPoint = ruvo::test::scratchDir("slow-take-tmpfs");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    hfile::setTempDir(mountPoint);
    // The slow-down program: a copy twice as long, written at once; the
    // whole copy's program then goes on working until it is ended.
    const std::string programs = dir + "bin";
    hfile::makePath(programs);
    writeText(programs + "/rubberband",
              "#!/bin/sh\ncat \"$3\" \"$3\" > \"$4\" || exit 1\ncase \"$4\" in *spp[0-9]*.wav) exit 0;; esac\n"
              "exec sleep 600\n");
    ::chmod((programs + "/rubberband").c_str(), 0700);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(programs) + ":" + path);
    ruvo::test::ScopedEnv rates("RUVO_VIRTUAL_RATES", "22050");
    ruvo::test::ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    audio::devices::initialize();
    // 40 s at 8 kHz: 640 kB, its whole slowed copy 1280 kB; a piece (6 s)
    // 192 kB.
    const std::string source = dir + "long.wav";
    ruvo::test::synth::writeWav16(source, ruvo::test::synth::TSignal(40.0, 8000).sine(440, 0, 40, 0.3));
    const std::uint64_t takeBytes = 800 * 1000;  // 9 s at 22050 Hz, mono
    const auto recordTake = [&](const std::function<void()>& meanwhile) {
        const hfilename file = hfile::createTemporary("Record", "wav");
        TWaveFileRecorder recorder;
        ASSERT_TRUE(recorder.Prepare(file, 22050, 1, 16)) << recorder.GetLastErrorText();
        ASSERT_TRUE(recorder.Start());
        meanwhile();
        EXPECT_TRUE(waitUntil([&] { return recorder.GetBytesWritten() >= takeBytes || recorder.HasFailed(); }));
        recorder.Stop(true);
        EXPECT_FALSE(recorder.HasFailed()) << recorder.GetLastErrorText();
        EXPECT_GE(recorder.GetBytesWritten(), takeBytes);
        const std::string held = ruvo::test::readText(file.str());
        EXPECT_EQ(held.size(), held.find("data") + 8 + recorder.GetBytesWritten()) << "the take to its end";
        hfile::remove(file);
    };
    const std::int64_t sixSeconds = TWavData::kSlowPieceLimit;
    {
        SCOPED_TRACE("a copy without the room of an hour's take");
        std::shared_ptr<TWavData> document;
        TWavData::New(source, document, false);
        const TWavData::TSlowPiece piece = document->getSlowPiece(50, 0, document->sampleCount);
        EXPECT_GT(hfile::getSize(piece.file), 2 * 6 * 16000) << "the piece plays";
        EXPECT_FALSE(document->slowAudioPending()) << "no whole copy";
        recordTake([] {});
    }
    {
        SCOPED_TRACE("a copy that left the room when it started");
        const std::int64_t savedRoom = TWavData::recordingRoom;
        TWavData::recordingRoom = 500 * 1024;
        Data::Options.createSlowAudioImmediately = true;
        Data::Options.slowAudioSpeed = 50;
        std::shared_ptr<TWavData> document;
        TWavData::New(source, document, false);
        EXPECT_TRUE(document->slowAudioPending()) << "the whole copy is made";
        ASSERT_TRUE(waitUntil([&source] {
            const std::vector<std::string> copies = wholeSlowedCopies();
            return copies.size() == 1 && hfile::getSize(copies[0]) == 2 * hfile::getSize(source);
        }));
        recordTake([&] {
            EXPECT_TRUE(waitUntil([&] { return !document->slowAudioPending(); })) << "the copy gives way";
            EXPECT_TRUE(wholeSlowedCopies().empty()) << "and its file goes";
            const TWavData::TSlowPiece piece = document->getSlowPiece(50, sixSeconds, document->sampleCount);
            EXPECT_TRUE(hfile::exists(piece.file)) << "the pieces play on";
            EXPECT_FALSE(document->slowAudioPending()) << "no whole copy while the take needs the room";
        });
        TWavData::recordingRoom = savedRoom;
    }
    qputenv("PATH", path);
    hfile::setTempDir(tempDir);
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

namespace {

// Environment of the second instance below: the file its take is saved
// over, and its temporary folder.
const char kFailingSaveTarget[] = "RUVO_FAILING_SAVE_TARGET";
const char kFailingSaveTemp[] = "RUVO_FAILING_SAVE_TEMP";

}  // namespace

// Run by the test below as a second instance of the program: a take of 5 s
// whose Save As over the named file fails; prints the take's path and the
// messages shown, then waits until it is killed.
TEST_F(MdiTest, SecondInstanceFailsToSaveATake)
{
    const QByteArray target = qgetenv(kFailingSaveTarget);
    if (target.isEmpty())
        GTEST_SKIP() << "started only by the test below";
    hfile::setTempDir(qgetenv(kFailingSaveTemp).toStdString());
    const hfilename recording = hfile::createTemporary("Record", "wav");
    ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(5.0, 22050).sine(440, 0, 5, 0.3));
    std::shared_ptr<TWavData> take;
    TWavData::New(recording, take, true);
    TChildW* window = MDIFactory::showWavWindow(take);
    ASSERT_TRUE(window);
    answers.fileAnswers.push_back({QString::fromUtf8(target)});
    EXPECT_FALSE(window->saveAsWindow());
    std::printf("TAKE %s\n", recording.c_str());
    for (const std::string& text : texts())
        std::printf("MESSAGE %s\n", text.c_str());
    std::printf("READY\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Run as root: a take whose Save As over another user's file fails for lack
// of room (a disk of 100 KiB) says so, and leaves the take as it was, the
// program's own and readable by it alone, and the target as it was. Once the
// program is killed, the next start offers the take, and it opens whole.
TEST_F(MdiTest, ATakeWhoseSaveFailsStaysAsItWasAndIsOfferedAfterAKill)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string mountPoint = ruvo::test::scratchDir("failing-save-tmpfs");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=100k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string point;
        ~Unmount() { ::umount2(point.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string theirs = mountPoint + "theirs.wav";
    writeText(theirs, "their song");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFailingSaveTarget, QString::fromStdString(theirs));
    env.insert(kFailingSaveTemp, QString::fromStdString(tempDir));
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MdiTest.SecondInstanceFailsToSaveATake"});
    QByteArray output;
    while (!output.contains("READY\n")) {
        ASSERT_TRUE(second.waitForReadyRead(-1) || second.bytesAvailable() > 0) << output.toStdString();
        output += second.readAllStandardOutput();
    }
    std::string take;
    std::vector<std::string> messages;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("TAKE "))
            take = line.mid(5).toStdString();
        if (line.startsWith("MESSAGE "))
            messages.push_back(line.mid(8).toStdString());
    }
    second.kill();
    ASSERT_TRUE(second.waitForFinished(-1));

    EXPECT_EQ(messages, std::vector<std::string>{"Cannot save " + theirs + ": No space left on device"});
    EXPECT_EQ(ruvo::test::readText(theirs), "their song");
    struct stat info {};
    ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_FALSE(take.empty()) << output.toStdString();
    ASSERT_EQ(::stat(take.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid()) << "the take is still the program's own";
    EXPECT_EQ(info.st_gid, ::getegid());
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "and readable by it alone";

    answer({QMessageBox::Open});
    TGenUtil::offerLeftRecordings();
    ASSERT_EQ(answers.messages.size(), 1u) << "offered at the next start";
    EXPECT_EQ(answers.messages[0].buttons, QMessageBox::Open | QMessageBox::Ignore | QMessageBox::Discard);
    TMDIChild* window = registry.findWavWindow();
    ASSERT_TRUE(window);
    auto wave = std::static_pointer_cast<TWavData>(window->getData());
    EXPECT_EQ(wave->sampleCount, 5 * 22050) << "the whole take";
    EXPECT_FALSE(hfile::exists(take)) << "adopted by this process";
}

// Through the real save dialog a read-only file is refused at once, with the
// reason, before any question whether to replace it; the dialog opens again
// for another name (MIDI and audio windows alike).
TEST_F(MdiTest, TheRealDialogRefusesAReadOnlyFileBeforeAskingToReplaceIt)
{
    const QString savedDefault = TFileDialog::mDefaultSaveDirectory;
    TFileDialog::mDefaultSaveDirectory = QString::fromStdString(dir).chopped(1);
    TChildM* result = resultWindow("piano.wav", "piano");
    TMDIChild* audio = openedWindow(makeWav("tone.wav", 0.3));
    ASSERT_TRUE(audio);
    struct Case { TMDIChild* window; const char* locked; const char* free; };
    for (const Case& c : {Case{result, "locked.mid", "free.mid"}, Case{audio, "locked.wav", "free.wav"}}) {
        SCOPED_TRACE(c.locked);
        writeText(dir + c.locked, "old");
        ::chmod((dir + c.locked).c_str(), 0444);
        answers.messages.clear();
        answers.typedFileNames.push_back({"locked"});
        answers.typedFileNames.push_back({"free"});
        EXPECT_TRUE(c.window->saveAsWindow());
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.messages[0].text.toStdString(),
                  "Cannot save " + dir + c.locked + ": The file is read-only.");
        EXPECT_EQ(ruvo::test::readText(dir + c.locked), "old");
        EXPECT_TRUE(hfile::exists(dir + c.free));
        ::chmod((dir + c.locked).c_str(), 0644);
    }
    TFileDialog::mDefaultSaveDirectory = savedDefault;
}

// Saving into a read-only file is refused with the reason; the take stays.
TEST_F(MdiTest, SavingATakeOverAReadOnlyFileIsRefused)
{
    std::shared_ptr<TWavData> take = recordedTake();
    const hfilename file = take->sourceFile;
    TChildW* window = MDIFactory::showWavWindow(take);
    ASSERT_TRUE(window);
    writeText(dir + "locked.wav", "old");
    ::chmod((dir + "locked.wav").c_str(), 0444);
    answers.fileAnswers.push_back({QString::fromStdString(dir + "locked.wav")});
    EXPECT_FALSE(window->saveAsWindow());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text.toStdString(), "Cannot save " + dir + "locked.wav: The file is read-only.");
    EXPECT_TRUE(hfile::exists(file));
    EXPECT_EQ(ruvo::test::readText(dir + "locked.wav"), "old");
    ::chmod((dir + "locked.wav").c_str(), 0644);
}

// A FLAC that loses its second half while the audio window opens it (at the
// decoding's first progress check): the window opens on the audio that could
// be read, as long as that audio, and warns once it is up where it ends.
TEST_F(MdiTest, AudioWindowSaysWhereADamagedFileEnds)
{
    const int rate = 44100, frames = 30 * rate;
    const std::vector<short> samples = ruvo::test::synth::noisyToneStereo(rate, frames);
    const std::string path = dir + "cut.flac";
    ASSERT_TRUE(ruvo::test::writeSndfile(path, samples, rate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const auto size = static_cast<off_t>(ruvo::test::readFile(path).size());
    // The check may run on the decoding's own thread: it holds what it uses.
    auto truncated = std::make_shared<bool>(false);
    ProgressMeter::GlobalContext.cancelCheck = [truncated, path, size] {
        if (!*truncated)
            *truncated = ::truncate(path.c_str(), size / 2) == 0;
        DefaultCancelChecker();
    };
    TMDIChild* window = openedWindow(path);
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;
    ASSERT_TRUE(*truncated);
    ASSERT_TRUE(window);
    settle();
    auto doc = std::static_pointer_cast<TWavData>(window->getData());
    ASSERT_GT(doc->readableEnd, 0);
    EXPECT_LT(doc->readableEnd, 22050 * 30 * 3 / 4);
    EXPECT_EQ(doc->sampleCount, doc->readableEnd);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Damaged audio file");
    const std::string end = QString::number(static_cast<double>(doc->readableEnd) / 22050, 'f', 2).toStdString() + " s";
    EXPECT_NE(answers.messages[0].text.toStdString().find("cannot be read beyond " + end), std::string::npos)
        << answers.messages[0].text.toStdString();
}

// Chained Ogg files with a link the reader does not read: the audio window
// opens on what is read and says what was passed over and where, or, when
// what follows the last link read is damage, where the audio ends.
TEST_F(MdiTest, AudioWindowSaysWhatOfAnOggFileIsPassedOver)
{
    Data::Options.askToClosePreviousWave = false;
    const auto made = [&](const std::string& name, int rate, int format) {
        const std::string path = dir + name;
        EXPECT_TRUE(ruvo::test::writeSndfile(path, ruvo::test::synth::noisyToneStereo(rate, 2 * rate), rate, 2, format));
        const std::vector<char> bytes = ruvo::test::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    const std::string a = made("a.ogg", 22050, vorbis), b = made("b.ogg", 22050, vorbis);
    const std::string opus = made("opus.ogg", 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    const std::string passed = "Parts of the audio file cannot be read. They are passed over, and the audio after each "
                               "one follows on at the time given:\n";
    struct Case { const char* name; std::string bytes; double seconds; const char* title; std::string text; };
    const Case cases[] = {
        {"opus-inside", a + opus + b, 4, "Audio passed over",
         passed + "at 2.00 s: Opus audio, which is not read inside Ogg Vorbis audio"},
        {"opus-first", opus + b, 2, "Audio passed over",
         passed + "at 2.00 s: Vorbis audio joined after the first part; only the first part of this file is read"},
        {"start-lost-inside", a + ruvo::test::oggLinkWithoutItsStart(b, 1) + b, 4, "Audio passed over",
         passed + "at 2.00 s: a part whose first pages are lost: it is damaged"},
        {"claims-1-hz-inside", a + ruvo::test::vorbisLinkClaimingRate(b, 1) + b, 4, "Audio passed over",
         passed + "at 2.00 s: a part whose header says 1 Hz, a rate that is not read there: it is damaged"},
        {"claims-1-hz-last", a + ruvo::test::vorbisLinkClaimingRate(b, 1), 2, "Damaged audio file",
         "The audio file cannot be read beyond 2.00 s: it is damaged there. The audio ends at that point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name + ".ogg";
        ruvo::test::writeFile(path, c.bytes);
        answers.messages.clear();
        TMDIChild* window = openedWindow(path);
        ASSERT_TRUE(window);
        settle();
        auto doc = std::static_pointer_cast<TWavData>(window->getData());
        EXPECT_NEAR(static_cast<double>(doc->sampleCount), c.seconds * 22050, 2);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].title.toStdString(), c.title);
        EXPECT_EQ(answers.messages[0].text.toStdString(), c.text);
    }
}
