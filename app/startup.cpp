// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <exception>
#include <memory>
#include <utility>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QPixmap>
#include <QSplashScreen>
#include <QUrl>

#include "app/childw.h"
#include "app/documents.h"
#include "app/conversiontask.h"
#include "app/mainwindow.h"
#include "app/mdifactory.h"
#include "devices/devicecatalogue.h"
#include "devices/midiout.h"
#include "dialogs/aboutbox.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/dialogshell.h"
#include "dialogs/languagesform.h"
#include "dialogs/latencyform.h"
#include "dialogs/midipropertyform.h"
#include "dialogs/newsform.h"
#include "dialogs/notepropertyform.h"
#include "dialogs/optionsform.h"
#include "dialogs/showfeaturesform.h"
#include "dialogs/waverecorderform.h"
#include "foundation/appservices.h"
#include "foundation/binarystream.h"
#include "foundation/dialoghelpers.h"
#include "foundation/heldkeys.h"
#include "foundation/help.h"
#include "foundation/hfile.h"
#include "foundation/inputstringform.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/takenote.h"
#include "foundation/uiseams.h"
#include "foundation/version.h"
#include "foundation/winmac.h"
#include "model/algdat.h"
#include "platform/termination.h"
#include "model/options.h"
#include "realtime/formrealtime.h"
#include "realtime/realtimemodule.h"
#include "realtime/realtimeshell.h"
#include "settings_ui/drumdetectionform.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/recognitionsettings.h"
#include "settings_ui/veltrinsettingsform.h"

QApplication* gApp = nullptr;

// The program's own images (compiled into this library).
static void initProgramImages()
{
    Q_INIT_RESOURCE(mainwindow);
}

bool readOptionsFromSettings(Data::TOptions& options, const std::string& key)
{
    try {
        Stream::TMemoryStreamIn in;
        if (!TSettings().readByteArray(key, in.bytes()))
            return false;
        Data::TOptions decoded;
        decoded.readFrom(in);
        options = decoded;
        return true;
    } catch (...) {
        return false;
    }
}

bool writeOptionsToSettings(const Data::TOptions& options, const std::string& key)
{
    Stream::TMemoryStreamOut out;
    options.writeTo(out);
    return TSettings().writeByteArray(key, out.bytes());
}

void Init()
{
    // 1.
    globalinit();
    // 2.
    help::registerHelpUrlScheme();
    // 3.
    Data::TOptions stored;
    // 4.
    if (InterfaceLanguage.empty())
        InterfaceLanguage = getInterfaceLanguage();
    // 5. Damaged Options: nothing is taken.
    if (!readOptionsFromSettings(stored, "Options"))
        return;
    // 6.
    if (stored.autoSaveRecognitionSettings) {
        std::string xml;
        halgdat settings;
        try {
            if (TSettings().readString("Settings", xml))
                settings.fromXMLString(xml);
        } catch (...) {
            // 7. A damaged "Settings" record (a value out of range, no
            // number, no XML) is dropped whole: the recognition settings
            // start from their defaults; the Options below are still taken.
            settings = halgdat();
        }
        Data::AlgorithmSettings = settings;
    }
    // 8.
    if (stored.autoSaveInterface) {
        Data::Options = stored;
    } else {
        Data::Options.autoSaveRecognitionSettings = stored.autoSaveRecognitionSettings;
        Data::Options.autoSaveInterface = false;
    }
}

void ShutDownPlugins()
{
    EqualizerModule.updateState();
}

