// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ruvowizard.h"

#include <exception>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/dialogshell.h"
#include "dialogs/waverecorderform.h"
#include "foundation/appservices.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/version.h"
#include "foundation/winmac.h"
#include "model/algdat.h"
#include "model/filetypes.h"
#include "model/options.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/presetframe.h"
#include "settings_ui/recognitionsettings.h"

// Points at the running wizard and becomes null by itself once that wizard is deleted.
// showStartUpWizard sets and clears it, and guarded uses it as the parent of its generic error
// box, which then has no parent when no wizard is alive.
QPointer<QWizard> RuvoWizard;

// Q_INIT_RESOURCE expands to a declaration and a call of a global function, so it has to be used
// outside any namespace. It registers the compiled "wizard" resource so that the watermark path
// ":/images/Resources/wizard.png" resolves; the wizard constructor calls it before setPixmap.
static void initWizardResources()
{
    Q_INIT_RESOURCE(wizard);
}

namespace {

// Looks the text up at run time under `context`. The QT_TRANSLATE_NOOP entries only mark strings
// for extraction, so they must later pass through here with the same context to be shown
// translated.
QString translated(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// An action that calls the shell's hook as it stands when the action runs
// (the shell sets its hooks at start-up); an empty hook gives the empty
// answer.
template <class R, class... Args>
std::function<R(Args...)> viaShell(const std::function<R(Args...)>& hook)
{
    // The hook is captured by reference, not copied, so a hook the shell assigns after the actions
    // table was built is still the one called. The referenced hook therefore has to outlive the
    // action, which holds for the dlgshell globals used below.
    return [&hook](Args... args) -> R {
        // An empty hook returns a value-initialised R: false for bool, a null pointer for a window
        // or document, an empty QString for a chosen file.
        if (!hook)
            return R();
        return hook(std::forward<Args>(args)...);
    };
}

// Builds the default table. The shell-dependent steps go through viaShell; the settings dialog,
// the recorder, folder opening and web links call their modules directly. With no Settings dialog,
// runRecognitionSettings gives 0, which doSettings treats as not accepted.
TWizardActions programActions()
{
    TWizardActions a;
    a.showFile = viaShell(dlgshell::showFile);
    a.chooseAudioFile = viaShell(dlgshell::chooseAudioFile);
    a.findAudioWindow = viaShell(dlgshell::findAudioWindow);
    a.transcribe = viaShell(dlgshell::transcribe);
    a.runRecognitionSettings = []() { return Settings ? Settings->showModal() : 0; };
    a.record = []() { return WaveRecorderModule.recordWave(); };
    a.recordedFile = [](hfilename& file, bool& temporary) { WaveRecorderModule.getRecordedFile(file, temporary); };
    a.makeAudioDocument = viaShell(dlgshell::makeAudioDocument);
    a.showDocument = viaShell(dlgshell::showDocument);
    a.runRealTime = viaShell(dlgshell::runRealTime);
    a.showQuickStart = viaShell(dlgshell::showQuickStart);
    a.openFolder = [](const hfilename& folder) { WinMac_ns::executeFile(folder); };
    a.openWebLink = [](const std::string& url) { Application::showRichURL(url, true); };
    return a;
}

// A function-local static, built on first use, so programActions runs only once something asks for
// the actions. Tests may overwrite single members through wizardActions and put the defaults back
// with resetWizardActions.
TWizardActions& actionsStore()
{
    static TWizardActions actions = programActions();
    return actions;
}

// Runs `work`; whatever it throws is shown under `title` and gives false.
template <class Work>
bool guarded(const QString& title, Work&& work)
{
    // A std::exception is reported by showException with its message under `title`. Anything else
    // gets a generic "Unknown error." box. Both paths return false, so a validatePage that uses
    // guarded keeps the wizard on its page.
    try {
        return work();
    } catch (const std::exception& e) {
        showException(title.toStdString(), e);
    } catch (...) {
        ui::critical(RuvoWizard.data(), title, translated("BasePage", "Unknown error."));
    }
    return false;
}

}  // namespace

// Pages fetch the table each time they act rather than caching entries, so a replaced action takes
// effect on the next click.
TWizardActions& wizardActions()
{
    return actionsStore();
}

void resetWizardActions()
{
    // Assigning a fresh table replaces every member, including any a test changed.
    actionsStore() = programActions();
}

// ---------------------------------------------------------------- BasePage

BasePage::BasePage(QWidget* parent) : QWizardPage(parent)
{
    // Every page has the same frame: a rich-text label on top and a group box under it. Subclasses
    // add their controls to groupLayout, or hide the box.
    setMinimumHeight(400);
    pageLayout = new QVBoxLayout(this);
    topLabel = new QLabel(this);
    topLabel->setObjectName(QStringLiteral("topLabel"));
    topLabel->setWordWrap(true);
    topLabel->setTextFormat(Qt::RichText);
    topLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    topLabel->setMinimumHeight(150);
    topLabel->setFixedWidth(480);
    pageLayout->addWidget(topLabel);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMinimumHeight(190);
    groupLayout = new QVBoxLayout(groupBox);
    pageLayout->addWidget(groupBox);
    // This also raises the label's minimum height from the 150 set above to 200.
    showGroupbox(true);
}

void BasePage::setTopText(const QString& text)
{
    topLabel->setText(text);
}

void BasePage::setGroupText(const QString& text)
{
    groupBox->setTitle(text);
}

void BasePage::showGroupbox(bool show)
{
    groupBox->setVisible(show);
    // A page without the group box gives its label 300 pixels so that the page keeps its overall
    // height.
    topLabel->setMinimumHeight(show ? 200 : 300);
}

// ---------------------------------------------------------------- IntroPage

IntroPage::IntroPage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("IntroPage"));
    setTopText(QStringLiteral("<html><body><b>") + translated("IntroPage", "Welcome to the RUVO Recognition System!") +
               QStringLiteral("</b><br><br>") +
               translated("IntroPage", "This wizard will help you to accomplish basic recognition tasks in a few easy steps.") +
               QStringLiteral("<br><br>") +
               translated("IntroPage", "Please refer to the documentation for a detailed reference of RUVO features.") +
               QStringLiteral("</body></html>"));
    setGroupText(QLL("Select Action", 862));
    // The order of these texts fixes the meaning of each index used by nextId and validatePage: 0
    // open a file, 1 record, 2 real-time, 3 quick start guide, 4 close.
    const char* texts[5] = {QT_TRANSLATE_NOOP("IntroPage", "Transcribe Pre-recorded MP3 or Wave"),
                            QT_TRANSLATE_NOOP("IntroPage", "Record a composition then transcribe it"),
                            QT_TRANSLATE_NOOP("IntroPage", "Real-time Recognition"),
                            QT_TRANSLATE_NOOP("IntroPage", "Show Quick Start Guide"),
                            QT_TRANSLATE_NOOP("IntroPage", "Close the Wizard")};
    for (int i = 0; i < 5; ++i) {
        actions[i] = new QRadioButton(translated("IntroPage", texts[i]), groupBox);
        actions[i]->setObjectName(QStringLiteral("action%1").arg(i + 1));
        groupLayout->addWidget(actions[i]);
    }
    actions[0]->setChecked(true);
    chkShowWizard = new QCheckBox(translated("IntroPage", "Show this Wizard on start-up"), this);
    chkShowWizard->setObjectName(QStringLiteral("chkShowWizard"));
    // The checkbox starts from the live Data::Options value. A click writes straight back to it
    // through on_chkShowWizard_clicked, which is hooked up by the name-based connection below.
    chkShowWizard->setChecked(Data::Options.startUpWithWizard);
    pageLayout->addWidget(chkShowWizard);
    // connectSlotsByName matches on_<objectName>_<signal> slots, so it has to run after
    // setObjectName("chkShowWizard"). If that object name is renamed, the checkbox silently stops
    // saving.
    QMetaObject::connectSlotsByName(this);
}

