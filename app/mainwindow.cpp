// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QSessionManager>
#include <QUrl>

#include "app/childw.h"
#include "app/commandlinefiles.h"
#include "app/documents.h"
#include "app/mdichild.h"
#include "app/mdifactory.h"
#include "app/startup.h"
#include "devices/midiout.h"
#include "devices/ruvomidiout.h"
#include "dialogs/aboutbox.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/languagesform.h"
#include "dialogs/newsform.h"
#include "dialogs/optionsform.h"
#include "dialogs/ruvowizard.h"
#include "dialogs/waverecorderform.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/help.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/uiseams.h"
#include "platform/folders.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "foundation/widgets.h"
#include "foundation/winmac.h"
#include "model/algdat.h"
#include "model/names.h"
#include "model/notes.h"
#include "model/options.h"
#include "realtime/realtimemodule.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/recognitionsettings.h"
#include "ui_mainwindow.h"

TMDIManager TMainWindow::MDI;

namespace {

// The start step runs once per run of the program (start-up resets it).
bool gFormShown = false;
// Set from start-up's showing of this window until start-up runs the start
// step itself (startStep): a show event meanwhile does not run it.
bool gStartStepHeld = false;
// The main window's open dialog has returned a file in this run.
bool gOpenDialogUsed = false;

constexpr int kRecentCount = 10;
const char* const kRecentGroup = "Recent";

// The desktop theme's names of the standard commands among the toolbar
// images; the others are the program's own drawings only.
QString themeIconName(int iconNumber)
{
    switch (iconNumber) {
    case 0: return QStringLiteral("media-record");
    case 1: return QStringLiteral("document-close");
    case 2: return QStringLiteral("document-open");
    case 3: return QStringLiteral("preferences-system");
    case 6: return QStringLiteral("document-save");
    default: return QString();
    }
}

// The stored recent files: keys "0" to "9" of the open group, up to the
// first missing or empty value.
std::vector<std::string> readRecentFiles(TSettings& recent)
{
    std::vector<std::string> paths;
    for (int i = 0; i < kRecentCount; ++i) {
        std::string path;
        if (!recent.readString(std::to_string(i), path) || path.empty())
            break;
        paths.push_back(path);
    }
    return paths;
}

// A file name or title as a menu entry's text: each "&" doubled, so that it
// is shown instead of becoming a mnemonic.
QString escapeMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The busy cursor while a file opens.
class TBusyCursor
{
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// What live recognition calls when its window closes: code 5 is a take
// finished with Done that holds notes. May run on any thread; reaches the
// main window only through a meta-call (queued when not on its thread).
void realtimeFinishedCallback(int code)
{
    if (code != 5 || !MainWindow)
        return;
    QMetaObject::invokeMethod(MainWindow, &TMainWindow::createWindowFromRealtime, Qt::AutoConnection);
}

}  // namespace

namespace startup {

void resetStartStep()
{
    gFormShown = false;
    gStartStepHeld = false;
    gOpenDialogUsed = false;
}

}  // namespace startup

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // 1. The form; its command slots connect by name.
    ui->setupUi(this);
    // 2.
    MDI.init(this);
    // The session manager's request to save (log-out) is answered here; the
    // toolkit's own answer would close every window, questions or not.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        if (!commitSession(mayAsk))
            manager.cancel();
        if (mayAsk)
            manager.release();
    });
    // 3. The window list.
    connect(ui->MenuWindows, &QMenu::aboutToShow, this, &TMainWindow::onWindowListShow);
    windowList = new QActionGroup(this);
    windowList->setExclusive(true);
    connect(windowList, &QActionGroup::triggered, this, &TMainWindow::onWindowListSelect);
    // 4.
    ui->doShowMixer->setText(QLL("&Sound Settings...", 94412));
    // 5.
    loadToolbarIcons();
    // 6. The window is shown on Linux, so it opens at its own size (not
    // maximized over the document windows); a stored geometry wins.
    {
        TSettings settings;
        const QByteArray geometry = settings.value("mainWindowGeometry").toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        const QByteArray state = settings.value("mainWindowState").toByteArray();
        if (!state.isEmpty())
            restoreState(state, 0);
    }
    // 7.
    mCaption = QString::fromUtf8(Version::ProgramName);
    setWindowTitle(mCaption);
    // 8.
    for (QObject* child : children())
        if (QWidget* widget = qobject_cast<QWidget*>(child))
            widget->installEventFilter(this);
    // 9. The equalizer picture in the status bar.
    smallEqualizer = new TGraphicLabel(this);
    smallEqualizer->setObjectName("smallEqualizer");
    smallEqualizer->setFixedSize(84, 26);
    smallEqualizer->setScaledContents(true);
    connect(smallEqualizer, &TGraphicLabel::onMouseUp, this, &TMainWindow::onSmallEqMouseUp);
    ui->statusBar->addPermanentWidget(smallEqualizer);
    // 10. The Reopen entries.
    for (int i = 0; i < kRecentCount; ++i) {
        recentFiles[i] = new QAction(QStringLiteral("-"), this);
        recentFiles[i]->setObjectName(QStringLiteral("recentFile%1").arg(i));
        ui->dxReopenBarSubItem->addAction(recentFiles[i]);
        connect(recentFiles[i], &QAction::triggered, this, &TMainWindow::onRecentFile);
    }
    // 11.
    RUVOState = new TRUVOState;
    // 12.
    Init();
    // 13.
    setAcceptDrops(true);
    // 14.
    SetOptions();
    // 15.
    mOpenDialog = xInitOpenDialog(this, QString());
    QStringList filters = DialogFilters::AllSupported();
    filters += DialogFilters::Basic();
    filters += DialogFilters::allFilesFilter();
    mOpenDialog->setNameFilters(filters);
    // 16.
    UpdateRecentFiles();
}