namespace startup {

namespace {

std::vector<std::string> gArguments;

// The module records that are stored "at exit", written while the program
// is still whole rather than from the destructors of static objects.
void storeModuleSettings()
{
    WaveRecorderModule.store();
    RealTimeModule.store();
}

template <typename Dialog, typename Parent>
void createDialog(Dialog*& global, Parent* parent)
{
    global = new Dialog(parent);
    global->installEventFilter(MainWindow);
}

// The dialog globals point into the main window's children: cleared when it
// goes.
void forgetDialogs()
{
    ShowFeaturesForm = nullptr;
    Settings = nullptr;
    DrumDetectionForm = nullptr;
    VeltrinSettingsForm = nullptr;
    EquaForm = nullptr;
    FormRealTime = nullptr;
    Options = nullptr;
    LatencyForm = nullptr;
    LanguagesForm = nullptr;
    iLongOperationForm = nullptr;
    WaveRecForm = nullptr;
    MidiPropertyForm = nullptr;
    BatchConvertForm = nullptr;
    AboutBox = nullptr;
    InputStringForm = nullptr;
    NotePropertyForm = nullptr;
    NewsForm = nullptr;
}

void deleteMainWindow()
{
    TMainWindow* window = MainWindow;
    Application::setMainWindowServices(nullptr);
    MainWindow = nullptr;
    delete window;
    forgetDialogs();
}

}  // namespace

bool shutDownMidiAtExit = true;

const std::vector<std::string>& arguments()
{
    return gArguments;
}

bool isQuickExit(const std::vector<std::string>& arguments)
{
    return arguments.size() >= 2 && arguments[1] == "/q";
}

namespace {

// The toolkit's own command-line options (one dash or two), those that take
// the next argument as their value first.
const char* const kToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "style", "stylesheet", "session", "display", "geometry", "name", "title", "visual",
    "fn", "font", "bg", "background", "fg", "foreground", "btn", "button", "im", "inputstyle", "cmap",
    "qmljsdebugger",
};
const char* const kToolkitOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Whether the argument (one dash or two, maybe "=value") is one of the
// toolkit's options; `takesValue` tells whether the next argument is its
// value.
bool isToolkitOption(const std::string& argument, bool& takesValue)
{
    std::string name = argument.substr(argument.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool inline_ = equals != std::string::npos;
    name = name.substr(0, equals);
    for (const char* option : kToolkitOptionsWithValue)
        if (name == option) {
            takesValue = !inline_;
            return true;
        }
    for (const char* option : kToolkitOptions)
        if (name == option) {
            takesValue = false;
            return true;
        }
    return false;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (!options || a.size() < 2 || a[0] != '-')
            continue;
        if (a == "--") {
            options = false;
        } else if (a == "--help" || a == "-h") {
            result.action = CommandLine::Help;
            return result;
        } else if (a == "--version") {
            result.action = CommandLine::Version;
            return result;
        } else {
            bool takesValue = false;
            if (isToolkitOption(a, takesValue)) {
                i += takesValue ? 1 : 0;
            } else if (result.action == CommandLine::Run) {
                result.action = CommandLine::Refuse;
                result.refusal = "unknown option '" + a + "'";
            }
        }
    }
    return result;
}

std::string helpText()
{
    return std::string("Usage: ruvo [OPTION]... [FILE]...\n") +
           "Transcribe recorded music into MIDI: opens each audio or MIDI FILE in its window\n"
           "(one audio file at a time). A FILE may be a file:// URL.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "  --             what follows are file names, even those starting with '-'\n"
           "\n"
           "The toolkit's own options (-platform, -style, -geometry, ...) are accepted.\n"
           "Files that cannot be opened are named in one message. See ruvo(1).\n";
}

std::string versionText()
{
    return std::string(Version::ProgramName) + " " + Version::VersionString + "\n";
}

std::vector<std::string> fileArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (i == 1 && a == "/q")
            continue;
        if (options && a == "--") {
            options = false;
            continue;
        }
        // file:// URLs (a desktop's %U): the local path, its percent-encoded
        // bytes decoded as bytes, so that a name in any encoding survives.
        if (a.size() > 5 && QByteArray::fromStdString(a.substr(0, 5)).toLower() == "file:") {
            const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(a), QUrl::TolerantMode);
            const QString host = url.host().toLower();
            if (url.isValid() && url.scheme().toLower() == QLatin1String("file") &&
                (host.isEmpty() || host == QLatin1String("localhost"))) {
                files.push_back(
                    QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
                continue;
            }
        }
        files.push_back(a);
    }
    return files;
}

