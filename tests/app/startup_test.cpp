// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down: the program run as main runs it (offscreen, with
// its event loop), what is read from and written to the settings store, the
// "/q" path, the command line, and the save questions at the end (Cancel
// keeps the program running, No to All silences the rest).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QProgressDialog>
#include <QPushButton>
#include <QProcess>
#include <QSplashScreen>
#include <QTcpServer>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QToolBar>
#include <QStatusBar>
#include <QThread>
#include <QTest>
#include <QTimer>

#include "app/childm.h"
#include "app/childw.h"
#include "app/commandlinefiles.h"
#include "app/startup.h"
#include "app/mdifactory.h"
#include "dialogs/aboutbox.h"
#include "dialogs/dialogshell.h"
#include "dialogs/newsform.h"
#include "dialogs/optionsform.h"
#include "dialogs/waverecorderform.h"
#include "foundation/appservices.h"
#include "foundation/uiseams.h"
#include "foundation/xmlserial.h"
#include "realtime/formrealtime.h"
#include "settings_ui/drumdetectionform.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/recognitionsettings.h"
#include "settings_ui/veltrinsettingsform.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

namespace ruvo::test {
namespace {

// Calls `shown` once, when the first document window shows.
class FirstDocumentShow : public QObject
{
public:
    explicit FirstDocumentShow(std::function<void()> shown) : mShown(std::move(shown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (mShown && event->type() == QEvent::Show && qobject_cast<TMDIChild*>(watched)) {
            std::function<void()> shown = std::move(mShown);
            mShown = nullptr;
            deleteLater();
            shown();
        }
        return false;
    }

private:
    std::function<void()> mShown;
};

class StartupTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        gApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    }

    // Runs the program with the arguments; `whileRunning` runs once the event
    // loop has started and must end the program (or schedule that itself).
    int runProgram(std::vector<std::string> arguments, std::function<void()> whileRunning)
    {
        arguments.insert(arguments.begin(), "ruvo");
        if (whileRunning)
            whenRunning(std::move(whileRunning));
        return startup::run(arguments);
    }
    // Start-up lets the event loop run once for its splash: wait until the
    // program's own loop runs.
    static void whenRunning(std::function<void()> action)
    {
        QTimer::singleShot(10, [action] {
            if (MainWindow && QThread::currentThread()->loopLevel() > 0)
                runGuarded(action);
            else
                whenRunning(action);
        });
    }
    // In the turn of the event loop after the first document window showed:
    // the files named after it are not open yet (each opens in a turn of its
    // own), however fast they open. That loop may still be the one start-up
    // runs while its splash screen waits for the main window: an action that
    // ends the program leaves that to whenRunning.
    static void whenFirstDocumentShows(std::function<void()> action)
    {
        new FirstDocumentShow([action] { QTimer::singleShot(0, [action] { runGuarded(action); }); });
    }
    static void runGuarded(const std::function<void()>& action)
    {
        // A failed check must not leave the program running.
        QTimer::singleShot(20000, MainWindow, [] {
            ADD_FAILURE() << "the program did not end";
            QCoreApplication::exit(99);
        });
        action();
    }

    // Until the files named on the command line have been opened (and the
    // message about those that were not has been answered).
    static void waitForCommandLine()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return !MainWindow->commandLineFiles() || !MainWindow->commandLineFiles()->isRunning(); }, 60000))
            << "the files named on the command line were not all opened";
    }

    // The program's end as the Exit command does it.
    static void exitProgram()
    {
        MainWindow->findChild<QAction*>("doExit")->trigger();
    }
    // The end's last step as the program runs it: inside the application's
    // event loop, which its quit ends. (A quit outside any loop would end
    // every modal loop that starts later in this process at once.)
    static void exitRUVOInTheEventLoop()
    {
        QTimer::singleShot(0, MainWindow, [] { MainWindow->ExitRUVO(); });
        QApplication::exec();
    }

    // A notes document with one note in a MIDI window, unsaved.
    static TMDIChild* openUnsavedMidi(const std::string& name)
    {
        auto notes = std::make_shared<TNotes>();
        notes->InsertNote(0, 11025, 45, 0, 0, 1, 1);
        std::shared_ptr<TMidData> document;
        TMidData::New(nullptr, notes, nullptr, name, document);
        MDIFactory::showWindow(document);
        return document->window;
    }
};

TEST_F(StartupTest, QuickExitStartsTheModulesAndStoresNothing)
{
    TSettings().writeString("Language", "Dutch");
    EXPECT_EQ(startup::run({"ruvo", "/q"}), 0);
    EXPECT_EQ(MainWindow, nullptr);
    // No dialog was made, the loop never ran, nothing of the end was written
    // but the modules' own records, which the quick exit stores explicitly.
    EXPECT_EQ(Options, nullptr);
    EXPECT_EQ(iLongOperationForm, nullptr);
    EXPECT_FALSE(GlobalShutdown);
    EXPECT_EQ(storedKeys(), QStringList({"Language", "RealtimeModule", "WaveRecorderModule"}));
    EXPECT_TRUE(startup::isQuickExit({"ruvo", "/q", "x"}));
    EXPECT_FALSE(startup::isQuickExit({"ruvo", "/Q"}));
    EXPECT_FALSE(startup::isQuickExit({"ruvo", "a.wav", "/q"}));
}

