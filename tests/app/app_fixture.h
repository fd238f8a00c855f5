// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the shell tests: a stand-in main window that records what
// the window manager tells it, and a fixture with the document registry, the
// window manager, the progress dialog, scripted answers to every question and
// a scratch folder for generated WAV and MIDI files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "app/documents.h"
#include "app/mdichild.h"
#include "app/mdimanager.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/progress.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/options.h"
#include "tests/app/generated_files.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"
#include "model/notes.h"
#include "model/midiwriter.h"
#include "foundation/binarystream.h"
#include <cstdlib>

namespace ruvo::test {

// The part of the main window the document windows see: File, Edit and
// Window menus (File with a Recent submenu), and a log of the callbacks.
class StandInMainWindow : public QMainWindow, public IMDIMainWindow
{
public:
    StandInMainWindow()
    {
        fileMenu = menuBar()->addMenu("File");
        openAction = fileMenu->addAction("Open");
        saveAction = fileMenu->addAction("Save");
        recentMenu = fileMenu->addMenu("Recent");
        recentAction = recentMenu->addAction("first.mid");
        editMenu = menuBar()->addMenu("Edit");
        undoAction = editMenu->addAction("Undo");
        windowMenu = menuBar()->addMenu("Window");
        windowMenu->addAction("Tile");
        QObject::connect(openAction, &QAction::triggered, [this] { ++openTriggered; });
    }

    void onAddMDIChild(TMDIChild* w) override { log.push_back("add " + name(w)); }
    void onRemoveMDIChild(TMDIChild* w) override { log.push_back("remove " + name(w)); }
    void onActivateMDIChild(TMDIChild* w) override { log.push_back("activate " + name(w)); }
    void onDeactivateMDIChild(TMDIChild* w) override { log.push_back("deactivate " + name(w)); }
    QMenuBar* appMenu() override { return menuBar(); }
    QMenu* windowListMenu() override { return windowMenu; }
    void onChildWindowListShow(QMenu* copy) override { listShownIn.push_back(copy); }
    void AddToMRUList(const hfilename& path) override { recent.push_back(path.str()); }
    QObject* asEventFilter() override { return this; }

    static std::string name(TMDIChild* w) { return w->objectName().toStdString(); }

    std::vector<std::string> log;
    std::vector<std::string> recent;
    std::vector<QMenu*> listShownIn;
    int openTriggered = 0;
    QMenu* fileMenu;
    QMenu* recentMenu;
    QMenu* editMenu;
    QMenu* windowMenu;
    QAction* openAction;
    QAction* saveAction;
    QAction* recentAction;
    QAction* undoAction;
};

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program loads its translation once, at start-up, in the
        // desktop's language: so does this process, before a test sets
        // another desktop language for its numbers (the first text looked up
        // after that would load the interface in that language for every
        // test after it).
        loadTranslator();
        savedOptions = Data::Options;
        savedParameters = Data::AlgorithmSettings;
        savedSaveDirectory = TFileDialog::mDefaultSaveDirectory;
        // The slowed-down copy runs an external program; the tests that are
        // about it switch it back on.
        Data::Options.createSlowAudioImmediately = false;
        TMDIChild::noToAll = false;
        savedCheck = ProgressMeter::GlobalContext.cancelCheck;
        progress = std::make_unique<TLongOperationForm>();
        iLongOperationForm = progress.get();
        RUVOState = &registry;
        manager.init(&mainWindow);
        // Canonical, as the windows store their paths.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = hfilename(scratchDir(name)).expandAndCanonize().str() + "/";
        tempDir = hfilename(scratchDir("temp-" + name)).expandAndCanonize().str() + "/";
        hfile::setTempDir(tempDir);
    }
    void TearDown() override
    {
        // Windows still open are closed without questions.
        TMDIChild::noToAll = true;
        manager.tryCloseAllWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RUVOState = nullptr;
        progress.reset();
        iLongOperationForm = nullptr;
        ProgressMeter::GlobalContext.cancelCheck = savedCheck;
        Data::Options = savedOptions;
        Data::AlgorithmSettings = savedParameters;
        TFileDialog::mDefaultSaveDirectory = savedSaveDirectory;
        TMDIChild::noToAll = false;
    }

    // The recognition parameters at their defaults, without key detection
    // (restored after the test).
    static void useDefaultRecognition()
    {
        Data::AlgorithmSettings = halgdat();
        Data::AlgorithmSettings.MIDI_AutoDetermineKey = 0;
    }

    // Lets deleteLater and posted events run.
    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A mono 16-bit WAV at 22050 Hz holding an A4 of `seconds`.
    std::string makeWav(const std::string& name, double seconds = 0.5) { return writeToneWav(dir + name, seconds); }
    // An MP3 made from such a WAV by the lame encoder.
    std::string makeMp3(const std::string& name, double seconds = 0.5)
    {
        const std::string wav = makeWav(name + ".source.wav", seconds);
        const std::string path = dir + name;
        const std::string command = "lame --quiet '" + wav + "' '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // A Standard MIDI File with `count` quarter notes from C2 up.
    std::string makeMidi(const std::string& name, int count = 3) { return writeMidiSteps(dir + name, count); }
    static void writeText(const std::string& path, const std::string& text) { writeFile(path, text); }

    // The texts of the message boxes asked so far.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : answers.messages)
            out.push_back(m.text.toStdString());
        return out;
    }

    Data::TOptions savedOptions;

    halgdat savedParameters;
    // Saves through the file dialog move its default folder.
    QString savedSaveDirectory;
    std::function<void()> savedCheck;
    std::unique_ptr<TLongOperationForm> progress;
    TRUVOState registry;
    StandInMainWindow mainWindow;
    TMDIManager manager;
    ScriptedUi answers;
    std::string dir, tempDir;
};

}  // namespace ruvo::test