void IntroPage::initializePage()
{
    // Initialising the page selects the first action again, whatever was chosen last time.
    actions[0]->setChecked(true);
}

int IntroPage::nextId() const
{
    // Only the three actions that continue the wizard map to a page id. Quick start and close give
    // -1, and validatePage handles those two itself.
    if (actions[0]->isChecked())
        return TRuvoWizard::OpenId;
    if (actions[1]->isChecked())
        return TRuvoWizard::RecordId;
    if (actions[2]->isChecked())
        return TRuvoWizard::RealtimeId;
    return -1;
}

bool IntroPage::validatePage()
{
    // The actions that go on to another page just let the wizard move on.
    if (nextId() != -1)
        return true;
    // Next stays offered whatever is chosen; with the last two actions it
    // ends the wizard here.
    if (actions[3]->isChecked()) {
        // Any failure of the guide is shown by guarded. Its result is ignored because the wizard
        // closes below in either case.
        guarded(translated("IntroPage", "Show Quick Start Guide"), [] {
            if (wizardActions().showQuickStart)
                wizardActions().showQuickStart();
            return true;
        });
    }
    // wizard() is null while the page is not part of a wizard. Returning false after reject keeps
    // QWizard from trying to advance from a page that is closing.
    if (wizard())
        wizard()->reject();
    return false;
}