TEST_F(StartupTest, RunMakesTheDialogsInOrderAndExitStoresTheSettings)
{
    bool checked = false;
    const int result = runProgram({}, [&] {
        checked = true;
        ASSERT_NE(MainWindow, nullptr);
        EXPECT_TRUE(MainWindow->isVisible());
        EXPECT_FALSE(MainWindow->menuBar()->isHidden());
        EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
        // The dialogs in the order of their creation, each with F1 help.
        QStringList dialogs;
        for (QObject* child : MainWindow->children())
            if (qobject_cast<QDialog*>(child))
                dialogs << child->metaObject()->className();
        EXPECT_EQ(dialogs, QStringList({"TShowFeaturesForm", "TRecognitionSettings", "TEquaForm", "TFormRealTime",
                                        "TOptionsForm", "TLatencyForm", "TLanguagesForm", "TLongOperationForm",
                                        "TWaveRecForm", "TMidiPropertyForm", "TBatchConvertForm", "TAboutBox",
                                        "TInputStringForm", "TNotePropertyForm", "TNewsForm"}));
        EXPECT_EQ(DrumDetectionForm->parent(), Settings);
        EXPECT_EQ(VeltrinSettingsForm->parent(), Settings);
        EXPECT_EQ(iLongOperationForm->parent(), MainWindow);
        // The dialogs reach the shell through the hooks start-up sets.
        ASSERT_TRUE(dlgshell::mainWindow);
        EXPECT_EQ(dlgshell::mainWindow(), MainWindow);
        EXPECT_TRUE(dlgshell::showFile && dlgshell::chooseAudioFile && dlgshell::findAudioWindow &&
                    dlgshell::transcribe && dlgshell::makeAudioDocument && dlgshell::showDocument &&
                    dlgshell::runRealTime && dlgshell::showQuickStart && dlgshell::batchProcess);
        EXPECT_EQ(NetworkAccessManager->parent(), gApp);
        EXPECT_EQ(QApplication::palette().color(QPalette::Link), QColor(0x00, 0x66, 0xCC));
        // The main window serves the foundation's window services.
        Application::showStatusTip("ready");
        EXPECT_EQ(MainWindow->statusBar()->currentMessage(), QString("ready"));
        // A later show event does not repeat the start step, which binds the
        // equalizer and hands it the settings' block: an edit in the dialog
        // stays.
        ASSERT_NE(EquaForm, nullptr);
        const int edited = Data::AlgorithmSettings.Equalizer.pitchCoefficients[40] == 250 ? 260 : 250;
        EquaForm->working.pitchCoefficients[40] = edited;
        MainWindow->hide();
        MainWindow->show();
        EXPECT_EQ(EquaForm->working.pitchCoefficients[40], edited);
        exitProgram();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(Options, nullptr);
    EXPECT_TRUE(GlobalShutdown);
    // First run: the defaults save the options, not the recognition
    // settings, nor a language nobody picked; the window geometry is kept.
    EXPECT_TRUE(stored("Options"));
    EXPECT_FALSE(stored("Language"));
    EXPECT_FALSE(stored("Settings"));
    EXPECT_TRUE(stored("mainWindowGeometry"));
    EXPECT_TRUE(stored("mainWindowState"));
    Data::TOptions options;
    options.largeIcons = true;
    ASSERT_TRUE(readOptionsFromSettings(options, "Options"));
    EXPECT_FALSE(options.largeIcons);
    EXPECT_TRUE(answers.messages.empty());
}

// Quit while the store's lock cannot be taken (a folder where the lock file
// belongs): the program ends, after a bounded wait, and says once that the
// settings could not be stored.
TEST_F(StartupTest, QuitWithTheStoreLockedEndsAndSaysSoOnce)
{
    const QString file = TSettings().fileName();
    const QString lock = file + ".lock";
    const int result = runProgram({}, [&] {
        ASSERT_TRUE(QDir().mkpath(lock));
        exitProgram();
    });
    QDir().rmdir(lock);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(MainWindow, nullptr);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              "Cannot write the settings file " + file + ": its lock file is not a regular file.");
    EXPECT_FALSE(stored("mainWindowGeometry"));
    EXPECT_TRUE(TSettings().writeString("after", "1"));
}

// The files Remove All keeps: those of open documents, and the audio a
// result's spectrogram reads after its audio window has closed.
TEST_F(StartupTest, FilesInUseIncludeAResultsSourceAudio)
{
    const std::string wav = makeWav("source.wav");
    std::vector<std::string> inUse;
    std::string decoded;
    runProgram({}, [&] {
        std::shared_ptr<TWavData> source;
        TWavData::New(hfilename(wav), source, false);
        decoded = source->sourceFile.str();
        std::shared_ptr<TGSData> spectrogram;
        TGSData::New(nullptr, source, "source", 0, 100, spectrogram);
        auto notes = std::make_shared<TNotes>();
        notes->InsertNote(0, 11025, 45, 0, 0, 1, 1);
        std::shared_ptr<TMidData> result;
        TMidData::New(spectrogram, notes, nullptr, "source", result);
        source.reset();
        spectrogram.reset();
        MDIFactory::showWindow(result);
        result.reset();
        inUse = OptionsManager::filesInUse();
        TMDIChild::noToAll = true;
        exitProgram();
    });
    EXPECT_NE(std::find(inUse.begin(), inUse.end(), decoded), inUse.end()) << decoded;
}

TEST_F(StartupTest, CommandLineOpensTheFirstAudioFileAndTheMidiFile)
{
    const std::string first = makeWav("first.wav");
    const std::string second = makeWav("second.wav");
    const std::string midi = makeMidi("notes.mid");
    std::vector<std::string> opened;
    runProgram({first, "/Q", second, midi}, [&] {
        waitForCommandLine();
        opened = openDocuments();
        exitProgram();
    });
    EXPECT_EQ(opened, std::vector<std::string>({"first.wav", "notes.mid"}));
    // "/Q" is no file; the second audio file was passed over, and says so.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "These files named on the command line were not opened:\n/Q: File does not exist\n" + second +
                  ": passed over: one audio file is opened at a time");
    // Both opened files went into the recent files.
    std::string recent;
    EXPECT_TRUE(TSettings("Recent").readString("0", recent));
    EXPECT_EQ(recent, midi);
}

