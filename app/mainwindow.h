// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the program's menus, toolbar and status bar, the commands
// behind them, the list of open document windows (Window menu), the ten most
// recent files (Reopen menu), files dropped on the window, applying the
// general options to the running program (SetOptions), and F1 context help
// for itself and every dialog.
//
// Offers TMainWindow (one instance, the global MainWindow of
// foundation/shellservices.h, made by the start-up in app/startup.h) and the
// free functions the dialogs and windows call: SetOptions, AddToMRUList,
// RunRealTime.
//
// On Linux the window is shown: its menu bar stays in the window (there is no
// global menu bar), and every document window carries copies of its menus
// that share its actions. Closing the window ends the program through the
// same orderly shut-down as Exit.
//
// GUI thread only. Failures are shown in message boxes (through
// foundation/uiseams.h); nothing here throws to its caller.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/mdimanager.h"
#include "foundation/appservices.h"
#include "foundation/hfilename.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QShowEvent;
class TCommandLineFiles;
class TFileDialog;
class TGraphicLabel;

namespace Ui {
class MainWindow;
}

class TMainWindow : public QMainWindow, public IMDIMainWindow, public IMainWindowServices
{
    Q_OBJECT

public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The one window manager.
    static TMDIManager MDI;

    // Applies Data::Options to the running program: note naming, toolbar
    // icon size, MIDI output device, program-change block, audio output
    // device of the open audio window, repaint of the document windows, the
    // temporary folder. A failure is shown under "Error setting Options" and
    // gives false; the temporary folder is set even then.
    bool SetOptions();
    // Enables the document commands for the active document window.
    void UpdateMenuItems();
    // Rebuilds the Reopen menu from the settings group "Recent".
    void UpdateRecentFiles();

    // The first start step: modules, command-line files, menu states and the
    // start-up timers. Runs once per process; later calls do nothing.
    void FormShow();
    // Initialises the wave recorder, real-time and equalizer modules.
    void InitPlugins();
    // Starts opening the files named on the command line from the event
    // loop (app/commandlinefiles.h): one audio file at most, the last one
    // opened as the active window, what was not opened named in one
    // message, a progress window with Cancel for many files.
    void ProcessCommandLine();
    // The opening of the command line's files, null when none were named.
    TCommandLineFiles* commandLineFiles() const;
    // Shows the window (the menu bar stays with it on Linux); the start
    // step (FormShow) waits for startStep, which start-up calls once the
    // window manager has mapped the window and the splash has gone.
    void initMacOS();
    void startStep();
    // The end of the program: stores the settings and stops the event loop.
    void ExitRUVO();
    // The window's geometry and state ("mainWindowGeometry",
    // "mainWindowState").
    void storeWindowState();
    // The desktop session is ending (log-out, shut-down), answering the
    // session manager's request to save. A take in the wave recorder is
    // completed on disk first. With `mayAsk` (the session allows
    // interaction) each unsaved document is asked about as on Exit; false
    // when the person cancelled, which asks the session not to end. Without
    // it nothing is asked: the settings are stored and takes stay in the
    // temporary folder, offered at the next start. Nothing is closed here.
    bool commitSession(bool mayAsk);
    // The program is told to end from outside (SIGTERM, SIGHUP, SIGINT):
    // as a log-out that may not ask (commitSession without interaction),
    // then a long operation under way is cancelled, the files named on the
    // command line not yet opened stay closed, every document window closes
    // without a question (takes stay for the next start, the documents'
    // expanded and slowed copies go), the settings are stored as on Exit and
    // the event loops end. From then on nothing is asked
    // (ui::setUnattended). Called again (a file went on opening meanwhile,
    // at start-up or behind a progress window), it closes the windows opened
    // since.
    void endWithoutQuestions();

    // The form's widgets, for the window manager and tests.
    Ui::MainWindow* form() const { return ui; }
    // The status-bar equalizer picture.
    TGraphicLabel* equalizerPicture() const { return smallEqualizer; }
    // The ten Reopen entries.
    QAction* recentFileAction(int index) const { return recentFiles[index]; }
    // The main window's open dialog (made by the constructor).
    TFileDialog* openDialog() const { return mOpenDialog; }