void IntroPage::on_chkShowWizard_clicked(bool checked)
{
    // The change is stored immediately, so it stays even when the wizard is later cancelled.
    Data::Options.startUpWithWizard = checked;
}

// ------------------------------------------------------------ TransOpenPage

TransOpenPage::TransOpenPage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("TransOpenPage"));
    setTopText(QStringLiteral("<html><body><br>") +
               translated("TransOpenPage", "Please type in source file name or press <b>Browse</b> button, then press "
                                   "<b>Next</b> button to proceed.") +
               QStringLiteral("<br><br>") + translated("TransOpenPage", "The Wave window will open automatically.") +
               QStringLiteral("</body></html>"));
    setGroupText(translated("TransOpenPage", "Select Audio File"));
    fileEdit = new QLineEdit(groupBox);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    groupLayout->addWidget(fileEdit);
    auto* row = new QHBoxLayout;
    row->setDirection(QBoxLayout::RightToLeft);
    browseButton = new QPushButton(translated("TransOpenPage", "Browse..."), groupBox);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setMaximumWidth(120);
    row->addWidget(browseButton);
    row->addStretch();
    groupLayout->addLayout(row);
    groupLayout->addStretch();
    // Both signals re-check isComplete, so Next is enabled as soon as the field holds any text,
    // not only after editing finishes.
    connect(fileEdit, &QLineEdit::editingFinished, this, &QWizardPage::completeChanged);
    connect(fileEdit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    connect(browseButton, &QPushButton::clicked, this, &TransOpenPage::doBrowse);
}

bool TransOpenPage::isComplete() const
{
    // Only emptiness is checked here; whether the path opens is decided by showFile in
    // validatePage.
    return !fileEdit->text().isEmpty();
}

void TransOpenPage::doBrowse()
{
    const auto& choose = wizardActions().chooseAudioFile;
    // Whatever the chooser returns, including an empty string, replaces the typed text. With no
    // chooser action the field is cleared.
    fileEdit->setText(choose ? choose(wizard()) : QString());
    emit completeChanged();
}

bool TransOpenPage::validatePage()
{
    // The text is converted with toStdString, i.e. UTF-8. The page advances only when showFile
    // returns true; a missing action counts as failure.
    const hfilename path(fileEdit->text().toStdString());
    return guarded(QLL("Error opening Source File", 10408), [&] {
        return wizardActions().showFile && wizardActions().showFile(path);
    });
}

// -------------------------------------------------------- TransSettingsPage

TransSettingsPage::TransSettingsPage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("TransSettingsPage"));
    setTopText(QStringLiteral("<html><body>") +
               translated("TransSettingsPage", "Select the appropriate recognition preset from the list.") +
               QStringLiteral("<br><br>") +
               translated("TransSettingsPage", "You may also adjust recognition settings manually by clicking "
                                       "<b>Settings</b>, or load them from a disk file by clicking <b>Import</b>.") +
               QStringLiteral("<br><br>") +
               translated("TransSettingsPage", "<b>Setting selection is crucial</b>. Several attempts are usually needed "
                                       "to get sufficient transcription quality. ") +
               QStringLiteral("<br><br>") +
               translated("TransSettingsPage",
                  "Click on <b>Next</b> to start recognition. This may take a few moments, please wait.") +
               QStringLiteral("</body></html>"));
    setGroupText(translated("TransSettingsPage", "Recognition Preset"));
    auto* row = new QHBoxLayout;
    presetsCombo = new QComboBox(groupBox);
    presetsCombo->setObjectName(QStringLiteral("presetsCombo"));
    row->addWidget(presetsCombo, 1);
    importButton = new QPushButton(translated("TransSettingsPage", "Import"), groupBox);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setMaximumWidth(120);
    row->addWidget(importButton);
    groupLayout->addLayout(row);
    settingsButton = new QPushButton(translated("TransSettingsPage", "Settings..."), groupBox);
    settingsButton->setObjectName(QStringLiteral("settingsButton"));
    settingsButton->setMaximumWidth(120);
    groupLayout->addWidget(settingsButton);
    groupLayout->addStretch();

    // The page owns the preset frame, which drives the import button and the combo shown here. The
    // destructor is defaulted in this file so that TPresetFrame's full type is available where the
    // unique_ptr is destroyed.
    mPresets = std::make_unique<TPresetFrame>(this, nullptr, nullptr, importButton, nullptr, presetsCombo);
    mPresets->setXMLSettingData(&Data::AlgorithmSettings);
    mPresets->setPresetSection(ruvo::filetypes::RecognitionPresetDir);
    mPresets->setFileExtension(ruvo::filetypes::RecognitionPreset.extension);
    mPresets->setPresetTypeName(ruvo::filetypes::RecognitionPreset.description);
    // The transcription first takes the equalizer dialog's block into the
    // recognition parameters; the dialog adopts a loaded preset's block so
    // that the preset is used as a whole.
    connect(mPresets.get(), &TPresetFrame::OnSettingsChange, this, [] { EqualizerModule.applyState(); });
    // Init runs after the data source, section, extension and type name have been set and after
    // OnSettingsChange has been connected.
    mPresets->Init();
    connect(settingsButton, &QPushButton::clicked, this, &TransSettingsPage::doSettings);
}