TMainWindow::~TMainWindow()
{
    if (MainWindow == this)
        MainWindow = nullptr;
    delete mOpenDialog;
    delete ui;
    delete RUVOState;
    RUVOState = nullptr;
}

void TMainWindow::loadToolbarIcons()
{
    for (QToolBar* toolBar : findChildren<QToolBar*>()) {
        for (QAction* action : toolBar->actions()) {
            const QVariant number = action->property("iconN");
            if (!number.isValid())
                continue;
            const int n = number.toInt();
            QIcon own;
            own.addFile(QStringLiteral(":/iMain/24/%1.png").arg(n), QSize(24, 24));
            own.addFile(QStringLiteral(":/iMain/32/%1.png").arg(n), QSize(32, 32));
            const QString themeName = themeIconName(n);
            action->setIcon(themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own));
        }
    }
}

bool TMainWindow::SetOptions()
{
    const Data::TOptions& options = Data::Options;
    const std::string title = LLL("Error setting Options", 10472);
    bool ok = true;
    try {
        // 1. The equalizer names its notes anew, also while it is shown.
        setUseNoteforSi(options.useHForSi);
        EqualizerModule.noteNamingChanged();
        // 2.
        const int size = options.largeIcons ? 32 : 24;
        ui->mainToolBar->setIconSize(QSize(size, size));
        // 3.
        MidiOut.SetDevice(options.midiOutputDevice.c_str());
        // 4.
        NMidiOut::setBlockProgramChange(options.neverSendProgramChange);
        // 5.
        if (RUVOState)
            if (auto* audio = dynamic_cast<TChildW*>(RUVOState->findWavWindow()))
                audio->SetDevice(options.audioOutputDevice.c_str());
        // 6.
        const std::set<TMDIChild*> windows = MDI.getWindows();
        for (TMDIChild* window : windows)
            window->update();
    } catch (const std::exception& e) {
        showException(title, e);
        ok = false;
    } catch (...) {
        showUnknownError(title);
        ok = false;
    }
    // 7. The temporary folder, also after a failed step: without it,
    // temporary files would land in the current folder.
    try {
        const hfilename wanted(options.tempFolder);
        // The chosen folder is checked as the default one is: another user
        // who made (or could change) that path would receive the takes.
        const bool safe = !wanted.empty() && pal::isSafeFolder(wanted.str());
        if (safe && WinMac_ns::checkDirReadWriteAccess(wanted)) {
            hfile::setTempDir(wanted);
        } else {
            const hfilename system = SystemFolders::getTempFolder();
            if (!system.empty()) {
                hfile::setTempDir(system);
                Data::Options.tempFolder = system.str();
            }
            if (!wanted.empty() && !safe && hfile::dirExists(wanted)
                && wanted.expandAndCanonize() != system.expandAndCanonize())
                showError(title, QLL("The temporary folder %1 is not used: it belongs to another user, is a link, or "
                                     "others may change what is in it. %2 is used instead.",
                                     94207)
                                     .arg(wanted.toQString(), system.toQString())
                                     .toStdString());
        }
    } catch (const std::exception& e) {
        if (ok)
            showException(title, e);
        ok = false;
    }
    return ok;
}

