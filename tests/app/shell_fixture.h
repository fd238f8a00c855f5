// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the main window and start-up tests: a clean settings store
// under the program's own root, saved and restored options and recognition
// parameters, scripted answers to every question, and generated WAV and MIDI
// files in a scratch folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "app/mdichild.h"
#include "app/startup.h"
#include "foundation/binarystream.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/options.h"
#include "tests/app/generated_files.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/synth.h"
#include "tests/support/test_env.h"

namespace ruvo::test {

// A key typed as a person does: into the widget with the keys, wherever it
// is (a key that goes astray fails the test that way), or into `window`
// when no widget has them.
inline void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key, modifiers);
}

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
        TSettings().clear();
        savedOptions = Data::Options;
        savedParameters = Data::AlgorithmSettings;
        Data::Options = Data::TOptions();
        TMDIChild::noToAll = false;
        // The program may be started several times in this process.
        startup::shutDownMidiAtExit = false;
        // A fresh folder for every run of the test, also when it is run
        // again in this process.
        dir = processDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        QDir(QString::fromStdString(dir)).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir));
        savedTempDir = hfile::getTempDir();
        savedSaveDirectory = TFileDialog::mDefaultSaveDirectory;
    }
    void TearDown() override
    {
        if (MainWindow) {
            TMDIChild::noToAll = true;
            TMainWindow::MDI.tryCloseAllWindows();
            settle();
            delete MainWindow;
            MainWindow = nullptr;
            Application::setMainWindowServices(nullptr);
        }
        progress.reset();
        iLongOperationForm = nullptr;
        settle();
        Data::Options = savedOptions;
        Data::AlgorithmSettings = savedParameters;
        TMDIChild::noToAll = false;
        GlobalShutdown = false;
        hfile::setTempDir(savedTempDir);
        TFileDialog::mDefaultSaveDirectory = savedSaveDirectory;
    }

    // The main window alone, as start-up's step 9 makes it, with the
    // progress dialog that opening files may need.
    TMainWindow* makeMainWindow()
    {
        progress = std::make_unique<TLongOperationForm>();
        iLongOperationForm = progress.get();
        MainWindow = new TMainWindow(nullptr);
        Application::setMainWindowServices(MainWindow);
        return MainWindow;
    }

    // Skips the test unless it runs under a real X server with a window
    // manager, as CTest runs it in `run` (tests/support/under_window_manager.sh).
    static void skipUnlessUnderWindowManager(const char* run)
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb")
            && !qEnvironmentVariableIsEmpty("RUVO_TEST_WINDOW_MANAGER"))
            return;
        GTEST_SKIP() << "needs an X server with a window manager; CTest runs these as " << run
                     << " (tests/support/under_window_manager.sh)";
    }

    // The URLs of local files, as a file manager's drag holds them.
    static QList<QUrl> fileUrls(const std::vector<std::string>& paths)
    {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        return urls;
    }
    // Drops `urls` on `window` as the window system hands over a drag (it
    // enters, then is dropped): whether the window took both. The files
    // are tried at the next turn of the event loop.
    static bool dropOn(QWidget* window, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }

    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // A mono 16-bit WAV at 22050 Hz holding an A4 of `seconds`.
    std::string makeWav(const std::string& name, double seconds = 0.3) { return writeToneWav(dir + name, seconds); }
    // A Standard MIDI File with `count` quarter notes from C2 up.
    std::string makeMidi(const std::string& name, int count = 3) { return writeMidiSteps(dir + name, count); }

    // The keys at the store's root and in its groups ("Recent/0"...).
    static QStringList storedKeys() { return TSettings().allKeys(); }
    static bool stored(const char* key) { return TSettings().contains(key); }

    // The file names of the documents that have a window.
    static std::vector<std::string> openDocuments()
    {
        std::vector<std::string> names;
        if (RUVOState)
            for (const auto& document : RUVOState->documents())
                if (document->window)
                    names.push_back(document->name);
        return names;
    }

    ScriptedUi answers;
    Data::TOptions savedOptions;
    halgdat savedParameters;
    std::unique_ptr<TLongOperationForm> progress;
    std::string dir;
    hfilename savedTempDir;
    // Saves through the file dialog move its default folder.
    QString savedSaveDirectory;
};

}  // namespace ruvo::test