TransSettingsPage::~TransSettingsPage() = default;

void TransSettingsPage::doSettings()
{
    // The result is 1 only when the settings dialog returned exactly 1. A missing action, another
    // return value or an exception gives 0.
    const int result = guarded(translated("TransSettingsPage", "Settings..."), [] {
        return wizardActions().runRecognitionSettings && wizardActions().runRecognitionSettings() == 1;
    });
    // Refreshes the combo in any case, passing true to RefreshPresetsList whenever the dialog did
    // not return 1.
    mPresets->RefreshPresetsList(!result);
}

bool TransSettingsPage::validatePage()
{
    const QString title = QLL("Error in conversion process", 10396);
    return guarded(title, [&] {
        // With no lookup action the window is null and reported the same way as having no open
        // audio file.
        TMDIChild* window = wizardActions().findAudioWindow ? wizardActions().findAudioWindow() : nullptr;
        if (!window) {
            // The message is shown here inside guarded, and returning false keeps the wizard on
            // this page.
            ui::critical(wizard(), title, translated("TransSettingsPage", "There is no open audio file to transcribe."));
            return false;
        }
        return wizardActions().transcribe && wizardActions().transcribe(window);
    });
}

// -------------------------------------------------------- TransCompletePage

TransCompletePage::TransCompletePage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("TransCompletePage"));
    setTopText(QStringLiteral("<html><body><b>") + translated("TransCompletePage", "Congratulations!") +
               QStringLiteral("</b><br><br>") +
               translated("TransCompletePage", "You have now completed the recognition process.") + QStringLiteral("<br><br>") +
               translated("TransCompletePage", "To see recognition samples, click on one of the following buttons.") +
               QStringLiteral("</body></html>"));
    setGroupText(translated("TransCompletePage", "See Samples"));
    auto* row = new QHBoxLayout;
    samplesButton = new QPushButton(translated("TransCompletePage", "Open Samples folder"), groupBox);
    samplesButton->setObjectName(QStringLiteral("samplesButton"));
    wwwSamplesButton = new QPushButton(translated("TransCompletePage", "Go to WWW Samples"), groupBox);
    wwwSamplesButton->setObjectName(QStringLiteral("wwwSamplesButton"));
    row->addStretch(1);
    row->addWidget(samplesButton);
    row->addStretch(1);
    row->addWidget(wwwSamplesButton);
    row->addStretch(1);
    samplesButton->setMinimumWidth(185);
    wwwSamplesButton->setMinimumWidth(185);
    // Return finishes the wizard, also with the keys on one of these.
    samplesButton->setAutoDefault(false);
    wwwSamplesButton->setAutoDefault(false);
    groupLayout->addStretch();
    groupLayout->addLayout(row);
    groupLayout->addStretch();
    connect(samplesButton, &QPushButton::clicked, this, &TransCompletePage::doSamples);
    connect(wwwSamplesButton, &QPushButton::clicked, this, &TransCompletePage::doWWWSamples);
}

void TransCompletePage::doSamples()
{
    // The folder is the program resource folder's string with "Samples" appended directly, with no
    // separator added here. By default it is opened through WinMac_ns::executeFile.
    if (wizardActions().openFolder)
        wizardActions().openFolder(SystemFolders::getProgramResourceFolder().str() + "Samples");
}

void TransCompletePage::doWWWSamples()
{
    if (wizardActions().openWebLink)
        wizardActions().openWebLink(Links::Samples);
}

// -------------------------------------------------------------- TRecordPage