void TMainWindow::UpdateMenuItems()
{
    ui->doOpenFile->setEnabled(true);
    if (TMDIChild* active = MDI.getActiveWindow()) {
        ui->doCloseFile->setEnabled(true);
        const bool canSave = active->canSave();
        ui->doSaveAs->setEnabled(canSave);
        ui->doSave->setEnabled(canSave);
        ui->doSaveAsMIDI->setEnabled(active->canSaveAsMIDI());
    } else {
        ui->doCloseFile->setEnabled(false);
        ui->doSaveAs->setEnabled(false);
        ui->doSave->setEnabled(false);
        ui->doSaveAsMIDI->setEnabled(false);
    }
}

void TMainWindow::UpdateRecentFiles()
{
    TSettings recent(kRecentGroup);
    const std::vector<std::string> paths = readRecentFiles(recent);
    const int count = int(paths.size());
    for (int i = 0; i < count; ++i) {
        const QString path = QString::fromStdString(paths[size_t(i)]);
        recentFiles[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(escapeMnemonics(path)));
        recentFiles[i]->setData(path);
        recentFiles[i]->setVisible(true);
    }
    for (int i = count; i < kRecentCount; ++i)
        recentFiles[i]->setVisible(false);
    ui->dxReopenBarSubItem->setEnabled(count > 0);
}

void AddToMRUList(const hfilename& path)
{
    std::vector<std::string> kept;
    {
        TSettings recent(kRecentGroup);
        std::string first;
        if (recent.readString("0", first) && !first.empty() && hfilename(first).isEqualTo(path))
            return;
        for (const std::string& stored : readRecentFiles(recent))
            if (!hfilename(stored).isEqualTo(path))
                kept.push_back(stored);
        for (size_t i = 0; i < kept.size(); ++i)
            recent.writeString(std::to_string(i + 1), kept[i]);
        recent.writeString("0", path.str());
    }
    if (MainWindow)
        MainWindow->UpdateRecentFiles();
}

void TMainWindow::AddToMRUList(const hfilename& path)
{
    ::AddToMRUList(path);
}

void TMainWindow::showStatusTip(const QString& text)
{
    ui->statusBar->showMessage(text);
}

QString TMainWindow::caption() const
{
    return mCaption;
}

QMenuBar* TMainWindow::appMenu()
{
    return ui->menuBar;
}

QMenu* TMainWindow::windowListMenu()
{
    return ui->MenuWindows;
}

QAction* TMainWindow::windowListEntry(TMDIChild* window) const
{
    for (QAction* action : windowList->actions())
        if (action->data().value<QObject*>() == window)
            return action;
    return nullptr;
}

void TMainWindow::onAddMDIChild(TMDIChild* window)
{
    if (!window)
        return;
    QAction* entry = new QAction(escapeMnemonics(window->caption()), this);
    entry->setData(QVariant::fromValue<QObject*>(window));
    entry->setCheckable(true);
    entry->setChecked(true);
    ui->MenuWindows->addAction(entry);
    windowList->addAction(entry);
}

void TMainWindow::onRemoveMDIChild(TMDIChild* window)
{
    if (QAction* entry = windowListEntry(window)) {
        ui->MenuWindows->removeAction(entry);
        windowList->removeAction(entry);
        delete entry;
    }
}

void TMainWindow::onActivateMDIChild(TMDIChild* window)
{
    if (window == mCommandLineWindow)
        mCommandLineWindow = nullptr;
    if (QAction* entry = windowListEntry(window))
        entry->setChecked(true);
    UpdateMenuItems();
}

void TMainWindow::onDeactivateMDIChild(TMDIChild* window)
{
    if (QAction* entry = windowListEntry(window))
        entry->setChecked(false);
    UpdateMenuItems();
}

void TMainWindow::onWindowListShow()
{
    for (QAction* action : windowList->actions())
        if (auto* window = qobject_cast<TMDIChild*>(action->data().value<QObject*>()))
            action->setText(escapeMnemonics(window->caption()));
}

void TMainWindow::onChildWindowListShow(QMenu* copy)
{
    onWindowListShow();
    if (!copy)
        return;
    copy->clear();
    copy->addActions(ui->MenuWindows->actions());
}