// Command-line arguments are file names as the system passes them: a name
// that is not UTF-8 (Latin-1 "café") opens, a file:// URL is its file, and
// what cannot be opened (a missing name, "-", a folder, another host's URL,
// a file that is no audio) is named in one message with its reason. The
// last file opened is the active window once that message is answered, and
// Space plays it.
TEST_F(StartupTest, CommandLineFilesInAnyEncodingAndUrlsOpenTheLastOneActive)
{
    const std::string latin1 = dir + "caf\xE9.wav";
    ASSERT_EQ(std::rename(makeWav("plain.wav", 2.0).c_str(), latin1.c_str()), 0);
    const std::string midi = makeMidi("my notes.mid");
    const std::string midiUrl = "file://" + QByteArray::fromStdString(midi).toPercentEncoding("/").toStdString();
    const std::string folder = dir + "folder";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string broken = dir + "broken.wav";
    ruvo::test::writeFile(broken, "no audio in here");
    std::vector<std::string> opened;
    bool wavActive = false, playing = false;
    runProgram({midiUrl, dir + "nope.wav", "-", folder, broken, "file://elsewhere/x.wav", "--", latin1}, [&] {
        waitForCommandLine();
        opened = openDocuments();
        TChildW* wav = nullptr;
        for (TMDIChild* window : TMainWindow::MDI.getWindows())
            if (auto* w = qobject_cast<TChildW*>(window))
                wav = w;
        if (wav) {
            wavActive = QTest::qWaitFor([wav] { return QApplication::activeWindow() == wav; }, 60000);
            if (QWidget* focus = QApplication::focusWidget())
                QTest::keyClick(focus, Qt::Key_Space);
            playing = wav->isPlaying();
            wav->findChild<QAction*>("doStop")->trigger();
        }
        TMDIChild::noToAll = true;
        exitProgram();
    });
    EXPECT_EQ(opened.size(), 2u) << ::testing::PrintToString(opened);
    EXPECT_TRUE(wavActive);
    EXPECT_TRUE(playing);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "These files named on the command line were not opened:\n" + dir +
                  "nope.wav: File does not exist\n-: File does not exist\n" + folder + ": This is a folder\n" +
                  broken + ": Not an audio file\nfile://elsewhere/x.wav: File does not exist");
}

// A file named on the command line that does not open: the message about
// it comes without the splash screen behind it, and the news, whose time
// comes while the message is up, wait for it and come after it.
TEST_F(StartupTest, TheCommandLineMessageComesBeforeTheNewsWithoutTheSplash)
{
    Data::TOptions options;
    options.showNews = true;
    options.startUpWithWizard = false;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    QTcpServer silent;  // takes the fetch and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSettings().writeString("NewsFeedAddress",
                            QStringLiteral("http://127.0.0.1:%1/feed").arg(silent.serverPort()).toStdString());
    bool asked = false;
    bool splashWhileAsked = true;
    bool newsWhileAsked = true;
    ui::setMessageHandler([&](const ui::MessageRequest&) {
        asked = true;
        splashWhileAsked = false;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QSplashScreen*>(window) && window->isVisible())
                splashWhileAsked = true;
        // The news' time comes.
        MainWindow->onShowNews();
        newsWhileAsked = NewsForm->isBusy() || NewsForm->isVisible();
        return int(QMessageBox::Ok);
    });
    bool newsAfter = false;
    runProgram({dir + "nope.wav", makeMidi("tune.mid")}, [&] {
        waitForCommandLine();
        newsAfter = QTest::qWaitFor([] { return NewsForm->isBusy(); }, 60000);
        exitProgram();
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(splashWhileAsked);
    EXPECT_FALSE(newsWhileAsked);
    EXPECT_TRUE(newsAfter);
}

// The interface language follows the desktop's at every start unless the
// person picked one in the languages dialog: only that is stored. A "C"
// stored by an earlier version's first start without a desktop language is
// no choice.
TEST_F(StartupTest, TheLanguageIsStoredOnlyWhenPicked)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TSettings().writeString("Language", "C");
    const auto selected = [](QDialog* d) {
        return d->findChild<QComboBox*>("LanguagesCBox")->currentData().toString();
    };
    QString shown;
    InterfaceLanguage.clear();
    runProgram({}, [&] {
        answers.onShown([&](QDialog* d) { shown = selected(d); });
        MainWindow->findChild<QAction*>("doShowLanguageManager")->trigger();
        exitProgram();
    });
    EXPECT_EQ(shown, QString("German"));
    std::string stored;
    EXPECT_TRUE(TSettings().readString("Language", stored));
    EXPECT_EQ(stored, "C") << "nothing picked, nothing stored";

    InterfaceLanguage.clear();
    runProgram({}, [&] {
        answers.onShown([&](QDialog* d) {
            auto* box = d->findChild<QComboBox*>("LanguagesCBox");
            box->setCurrentIndex(box->findData(QString("English")));
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        });
        MainWindow->findChild<QAction*>("doShowLanguageManager")->trigger();
        exitProgram();
    });
    QLocale::setDefault(saved);
    EXPECT_TRUE(TSettings().readString("Language", stored));
    EXPECT_EQ(stored, "English");
    EXPECT_EQ(getInterfaceLanguage(), "English") << "the pick holds at the next start";
    InterfaceLanguage.clear();
}