TRecordPage::TRecordPage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("TRecordPage"));
    setTopText(QStringLiteral("<html><body>") +
               translated("TRecordPage", "Click <b>Next</b> to open Wave Recorder and make the recording. ") +
               QStringLiteral("<br><br>") +
               translated("TRecordPage", "The Wizard will proceed once the recording is completed.") +
               QStringLiteral("</body></html>"));
    // This page has only text, so hiding the box gives the label the taller minimum height.
    showGroupbox(false);
}

bool TRecordPage::validatePage()
{
    return guarded(QLL("Error opening Source File", 10408), [] {
        const TWizardActions& a = wizardActions();
        // Recording counts as done only when record returns 1. Any other value leaves the wizard
        // on this page without a message.
        if (!a.record || a.record() != 1)
            return false;
        hfilename file;
        bool temporary = false;
        // Without a recordedFile action, `file` stays default-constructed and temporary stays
        // false when they are passed on below.
        if (a.recordedFile)
            a.recordedFile(file, temporary);
        if (!a.makeAudioDocument)
            return false;
        std::shared_ptr<TWavData> document = a.makeAudioDocument(file, temporary);
        // A null document keeps the page. A missing showDocument action still counts as success
        // once the document exists.
        if (!document)
            return false;
        if (a.showDocument)
            a.showDocument(document);
        return true;
    });
}

// ------------------------------------------------------------ TRealtimePage

TRealtimePage::TRealtimePage(QWidget* parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("TRealtimePage"));
    setTopText(QStringLiteral("<html><body>") +
               translated("TRealtimePage", "Click <b>Finish</b> to start the Realtime Recognition Module.") +
               QStringLiteral("<br><br>") +
               translated("TRealtimePage", "You will hear the recognized notes as they are being detected.") +
               QStringLiteral("<br><br>") + translated("TRealtimePage", "Use the sound settings or mixer of the system to select the recording source.") +
               QStringLiteral("</body></html>"));
    showGroupbox(false);
}

bool TRealtimePage::validatePage()
{
    // The result is ignored and true is returned, so Finish always closes the wizard; a failure to
    // start has already been shown by guarded.
    guarded(translated("TRealtimePage", "Real-time Recognition"), [] {
        if (wizardActions().runRealTime)
            wizardActions().runRealTime();
        return true;
    });
    return true;
}

// -------------------------------------------------------------- TRuvoWizard

TRuvoWizard::TRuvoWizard(QWidget* parent) : QWizard(parent)
{
    // The resource must be registered before the watermark pixmap below is loaded from it.
    initWizardResources();
    setObjectName(QStringLiteral("TRuvoWizard"));
    // Every page gets a fixed id. IntroPage::nextId chooses the branch by these ids, and the other
    // pages follow QWizard's default order.
    setPage(IntroId, new IntroPage(this));
    setPage(OpenId, new TransOpenPage(this));
    setPage(SettingsId, new TransSettingsPage(this));
    setPage(CompleteId, new TransCompletePage(this));
    setPage(RecordId, new TRecordPage(this));
    setPage(RealtimeId, new TRealtimePage(this));
    setStartId(IntroId);
    setWindowTitle(QLL("RUVO Wizard", 861));
    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Resources/wizard.png")));
    setProperty("HelpContext", QStringLiteral("recognitionwizard"));
    // Clears the window's context-help title button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::WindowModal);
    // A page's step may open a document window (the audio window of the
    // file page, the MIDI window the transcription makes): the wizard stays
    // in front of it with the keys, and comes forward again once the step
    // has moved it on, so that the person goes on in it until finished.
    gui::dialogs::keepInFrontOfWindowsItOpens(this);
    connect(this, &QWizard::currentIdChanged, this, [this] {
        // currentIdChanged also fires while the wizard is being set up and before it is shown, and
        // raising an invisible window there would be pointless.
        if (!isVisible())
            return;
        raise();
        activateWindow();
    });
}

int showStartUpWizard()
{
    // Without a main-window hook the wizard is created without a parent.
    QWidget* parent = dlgshell::mainWindow ? dlgshell::mainWindow() : nullptr;
    auto* wizard = new TRuvoWizard(parent);
    RuvoWizard = wizard;
    // The main window, when there is one, filters the wizard's events before the wizard handles
    // them.
    if (parent)
        wizard->installEventFilter(parent);
    const int result = gui::dialogs::executeAsModal(wizard);
    // delete on a QPointer's data() is harmless when the wizard was already deleted, since data()
    // is then null. The pointer is cleared afterwards so that guarded no longer parents boxes to
    // it.
    delete RuvoWizard.data();
    RuvoWizard = nullptr;
    return result;
}