void TMainWindow::onWindowListSelect(QAction* action)
{
    if (TMDIChild* window = qobject_cast<TMDIChild*>(action->data().value<QObject*>()))
        window->activate();
}

void TMainWindow::onRecentFile()
{
    QAction* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    MDIFactory::showWindow(hfilename::fromQString(action->data().toString()), false);
}

void TMainWindow::onSmallEqMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button == Qt::LeftButton)
        on_doShowEqualizer_triggered();
}

// Commands.

void TMainWindow::on_doOpenFile_triggered()
{
    const QString path = TGenUtil::executeOpenDialog();
    if (path.isEmpty())
        return;
    TBusyCursor busy;
    repaint();
    MDIFactory::showWindow(hfilename::fromQString(path), false);
}

void TMainWindow::on_doSave_triggered()
{
    if (TMDIChild* active = MDI.getActiveWindow())
        active->saveWindow();
}

void TMainWindow::on_doSaveAs_triggered()
{
    if (TMDIChild* active = MDI.getActiveWindow())
        active->saveAsWindow();
}

void TMainWindow::on_doSaveAsMIDI_triggered()
{
    if (TMDIChild* active = MDI.getActiveWindow())
        active->saveAsMIDIWindow();
}

void TMainWindow::on_doCloseFile_triggered()
{
    if (TMDIChild* active = MDI.getActiveWindow())
        active->close();
}

void TMainWindow::on_doShowWizard_triggered()
{
    showStartUpWizard();
}

void TMainWindow::on_doBatchConvert_triggered()
{
    batchConvert();
}

void TMainWindow::on_doRecordWave_triggered()
{
    TGenUtil::recordNewWave();
}

void TMainWindow::on_doStartRealtime_triggered()
{
    RunRealTime();
}

void TMainWindow::on_doExit_triggered()
{
    close();
}

void TMainWindow::on_doRecognitionSettings_triggered()
{
    if (Settings)
        Settings->showModal();
}

void TMainWindow::on_doShowEqualizer_triggered()
{
    EqualizerModule.show(false);
}

void TMainWindow::on_doShowMixer_triggered()
{
    WinMac_ns::launchAudioMidiPref();
}

void TMainWindow::on_doGeneralOptions_triggered()
{
    OptionsManager::showModal(OptionsManager::TabGeneral);
}

void TMainWindow::on_doShowLanguageManager_triggered()
{
    TLanguagesForm::invokeLanguageManager();
}

void TMainWindow::on_doActWindowMinimizeItem_triggered()
{
    const std::set<TMDIChild*> windows = MDI.getWindows();
    for (TMDIChild* window : windows)
        if (!window->isMinimized())
            window->showMinimized();
}

void TMainWindow::on_doHelpShow_triggered()
{
    help::showHelp(this);
}

void TMainWindow::on_doActFeatures1_triggered()
{
    help::showHelp(ui->doActFeatures1->property("HelpContext").toString());
}

void TMainWindow::on_doHelpQuickstart_triggered()
{
    help::showHelp(ui->doHelpQuickstart->property("HelpContext").toString());
}

void TMainWindow::on_doShowNews_triggered()
{
    getAndShowNewsAction();
}

void TMainWindow::on_doActWebSite1_triggered()
{
    Application::showRichURL(std::string(Links::Company), true);
}

void TMainWindow::on_doActOnlineFAQ1_triggered()
{
    Application::showRichURL(std::string(Links::FAQ), true);
}

void TMainWindow::on_doActUserForum1_triggered()
{
    Application::showRichURL(std::string(Links::Forum), false);
}

void TMainWindow::on_doActHelpAboutItem_triggered()
{
    if (AboutBox)
        gui::dialogs::executeAsModal(AboutBox);
}

// Context help.

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_F1 && key != Qt::Key_Help)
        return QMainWindow::eventFilter(watched, event);
    QWidget* object = static_cast<QWidget*>(watched);
    QWidget* widget = object->focusWidget();
    if (!widget || !object->isAncestorOf(widget))
        widget = object;
    while (widget != object && widget->property("HelpContext").isNull() && widget->parentWidget())
        widget = widget->parentWidget();
    help::showHelp(widget->property("HelpContext").isNull() ? object : widget);
    return true;
}

void TMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (!eventFilter(this, event))
        QMainWindow::keyPressEvent(event);
}

// Drag and drop.

void TMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (MDIFactory::acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainWindow::dropEvent(QDropEvent* event)
{
    MDIFactory::takeDrop(event, this);
}

// Start-up.

void TMainWindow::initMacOS()
{
    // Linux has no application-wide menu bar: the menus stay in this window,
    // which is shown. The start step waits for startStep: its questions,
    // and the windows their answers open, come after this window is on the
    // screen, in front of it.
    gStartStepHeld = true;
    show();
}

void TMainWindow::startStep()
{
    gStartStepHeld = false;
    FormShow();
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!gStartStepHeld)
        FormShow();
}

void TMainWindow::FormShow()
{
    if (gFormShown)
        return;
    gFormShown = true;
    InitPlugins();
    // Before any file opens: a file named on the command line may be a take
    // that is mended here.
    TGenUtil::tidyAfterEndedProcesses();
    ProcessCommandLine();
    TGenUtil::offerLeftRecordings();
    UpdateMenuItems();
    QTimer::singleShot(100, this, &TMainWindow::onShowStartupWindows);
}

void TMainWindow::InitPlugins()
{
    WaveRecorderModule.init();
    RealTimeModule.init();
    EqualizerModule.init(smallEqualizer);
}

void TMainWindow::ProcessCommandLine()
{
    std::vector<std::string> names = startup::fileArguments(startup::arguments());
    if (names.empty())
        return;
    delete mCommandLineFiles;
    mCommandLineFiles = new TCommandLineFiles(std::move(names), this);
    connect(mCommandLineFiles, &TCommandLineFiles::finished, this, [this](TMDIChild* last) {
        // The window manager may activate this window, shown first, after
        // the last file's window: it then hands the activation on, once.
        mCommandLineWindow = last && !last->isActiveWindow() ? last : nullptr;
    });
    mCommandLineFiles->start();
}

TCommandLineFiles* TMainWindow::commandLineFiles() const
{
    return mCommandLineFiles;
}

void TMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mCommandLineWindow) {
        TMDIChild* window = mCommandLineWindow;
        mCommandLineWindow = nullptr;
        window->activate();
    }
}

void TMainWindow::onShowStartupWindows()
{
    QTimer::singleShot(500, this, &TMainWindow::onShowStartupWizard);
}

void TMainWindow::onShowStartupWizard()
{
    // The wizard is application-modal: news shown meanwhile could not be
    // used and would lie under it. The news come after it has closed.
    if (Data::Options.startUpWithWizard && startup::arguments().size() < 2) {
        showStartUpWizard();
        onShowNews();
        return;
    }
    QTimer::singleShot(500, this, &TMainWindow::onShowNews);
}

void TMainWindow::onShowNews()
{
    // The files named on the command line first: the news come once they
    // are open and the message about those that were not is answered, not
    // over it.
    if (mCommandLineFiles && mCommandLineFiles->isRunning()) {
        connect(mCommandLineFiles, &TCommandLineFiles::finished, this, &TMainWindow::onShowNews,
                Qt::UniqueConnection);
        return;
    }
    if (mCommandLineFiles)
        disconnect(mCommandLineFiles, &TCommandLineFiles::finished, this, &TMainWindow::onShowNews);
    if (Data::Options.showNews)
        getAndShowNewsInBackground();
}

// The end.

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // A take the disk has not taken whole yet is not cut short unasked.
    if (WaveRecForm && !WaveRecForm->mayQuit(QApplication::activeWindow() ? QApplication::activeWindow() : this)) {
        event->ignore();
        return;
    }
    // No more windows open while the open ones close.
    if (mCommandLineFiles)
        mCommandLineFiles->stop();
    if (!MDI.tryCloseAllWindows()) {
        event->ignore();
        return;
    }
    UpdateMenuItems();
    storeWindowState();
    ExitRUVO();
    event->accept();
}

bool TMainWindow::commitSession(bool mayAsk)
{
    if (WaveRecForm)
        WaveRecForm->completeTakeOnDisk();
    if (!mayAsk) {
        // Takes are kept unless the person discarded them: the documents'
        // files stay where they are for the next start.
        Data::TOptions stored = Data::Options;
        if (Data::Options.autoSaveInterface)
            writeOptionsToSettings(stored, "Options");
        return true;
    }
    const TMDIChild::CloseAllScope asking;
    const std::set<TMDIChild*> windows = MDI.getWindows();
    for (TMDIChild* window : windows)
        if (!window->askSaveFile())
            return false;
    return true;
}