// With the options' auto-save off, the language picked in the languages
// dialog (keys typed there, OK by Return) is stored as OK is pressed, not at
// the end, and is the language of the next start.
TEST_F(StartupTest, APickedLanguageIsStoredAtOnceWithAutoSaveOff)
{
    Data::TOptions options;
    options.autoSaveInterface = false;
    options.showNews = false;
    options.startUpWithWizard = false;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    InterfaceLanguage.clear();
    std::string storedAtOnce;
    bool autoSaveOff = false;
    runProgram({}, [&] {
        autoSaveOff = !Data::Options.autoSaveInterface;
        answers.onShown([](QDialog* d) {
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->isActiveWindow(); }));
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus ? focus->objectName() : QString(), QString("LanguagesCBox"));
            QTest::keyClicks(focus ? focus : d, "D");
            press(d, Qt::Key_Return);
        });
        MainWindow->findChild<QAction*>("doShowLanguageManager")->trigger();
        TSettings().readString("Language", storedAtOnce);
        exitProgram();
    });
    EXPECT_TRUE(autoSaveOff);
    EXPECT_EQ(storedAtOnce, "German") << "stored before the end";

    // The next start reads the store anew.
    InterfaceLanguage.clear();
    QString shown;
    runProgram({}, [&] {
        answers.onShown([&](QDialog* d) { shown = d->findChild<QComboBox*>("LanguagesCBox")->currentText(); });
        MainWindow->findChild<QAction*>("doShowLanguageManager")->trigger();
        exitProgram();
    });
    EXPECT_EQ(InterfaceLanguage, "German");
    EXPECT_EQ(shown, QString("Deutsch"));
    InterfaceLanguage.clear();
}

// Many files: the event loop runs while they open (no splash screen in the
// way), a progress window counts them, and its Cancel stops the opening with
// what is open kept. A long list of files not opened names the first few
// and how many more there are.
TEST_F(StartupTest, ManyFilesOpenBehindAProgressWindowThatCancels)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < 40; ++i)
        arguments.push_back(makeMidi("many " + std::to_string(i) + ".mid", 1));
    bool loopRanWhileOpening = false, progressShown = false;
    std::size_t openAtCancel = 0, openAtEnd = 0;
    whenFirstDocumentShows([&] {
        TCommandLineFiles* files = MainWindow->commandLineFiles();
        ASSERT_NE(files, nullptr);
        loopRanWhileOpening = files->isRunning() && openDocuments().size() < 40;
        EXPECT_TRUE(QTest::qWaitFor([&] { return openDocuments().size() >= 3 || !files->isRunning(); }, 60000));
        QProgressDialog* progress = files->progressWindow();
        progressShown = progress && progress->isVisible();
        if (progress) {
            EXPECT_EQ(progress->maximum(), 40);
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
        openAtCancel = openDocuments().size();
        waitForCommandLine();
        openAtEnd = openDocuments().size();
        EXPECT_EQ(files->progressWindow(), nullptr);
        whenRunning(exitProgram);
    });
    runProgram(arguments, nullptr);
    EXPECT_TRUE(loopRanWhileOpening);
    EXPECT_TRUE(progressShown);
    EXPECT_LT(openAtCancel, 40u);
    EXPECT_EQ(openAtEnd, openAtCancel) << "no file opens after Cancel";
    EXPECT_TRUE(answers.messages.empty());

    // 25 names that are no files: the first 10 are named, then the count.
    answers.messages.clear();
    arguments.clear();
    for (int i = 0; i < 25; ++i)
        arguments.push_back(dir + "gone " + std::to_string(i) + ".wav");
    runProgram(arguments, [&] {
        waitForCommandLine();
        exitProgram();
    });
    ASSERT_EQ(answers.messages.size(), 1u);
    const QStringList lines = answers.messages[0].text.split('\n');
    ASSERT_EQ(lines.size(), 12) << answers.messages[0].text.toStdString();
    EXPECT_EQ(lines[10].toStdString(), dir + "gone 9.wav: File does not exist");
    EXPECT_EQ(lines[11], QString("and 15 more"));
}