    // IMainWindowServices
    void showStatusTip(const QString& text) override;
    QString caption() const override;
    QWidget* titleWidget() override { return this; }

    // IMDIMainWindow
    void onAddMDIChild(TMDIChild* window) override;
    void onRemoveMDIChild(TMDIChild* window) override;
    void onActivateMDIChild(TMDIChild* window) override;
    void onDeactivateMDIChild(TMDIChild* window) override;
    QMenuBar* appMenu() override;
    QMenu* windowListMenu() override;
    void AddToMRUList(const hfilename& path) override;
    QObject* asEventFilter() override { return this; }

    // F1 and the Help key open the help topic of the nearest widget (from the
    // focus widget up) that names one in its "HelpContext" property. Only key
    // presses on widgets are looked at; only those two keys are consumed.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A document window's copy of the Window menu is about to open: it gets
    // the main window's entries (the same actions), with fresh titles.
    void onChildWindowListShow(QMenu* copy) override;

public slots:
    // Turns the notes of the last live recognition take into a MIDI
    // document titled "RealTime" and opens its window.
    void createWindowFromRealtime();

    void on_doOpenFile_triggered();
    void on_doSave_triggered();
    void on_doSaveAs_triggered();
    void on_doSaveAsMIDI_triggered();
    void on_doCloseFile_triggered();
    void on_doShowWizard_triggered();
    void on_doBatchConvert_triggered();
    void on_doRecordWave_triggered();
    void on_doStartRealtime_triggered();
    void on_doExit_triggered();
    void on_doRecognitionSettings_triggered();
    void on_doShowEqualizer_triggered();
    void on_doShowMixer_triggered();
    void on_doGeneralOptions_triggered();
    void on_doShowLanguageManager_triggered();
    void on_doActWindowMinimizeItem_triggered();
    void on_doHelpShow_triggered();
    void on_doActFeatures1_triggered();
    void on_doHelpQuickstart_triggered();
    void on_doShowNews_triggered();
    void on_doActWebSite1_triggered();
    void on_doActOnlineFAQ1_triggered();
    void on_doActUserForum1_triggered();
    void on_doActHelpAboutItem_triggered();

    void onRecentFile();
    void onWindowListShow();
    void onWindowListSelect(QAction* action);
    void onSmallEqMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

    void onShowStartupWindows();
    void onShowStartupWizard();
    void onShowNews();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closes every document window (a Cancel in a save question keeps the
    // program running and stores nothing), stores the window geometry and
    // state, then ExitRUVO.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // An activation that comes after the files named on the command line
    // were opened, before the last one's window was active, is handed on to
    // that window.
    void changeEvent(QEvent* event) override;

private:
    // Every toolbar action with an "iconN" property gets the desktop theme's
    // icon of its command, with the program's own 24- and 32-pixel images
    // as the fallback.
    void loadToolbarIcons();
    QAction* windowListEntry(TMDIChild* window) const;

    Ui::MainWindow* ui = nullptr;
    QActionGroup* windowList = nullptr;
    QAction* recentFiles[10] = {};
    TGraphicLabel* smallEqualizer = nullptr;
    TFileDialog* mOpenDialog = nullptr;
    // The title given at construction (the program's name).
    QString mCaption;
    // The window of the last file named on the command line, from the end
    // of their opening until it has been active.
    QPointer<TMDIChild> mCommandLineWindow;
    // Opens the files named on the command line; null without any.
    QPointer<TCommandLineFiles> mCommandLineFiles;
    // endWithoutQuestions has run.
    bool mEnding = false;
};

// MainWindow->SetOptions(); false when there is no main window.
bool SetOptions();
// Puts the path first in the recent-files list (settings group "Recent",
// keys "0" newest to "9") and rebuilds the Reopen menu; nothing is written
// when it is first already.
void AddToMRUList(const hfilename& path);
// Starts live recognition; a take finished with Done opens as a MIDI window.
void RunRealTime();