void TMainWindow::endWithoutQuestions()
{
    // Whatever box or dialog is open now, or would open, gets no answer.
    ui::setUnattended(true);
    const bool first = !mEnding;
    mEnding = true;
    if (first) {
        // The take completed on disk and kept, as at a log-out.
        commitSession(false);
        // A transcription or conversion under way ends at its next check.
        if (TLongTask* task = CurrentLongTask) {
            task->canceled = true;
            task->paused = false;
        }
        // No more files named on the command line open.
        if (mCommandLineFiles)
            mCommandLineFiles->stop();
    }
    // The windows close without a question: their documents let go of the
    // expanded and slowed copies; takes stay for the next start.
    {
        const TMDIChild::CloseAllScope closing;
        TMDIChild::noToAll = true;
        MDI.tryCloseAllWindows();
    }
    if (first) {
        // The settings as at every orderly end; the event loops end.
        storeWindowState();
        ExitRUVO();
    }
}

void TMainWindow::storeWindowState()
{
    // Through the bounded writes: a store that cannot be written never holds
    // up the end (the failure is said once, by ExitRUVO).
    TSettings settings;
    const QByteArray geometry = saveGeometry();
    const QByteArray state = saveState(0);
    settings.writeByteArray("mainWindowGeometry", std::vector<char>(geometry.begin(), geometry.end()));
    settings.writeByteArray("mainWindowState", std::vector<char>(state.begin(), state.end()));
}

void TMainWindow::ExitRUVO()
{
    // 1.
    Data::TOptions stored;
    // 2.
    ShutDownPlugins();
    // 3.
    bool ok = true;
    if (Data::Options.autoSaveRecognitionSettings)
        ok = TSettings().writeString("Settings", Data::AlgorithmSettings.toXMLString());
    if (!Data::Options.autoSaveInterface) {
        // 4.
        stored.autoSaveInterface = false;
        stored.autoSaveRecognitionSettings = Data::Options.autoSaveRecognitionSettings;
    } else {
        // 5. Only a language the person picked: otherwise the next start
        // follows the desktop's language.
        if (ok && InterfaceLanguagePicked) {
            try {
                ok = TSettings().writeString("Language", InterfaceLanguage);
            } catch (const std::exception& e) {
                showException(e);
            }
        }
        // 6.
        stored = Data::Options;
    }
    // 7.
    if (!ok || !writeOptionsToSettings(stored, "Options"))
        showError(TSettings::writeFailureText());
    // 8.
    QCoreApplication::quit();
}

void TMainWindow::createWindowFromRealtime()
{
    std::shared_ptr<TNotes> notes = RealTimeModule.getNotes();
    if (!notes)
        return;
    std::shared_ptr<TMidData> document;
    try {
        TMidData::New(nullptr, notes, nullptr, LLL("RealTime", 10164), document);
    } catch (const std::exception& e) {
        showException(LLL("MIDI Window Error", 0), e);
        return;
    }
    MDIFactory::showSafeMIDIWindow(document);
}

// Free functions.

bool SetOptions()
{
    return MainWindow && MainWindow->SetOptions();
}

void RunRealTime()
{
    EqualizerModule.hide();
    RealTimeModule.startRealtime(realtimeFinishedCallback);
}

// Window glue the main window's commands use.

QString TGenUtil::executeOpenDialog()
{
    if (!MainWindow || !MainWindow->openDialog())
        return QString();
    TFileDialog& dialog = *MainWindow->openDialog();
    if (!gOpenDialogUsed) {
        std::string folder;
        TSettings().readString("openDialog", folder);
        dialog.mStartPath = QString::fromStdString(folder);
    }
    if (!dialog.exec() || dialog.mSelectedFile.isEmpty())
        return QString();
    gOpenDialogUsed = true;
    TSettings().writeString("openDialog", hfilename::fromQString(dialog.mSelectedFile).getDirectory().str());
    return dialog.mSelectedFile;
}

bool TGenUtil::recordNewWave()
{
    if (WaveRecorderModule.recordWave() != 1)
        return false;
    hfilename path;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(path, temporary);
    std::shared_ptr<TWavData> document;
    try {
        TWavData::New(path, document, temporary);
    } catch (const std::exception& e) {
        showException(LLL("Error opening Source File", 10408), e);
        return false;
    }
    showRecordedTake(document);
    return true;
}