// The options: --help and --version answer, "--" ends the options, the
// toolkit's own are left to it, anything else starting with '-' is refused.
TEST(CommandLine, OptionsAreAnsweredLeftToTheToolkitOrRefused)
{
    using startup::CommandLine;
    struct Case
    {
        std::vector<std::string> arguments;
        CommandLine::Action action;
    };
    const Case cases[] = {
        {{}, CommandLine::Run},
        {{"a.wav", "-"}, CommandLine::Run},
        {{"--help"}, CommandLine::Help},
        {{"a.wav", "-h"}, CommandLine::Help},
        {{"--version"}, CommandLine::Version},
        {{"--bogus", "--version"}, CommandLine::Version},
        {{"--bogus"}, CommandLine::Refuse},
        {{"-x", "a.wav"}, CommandLine::Refuse},
        {{"--", "-x", "--help"}, CommandLine::Run},
        {{"-platform", "offscreen", "--style=fusion", "-reverse", "a.wav"}, CommandLine::Run},
        {{"/q"}, CommandLine::Run},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "ruvo");
        const CommandLine read = startup::readCommandLine(arguments);
        EXPECT_EQ(read.action, c.action) << ::testing::PrintToString(c.arguments);
    }
    EXPECT_EQ(startup::readCommandLine({"ruvo", "-x"}).refusal, "unknown option '-x'");
    EXPECT_EQ(startup::fileArguments({"ruvo", "/q", "a b.wav", "--", "--", "file:///tmp/caf%E9.wav",
                                      "FILE://localhost/x%20y.mid", "file://host/z.wav"}),
              std::vector<std::string>({"a b.wav", "--", "/tmp/caf\xE9.wav", "/x y.mid", "file://host/z.wav"}));
}

