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
#include "foundation/help.h"
#include "foundation/inputstringform.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/winmac.h"
#include "model/algdat.h"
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
    try {
        // 5.
        if (!readOptionsFromSettings(stored, "Options"))
            return;
        // 6.
        if (stored.autoSaveRecognitionSettings) {
            std::string xml;
            if (TSettings().readString("Settings", xml))
                Data::AlgorithmSettings.fromXMLString(xml);
            else
                Data::AlgorithmSettings = halgdat();
        }
    } catch (...) {
        // 7. A damaged "Settings": nothing is taken.
        return;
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
    GlobalShutdown = false;
    resetStartStep();
    initProgramImages();
    QGuiApplication::setDesktopFileName(QStringLiteral("ruvo"));
    QIcon programIcon = QIcon::fromTheme(QStringLiteral("ruvo"));
    if (programIcon.isNull())
        for (const char* size : {"32", "48", "128"})
            programIcon.addFile(QStringLiteral(":/iMain/icons/%1.png").arg(size));
    QApplication::setWindowIcon(programIcon);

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
    // 12. On Linux this shows the main window, then runs the start step.
    MainWindow->initMacOS();
    // 13.
    QApplication::setQuitOnLastWindowClosed(false);
    // 14.
    splash.finish(MainWindow);
    const int result = QApplication::exec();
    // 15.
    GlobalShutdown = true;
    init::onShutdown();
    storeModuleSettings();
    if (shutDownMidiAtExit)
        NMidiOut::Shutdown();
    deleteMainWindow();
    return result;
}

}  // namespace startup