// What the dialogs and live recognition ask of the parts above them.
static void connectDialogs()
{
    rtshell::addEqualizerListener = [](TEqualizerListener* listener) { EqualizerModule.addListener(listener); };
    rtshell::showOptionsDevices = [] { return OptionsManager::showModal(OptionsManager::TabDevices); };
    rtshell::showSettingsMidi = [] { return Settings ? Settings->showModal(TRecognitionSettings::TabMIDI) : 0; };
    rtshell::showEqualizer = [] { EqualizerModule.show(true); };
    rtshell::readEqualizerGains = [](int* gains) { EqualizerModule.readGains(gains); };
    OptionsManager::applyOptions = [] { return SetOptions(); };
    dlgshell::mainWindow = []() -> QWidget* { return MainWindow; };
    dlgshell::showFile = [](const hfilename& path) { return MDIFactory::showWindow(path, false); };
    dlgshell::chooseAudioFile = [](QWidget* parent) { return TGenUtil::executeWavOpenDialog(parent, hfilename()); };
    dlgshell::findAudioWindow = []() -> TMDIChild* { return RUVOState ? RUVOState->findWavWindow() : nullptr; };
    dlgshell::transcribe = [](TMDIChild* window) {
        return TGenUtil::processWaveWindow(qobject_cast<TChildW*>(window));
    };
    dlgshell::makeAudioDocument = [](const hfilename& path, bool temporary) {
        std::shared_ptr<TWavData> document;
        TWavData::New(path, document, temporary);
        return document;
    };
    // A recording made through the wizard is shown, or offered for saving,
    // as one made through the menu.
    dlgshell::showDocument = [](std::shared_ptr<TWavData> take) { TGenUtil::showRecordedTake(std::move(take)); };
    dlgshell::runRealTime = [] { RunRealTime(); };
    dlgshell::showQuickStart = [] {
        if (MainWindow)
            MainWindow->on_doHelpQuickstart_triggered();
    };
    dlgshell::batchProcess = a2mProcess::batchProcess;
    // The files open documents still read: their own files, the decoded or
    // recorded audio an audio window reads, and its slowed copy; for a MIDI
    // document, the same of the audio its spectrogram came from (which
    // outlives the audio window).
    OptionsManager::filesInUse = [] {
        std::vector<std::string> files;
        if (!RUVOState)
            return files;
        const auto addWave = [&files](const TWavData* wave) {
            if (!wave)
                return;
            for (const hfilename& file : {wave->filePath, wave->sourceFile, wave->slowFile})
                if (!file.empty())
                    files.push_back(file.str());
        };
        for (const auto& document : RUVOState->documents()) {
            if (!document->filePath.empty())
                files.push_back(document->filePath.str());
            addWave(dynamic_cast<const TWavData*>(document.get()));
            if (const auto* midi = dynamic_cast<const TMidData*>(document.get()))
                if (midi->spectrogram)
                    addWave(midi->spectrogram->source.get());
        }
        return files;
    };
}