// The program itself answers --help and --version without a display, and
// refuses an unknown option on standard error, before it needs one. A
// display that cannot be opened (none set, an X display nobody serves, a
// window system whose Qt plugin is missing or cannot start) is said in one
// line, and the program exits 1 (not the toolkit's abort).
TEST(CommandLine, TheProgramAnswersWithoutADisplay)
{
    const std::string program = RUVO_PROGRAM_PATH;
    const std::string out = ruvo::test::scratchDir("command-line") + "out.txt";
    const std::string err = out + ".err";
    const auto run = [&](const std::string& options, const std::string& environment = "") {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " '" +
                                    program + "' " + options + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(ruvo::test::readText(out).find("Usage: ruvo [OPTION]... [FILE]..."), std::string::npos) << ruvo::test::readText(out);
    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(ruvo::test::readText(out), "RUVO 1.0.0\n");
    EXPECT_EQ(run("--no-such-option a.wav"), 2);
    EXPECT_EQ(ruvo::test::readText(out), "");
    EXPECT_NE(ruvo::test::readText(err).find("unknown option '--no-such-option'"), std::string::npos) << ruvo::test::readText(err);
    EXPECT_EQ(run("a.wav"), 1);  // no display
    EXPECT_NE(ruvo::test::readText(err).find("ruvo: no display"), std::string::npos) << ruvo::test::readText(err);
    const struct
    {
        const char* environment;
        const char* said;
    } cases[] = {
        {"DISPLAY=:59999", "ruvo: cannot open the display to show its windows on: the X display \":59999\""},
        {"QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=ruvo-nowhere", "ruvo: cannot open the display to show its windows on"},
        {"DISPLAY=:59999 QT_QPA_PLATFORM=wayland", "ruvo: cannot open the display to show its windows on"},
        {"DISPLAY=:59999 QT_QPA_PLATFORM=ruvo-none",
         "ruvo: cannot open the display to show its windows on: Qt's plugin for the window system \"ruvo-none\" is "
         "not installed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("a.wav", c.environment), 1) << c.environment;
        const std::string said = ruvo::test::readText(err);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.environment << ": " << said;
        EXPECT_EQ(said.find("Reinstalling"), std::string::npos) << said;
    }
}

// A settings store that is not a regular file, or whose lock cannot be
// taken or is not a regular file (a named pipe would block its opening for
// ever, a device its reading), holds nothing up: --help and --version
// answer without touching the store (no global's initialiser reads it), and
// the quick start and end ("/q", which reads the store and writes the
// modules' records) finishes, saying once that a store file or the lock is
// not used. (The command carries a time-out, and a kill for a program that
// no longer answers the termination signal, only so that a hang fails
// instead of stalling the run.)
TEST(CommandLine, AnUnusableSettingsStoreHoldsNothingUp)
{
    const std::string program = RUVO_PROGRAM_PATH;
    const std::string unusableStore = "is not a regular file: settings are neither read nor stored.";
    const std::string unusableLock = "is not a small regular file: settings are not stored.";
    enum Kind { Pipe, Folder, LinkToZero };
    const struct
    {
        const char* what;
        const char* name;  // in the organisation's folder
        Kind kind;
        const std::string* warning;  // said once
    } cases[] = {
        {"the store a named pipe", ".conf", Pipe, &unusableStore},
        {"the store a folder", ".conf", Folder, &unusableStore},
        {"a folder where the store's lock file belongs", ".conf.lock", Folder, &unusableLock},
        {"the store's lock a named pipe", ".conf.lock", Pipe, &unusableLock},
        {"the store's lock a link to /dev/zero", ".conf.lock", LinkToZero, &unusableLock},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string config = ruvo::test::scratchDir("unusable-store-" + std::to_string(n++));
        const std::string folder = config + Version::Organization + "/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const std::string store = folder + Version::ShortProgramName + c.name;
        ASSERT_EQ(c.kind == Pipe     ? ::mkfifo(store.c_str(), 0600)
                  : c.kind == Folder ? ::mkdir(store.c_str(), 0700)
                                     : ::symlink("/dev/zero", store.c_str()),
                  0);
        const std::string out = config + "out.txt";
        const std::string err = config + "err.txt";
        const auto run = [&](const std::string& options) {
            const std::string command = "timeout -k 10 120 env XDG_CONFIG_HOME='" + config + "' QT_QPA_PLATFORM=offscreen '" +
                                        program + "' " + options + " >'" + out + "' 2>'" + err + "'";
            const int status = std::system(command.c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        const auto warnings = [&] {
            const std::string text = ruvo::test::readText(err);
            int count = 0;
            for (const std::string* warning : {&unusableStore, &unusableLock})
                for (std::size_t at = text.find(*warning); at != std::string::npos;
                     at = text.find(*warning, at + 1))
                    ++count;
            return count;
        };
        EXPECT_EQ(run("--version"), 0);
        EXPECT_EQ(ruvo::test::readText(out), "RUVO 1.0.0\n");
        EXPECT_EQ(warnings(), 0) << ruvo::test::readText(err);
        EXPECT_EQ(run("--help"), 0);
        EXPECT_EQ(warnings(), 0) << ruvo::test::readText(err);
        EXPECT_EQ(run("/q"), 0) << ruvo::test::readText(err);
        EXPECT_EQ(warnings(), c.warning ? 1 : 0) << ruvo::test::readText(err);
        if (c.warning) {
            EXPECT_NE(ruvo::test::readText(err).find(*c.warning), std::string::npos) << ruvo::test::readText(err);
        }
        ::remove(store.c_str());
    }
}

TEST_F(StartupTest, CancelKeepsTheProgramRunningAndNoToAllEndsIt)
{
    bool stillRunning = false;
    int windowsAfterCancel = 0;
    bool geometryAfterCancel = true;
    runProgram({}, [&] {
        openUnsavedMidi("one");
        openUnsavedMidi("two");
        answers.messageAnswers.push_back(QMessageBox::Cancel);
        exitProgram();
        // Cancel: everything stays, nothing is stored.
        stillRunning = MainWindow != nullptr && MainWindow->isVisible();
        windowsAfterCancel = int(TMainWindow::MDI.getWindows().size());
        geometryAfterCancel = stored("mainWindowGeometry") || stored("Options");
        // No to All in the first question: the second window asks nothing.
        answers.messageAnswers.push_back(QMessageBox::NoToAll);
        exitProgram();
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(windowsAfterCancel, 2);
    EXPECT_FALSE(geometryAfterCancel);
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[0].text, answers.messages[1].text);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_TRUE(TMainWindow::MDI.getWindows().empty());
    EXPECT_TRUE(stored("Options"));
    EXPECT_TRUE(stored("mainWindowGeometry"));
}

TEST_F(StartupTest, StoredOptionsAreTakenAsTheAutoSaveFlagsSay)
{
    struct Case
    {
        const char* name;
        bool storeOptions;
        bool autoSaveOptions;
        bool autoSaveSettings;
        const char* settingsText;  // null: no "Settings" key
        // Expected afterwards.
        bool largeIcons;
        bool autoSaveSettingsAfter;
        int pitchMethod;
    };
    // Before each case the parameters hold Pitch.Method 3; a stored
    // "Settings" holds 5; the defaults have 10.
    halgdat five;
    five.Pitch_Method = 5;
    const std::string fiveText = five.toXMLString();
    const auto withMethod = [&](const std::string& value) {
        std::string text = fiveText;
        const std::string attribute = "Pitch.Method=\"5\"";
        const std::size_t at = text.find(attribute);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text : text.replace(at, attribute.size(), "Pitch.Method=\"" + value + "\"");
    };
    const std::string outOfRange = withMethod("999"), noNumber = withMethod("five");
    // Thousands of attributes the record does not have, each element within
    // the gate's own bound, and the method 5 still in the record.
    std::string crowded = fiveText;
    crowded.insert(crowded.rfind("</halgdat>"), [] {
        std::string extra;
        for (int e = 0; e < 20; ++e) {
            extra += "<Extra";
            for (int i = 0; i < 100; ++i)
                extra += " a" + std::to_string(i) + "=\"1\"";
            extra += "/>";
        }
        return extra;
    }());
    const Case cases[] = {
        {"first run: defaults, Settings not read", false, true, true, fiveText.c_str(), false, false, 3},
        {"whole record taken, Settings read", true, true, true, fiveText.c_str(), true, true, 5},
        {"options off: only the settings flag taken", true, false, true, fiveText.c_str(), false, true, 5},
        {"settings flag on, no Settings: reset to defaults", true, true, true, nullptr, true, true, 10},
        {"settings flag off: parameters untouched", true, true, false, fiveText.c_str(), true, false, 3},
        // A damaged "Settings" record is dropped alone: the options are
        // taken, the parameters start from their defaults.
        {"damaged Settings: no XML", true, true, true, "no XML here", true, true, 10},
        {"damaged Settings: a value out of range", true, true, true, outOfRange.c_str(), true, true, 10},
        {"damaged Settings: a value that is no number", true, true, true, noNumber.c_str(), true, true, 10},
        {"damaged Settings: far more attributes than the record has", true, true, true, crowded.c_str(), true, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings().clear();
        if (c.storeOptions) {
            Data::TOptions record;
            record.largeIcons = true;
            record.autoSaveInterface = c.autoSaveOptions;
            record.autoSaveRecognitionSettings = c.autoSaveSettings;
            ASSERT_TRUE(writeOptionsToSettings(record, "Options"));
        }
        if (c.settingsText)
            TSettings().writeString("Settings", c.settingsText);
        Data::Options = Data::TOptions();
        Data::AlgorithmSettings = halgdat();
        Data::AlgorithmSettings.Pitch_Method = 3;
        Init();
        EXPECT_EQ(Data::Options.largeIcons, c.largeIcons);
        EXPECT_EQ(Data::Options.autoSaveRecognitionSettings, c.autoSaveSettingsAfter);
        if (c.storeOptions && !c.autoSaveOptions) {
            EXPECT_FALSE(Data::Options.autoSaveInterface);
        }
        EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Method), c.pitchMethod);
    }
}

TEST_F(StartupTest, UnreadableOptionsLeaveTheCallersRecordUntouched)
{
    Data::TOptions written;
    written.largeIcons = true;
    Stream::TMemoryStreamOut out;
    written.writeTo(out);
    std::vector<char> bytes = out.bytes();
    TSettings settings;
    // A newer version of the record, and a cut one.
    std::vector<char> newer = bytes;
    const std::string signature = "Options";
    newer[signature.size() + 1] = 11;
    ASSERT_TRUE(settings.writeByteArray("Newer", newer));
    ASSERT_TRUE(settings.writeByteArray("Cut", std::vector<char>(bytes.begin(), bytes.begin() + 40)));
    for (const char* key : {"Newer", "Cut", "Missing"}) {
        SCOPED_TRACE(key);
        Data::TOptions mine;
        mine.showNews = false;
        mine.midiOutputDevice = "mine";
        EXPECT_FALSE(readOptionsFromSettings(mine, key));
        EXPECT_FALSE(mine.showNews);
        EXPECT_EQ(mine.midiOutputDevice, "mine");
        EXPECT_FALSE(mine.largeIcons);
    }
    Data::TOptions whole;
    ASSERT_TRUE(settings.writeByteArray("Whole", bytes));
    EXPECT_TRUE(readOptionsFromSettings(whole, "Whole"));
    EXPECT_TRUE(whole.largeIcons);
}

TEST_F(StartupTest, TheEndWritesWhatTheAutoSaveFlagsAsk)
{
    makeMainWindow();
    struct Case
    {
        bool autoSaveOptions;
        bool autoSaveSettings;
        bool settingsWritten;
        bool languageWritten;
        bool fullRecord;
    };
    // The language is written only when the person picked it.
    const Case cases[] = {
        {true, false, false, true, true},
        {true, true, true, true, true},
        {false, true, true, false, false},
        {false, false, false, false, false},
    };
    for (const bool picked : {true, false})
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoSaveOptions << c.autoSaveSettings << picked);
        TSettings().clear();
        Data::Options = Data::TOptions();
        Data::Options.autoSaveInterface = c.autoSaveOptions;
        Data::Options.autoSaveRecognitionSettings = c.autoSaveSettings;
        Data::Options.largeIcons = true;
        InterfaceLanguage = "Dutch";
        InterfaceLanguagePicked = picked;
        exitRUVOInTheEventLoop();
        EXPECT_EQ(stored("Settings"), c.settingsWritten);
        EXPECT_EQ(stored("Language"), c.languageWritten && picked);
        Data::TOptions record;
        ASSERT_TRUE(readOptionsFromSettings(record, "Options"));
        EXPECT_EQ(record.largeIcons, c.fullRecord);
        EXPECT_EQ(record.autoSaveInterface, c.autoSaveOptions);
        EXPECT_EQ(record.autoSaveRecognitionSettings, c.autoSaveSettings);
    }
    EXPECT_TRUE(answers.messages.empty());
    InterfaceLanguagePicked = true;

    // A store that cannot be written: one box, and the end goes on.
    const QString file = TSettings().fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    Data::Options.autoSaveInterface = true;
    Data::Options.autoSaveRecognitionSettings = true;
    exitRUVOInTheEventLoop();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, QString("Error"));
    EXPECT_EQ(answers.messages[0].text, "Cannot write the settings file " + file + ": it is not a regular file.");
    QDir(file).removeRecursively();
    InterfaceLanguagePicked = false;
}

namespace {

// The plain files of a folder, by name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<hfilename> names;
    hfile::getFileListInDir(hfilename(folder), names);
    std::vector<std::string> out;
    for (const hfilename& name : names)
        out.push_back(name.str());
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// An A4 of `seconds` as a FLAC file, which the program reads through an
// expanded copy.
std::string makeFlac(const std::string& path, double seconds = 1.0)
{
    std::vector<short> samples(static_cast<std::size_t>(22050 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * double(i) / 22050.0));
    EXPECT_TRUE(writeSndfile(path, samples, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    return path;
}

// The processes whose command line names something in `folder`.
int processesNaming(const std::string& folder)
{
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile file("/proc/" + pid + "/cmdline");
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray::fromStdString(folder)))
            ++count;
    }
    return count;
}

// Whether `folder` holds an expanded copy, or with `slowed` a slowed one
// (finished or still being written).
bool copyBegun(const std::string& folder, bool slowed)
{
    for (const std::string& name : filesIn(folder))
        if (startsWith(name, "w_") && (!slowed || name.find("sp") != std::string::npos))
            return true;
    return false;
}

}  // namespace

// Told to end by a signal (a kill, a shut-down without a session manager,
// Ctrl+C) while a take is being recorded: the program ends in order without
// asking anything. The take is completed on disk and kept for the next
// start, the settings are stored, the expanded copy of the open file is
// removed, and the signal's handling is given back.
TEST_F(StartupTest, ATerminationSignalEndsInOrderWithoutQuestions)
{
    const std::string flac = makeFlac(dir + "tone.flac");
    // A temporary folder of this test's own.
    Data::TOptions options;
    options.tempFolder = scratchDir("terminated-temp");
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    std::string folder;
    bool expanded = false;
    bool recording = false;
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    const int result = runProgram({flac}, [&] {
        folder = hfile::getProcessTempDir().str();
        for (const std::string& name : filesIn(folder))
            expanded = expanded || startsWith(name, "w_");
        answers.modalScripts.push_back([&](QDialog* dialog) {
            auto* form = static_cast<TWaveRecForm*>(dialog);
            dialog->show();
            QTest::mouseClick(form->mainToolBar->widgetForAction(form->doRecord), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return form->recorder().GetBytesWritten() >= form->recorder().GetBytesPerSecond() / 4; }, 20000));
            recording = form->recorder().GetState() == 2;
            std::raise(SIGINT);
            EXPECT_TRUE(QTest::qWaitFor([] { return ui::unattended(); }, 20000));
            return dialog->result();
        });
        TGenUtil::recordNewWave();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(expanded) << "the file was read through an expanded copy";
    EXPECT_TRUE(recording);
    EXPECT_TRUE(answers.messages.empty()) << "nobody was asked";
    EXPECT_FALSE(ui::unattended()) << "a program run later in this process may ask again";

    std::vector<std::string> takes;
    for (const std::string& name : filesIn(folder)) {
        EXPECT_TRUE(hfile::isRecordingName(hfilename(name))) << name << " was left behind";
        takes.push_back(name);
    }
    ASSERT_EQ(takes.size(), 1u);
    const std::vector<char> take = readFile(folder + takes[0]);
    ASSERT_GT(take.size(), 46u);
    std::uint32_t data = 0;
    std::memcpy(&data, take.data() + 42, 4);
    EXPECT_EQ(data, take.size() - 46) << "the take is complete";

    EXPECT_TRUE(stored("Options"));
    EXPECT_TRUE(stored("mainWindowGeometry"));
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the signal is handled as before again";
}