int run(const std::vector<std::string>& args)
{
    gArguments = args;
    // The arguments belong to this run: none are left once it has ended.
    struct ForgetArguments
    {
        ~ForgetArguments() { gArguments.clear(); }
    } forgetArguments;
    GlobalShutdown = false;
    InterfaceLanguagePicked = false;
    resetStartStep();
    initProgramImages();
    QGuiApplication::setDesktopFileName(QStringLiteral("ruvo"));
    QIcon programIcon = QIcon::fromTheme(QStringLiteral("ruvo"));
    if (programIcon.isNull())
        for (const char* size : {"32", "48", "128"})
            programIcon.addFile(QStringLiteral(":/iMain/icons/%1.png").arg(size));
    QApplication::setWindowIcon(programIcon);

    // Told to end from outside (a kill, a shut-down without a session
    // manager, Ctrl+C): an orderly end that asks nothing, once the windows
    // and dialogs exist.
    bool terminated = false;
    bool dialogsMade = false;
    pal::TerminationSignals termination([&terminated, &dialogsMade](int) {
        terminated = true;
        if (MainWindow && dialogsMade)
            MainWindow->endWithoutQuestions();
    });
    // 4.
    NetworkAccessManager = new QNetworkAccessManager(gApp);
    // 5.
    attachTranslatorToApplication();
    // 6.
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(QColor(0x00, 0x66, 0xCC)));
    QApplication::setPalette(palette);
    // Dialogs open over the window the user works in, whole on the screen
    // with their title bars.
    gui::dialogs::placeDialogsOverTheirWindows();
    // A held key counts as one press in every window.
    gui::keys::countHeldKeysOnce();
    // 7.
    QSplashScreen splash(QPixmap(QStringLiteral(":/Resources/logo.png")));
    splash.show();
    QCoreApplication::processEvents();
    // 8.
    init::initializeAudioDevices = audio::devices::initialize;
    init::onStart();
    // 9.
    MainWindow = new TMainWindow(nullptr);
    Application::setMainWindowServices(MainWindow);
    // 10.
    if (isQuickExit(args)) {
        MainWindow->InitPlugins();
        deleteMainWindow();
        storeModuleSettings();
        return 0;
    }
    // 11. The dialogs, in this order: the equalizer dialog exists before the
    // start step binds the equalizer module to it, and the two algorithm
    // dialogs are children of the recognition settings dialog.
    createDialog(ShowFeaturesForm, MainWindow);
    createDialog(Settings, MainWindow);
    createDialog(DrumDetectionForm, Settings);
    createDialog(VeltrinSettingsForm, Settings);
    createDialog(EquaForm, MainWindow);
    createDialog(FormRealTime, MainWindow);
    createDialog(Options, MainWindow);
    createDialog(LatencyForm, MainWindow);
    createDialog(LanguagesForm, MainWindow);
    createDialog(iLongOperationForm, MainWindow);
    createDialog(WaveRecForm, MainWindow);
    createDialog(MidiPropertyForm, MainWindow);
    createDialog(BatchConvertForm, MainWindow);
    createDialog(AboutBox, MainWindow);
    createDialog(InputStringForm, MainWindow);
    createDialog(NotePropertyForm, MainWindow);
    createDialog(NewsForm, MainWindow);
    connectDialogs();
    dialogsMade = true;
    // 12. On Linux this shows the main window.
    MainWindow->initMacOS();
    // 13.
    QApplication::setQuitOnLastWindowClosed(false);
    // 14. The splash goes once the window manager has mapped the main
    // window; then the start step runs. What it asks opens over the main
    // window with no splash behind it, and the windows the answers open come
    // after the main window: in front of it, and active.
    splash.finish(MainWindow);
    MainWindow->startStep();
    // Told to end during start-up, the program does not enter its loop.
    const int result = terminated ? 0 : QApplication::exec();
    // The end is made (again) now: a window whose file was still opening
    // when the signal came (at start-up, or in the loop behind a progress
    // window) was made after the end had closed the others, and goes too,
    // with its document's slowed copy and the program making it.
    if (terminated) {
        MainWindow->endWithoutQuestions();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // 15.
    GlobalShutdown = true;
    init::onShutdown();
    storeModuleSettings();
    if (shutDownMidiAtExit)
        NMidiOut::Shutdown();
    deleteMainWindow();
    // What the closed documents did not take with them; takes stay, with
    // the notes of those still being written.
    if (terminated)
        hfile::removeUnusedTempFiles([](const hfilename& file) { return takenote::isNote(file); });
    ui::setUnattended(false);
    return result;
}

}  // namespace startup