// Told to end while a file was still opening (behind its progress window,
// or at start-up): its window, made after the end had closed the others,
// goes too, with its document's expanded and slowed copies and the program
// making the slowed one.
TEST_F(StartupTest, AWindowOpenedAfterTheSignalGoesWithTheEnd)
{
    const std::string flac = makeFlac(dir + "late.flac", 20.0);
    Data::TOptions options;
    options.tempFolder = scratchDir("late-temp");
    options.createSlowAudioImmediately = true;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    const bool slowing = !QStandardPaths::findExecutable("rubberband").isEmpty();
    std::string folder;
    bool opened = false;
    bool slowed = false;
    const int result = runProgram({}, [&] {
        folder = hfile::getProcessTempDir().str();
        std::raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([] { return ui::unattended(); }, 20000));
        // The opening that was under way when the signal came.
        std::string failure;
        opened = MDIFactory::openWindow(hfilename(flac), failure);
        slowed = !slowing || QTest::qWaitFor([&] { return copyBegun(folder, true); }, 20000);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(slowed) << "the slowed copy was begun";
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TMDIChild*>(window), nullptr) << "a document window was left";
    EXPECT_EQ(processesNaming(folder), 0) << "no slowing program runs on";
    EXPECT_EQ(filesIn(folder), std::vector<std::string>()) << "its copies went with it";
}

// The program itself, killed as a shut-down without a session manager kills
// it (SIGTERM) while it shows a file it expanded and makes the slowed copy
// of it: it ends normally, having stored its settings, ended the slowing
// program and removed its temporary files.
TEST(ProgramProcess, EndsInOrderOnSIGTERM)
{
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TSettings().clear();
    const std::string dir = scratchDir("sigterm");
    const std::string temp = scratchDir("sigterm-temp");
    // No news fetched, no wizard: the program only shows the file.
    Data::TOptions options;
    options.showNews = false;
    options.startUpWithWizard = false;
    options.tempFolder = temp;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    ASSERT_FALSE(TSettings().contains("mainWindowGeometry"));

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromUtf8(RUVO_PROGRAM_PATH), {QString::fromStdString(makeFlac(dir + "tone.flac", 20.0))});
    ASSERT_TRUE(program.waitForStarted());
    const std::string folder = temp + "ruvo-" + std::to_string(program.processId()) + "-1/";
    // The slowed copy is begun behind the open window: the program is then
    // in its event loop. Without the slowing program the expanded copy
    // shows that much.
    const bool slowing = !QStandardPaths::findExecutable("rubberband").isEmpty();
    const auto ready = [&] { return copyBegun(folder, slowing); };
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 60000 && program.state() == QProcess::Running)
        QThread::msleep(20);
    const bool copied = ready();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_TRUE(copied);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(hfile::dirExists(folder)) << "its temporary folder went with it";
    EXPECT_EQ(processesNaming(folder), 0) << "no slowing program runs on";
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(Version::Organization),
                       QString::fromUtf8(Version::ShortProgramName));
    settings.sync();
    EXPECT_TRUE(settings.contains("mainWindowGeometry")) << "the settings were stored";
    TSettings().clear();
}

}  // namespace
}  // namespace ruvo::test
