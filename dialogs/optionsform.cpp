// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/optionsform.h"

#include "ui_optionsform.h"

#include "devices/devicecatalogue.h"
#include "devices/midiout.h"
#include "devices/waveplayer.h"
#include "dialogs/latencyform.h"
#include "foundation/dialoghelpers.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/numberbox.h"
#include "foundation/translation.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <set>

// Resources of a static library are registered by name, at global scope.
static void initOptionsResources()
{
    Q_INIT_RESOURCE(optionsform);
}

// The single options dialog. When showModal makes it, the destroyed connection there resets this
// pointer to null.
TOptionsForm* Options = nullptr;

namespace OptionsManager {

// Set by the shell. setOptions treats an unset applyOptions as success, and the temporary-file
// cleanup spares nothing when filesInUse is unset.
std::function<bool()> applyOptions;
std::function<std::vector<std::string>()> filesInUse;

bool showModal(EPages page)
{
    if (!Options) {
        // Made here only when start-up has not made it: a child of the
        // window it is opened from, so that the window manager keeps it
        // above that window; made anew should that window go.
        Options = new TOptionsForm(QApplication::activeWindow());
        // Clearing the global on destruction makes the next showModal build a new dialog instead
        // of using a deleted one.
        QObject::connect(Options, &QObject::destroyed, [] { Options = nullptr; });
    }
    // Blocks until the dialog closes. The result is true only when OK was pressed and the options
    // applied, since accept is reached only then.
    return Options->showPage(page);
}

bool showLatencyOptions()
{
    // The latency boxes live on the Misc tab.
    return showModal(TabMisc);
}

}  // namespace OptionsManager

namespace {

bool setOptions()
{
    return OptionsManager::applyOptions ? OptionsManager::applyOptions() : true;
}

// The three catalogue readers are used only when mDeviceLists supplies no list of its own.
std::vector<std::string> catalogueAudioOutputs()
{
    std::vector<std::string> names;
    const unsigned count = TWavePlayer::GetDeviceCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(TWavePlayer::DeviceToName(i));
    return names;
}

std::vector<std::string> catalogueMidiOutputs()
{
    std::vector<std::string> names;
    const unsigned count = NMidiOut::GetDeviceCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(NMidiOut::DeviceToName(i));
    return names;
}

std::vector<std::string> catalogueAudioInputs()
{
    std::vector<std::string> names;
    for (const std::string& id : audio::devices::getInputDevices())
        names.push_back(audio::devices::getInputName(id));
    return names;
}

// Each device under the name the options store (the entry's data); the
// built-in synthesizer is shown in the interface language.
void fillCombo(QComboBox* combo, const std::vector<std::string>& names)
{
    combo->clear();
    for (const std::string& name : names) {
        const QString stored = QString::fromStdString(name);
        const QString shown =
            name == InternalMIDISynthesizerName ? QLL("Built-in Synthesizer", 94414) : stored;
        combo->addItem(shown, stored);
    }
}

int findStored(const QComboBox* combo, const std::string& name)
{
    // Matching is on the stored name in the entry's data, exactly and case-sensitively, so the
    // translated text of the built-in synthesizer plays no part.
    return combo->findData(QString::fromStdString(name), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The entry named exactly `name`, else the first one (an unknown name, such
// as "Wave Mapper" or an unplugged device, shows the first device).
void selectByName(QComboBox* combo, const std::string& name)
{
    const int index = findStored(combo, name);
    // Fallback examples: an unknown name in a box of three entries selects index 0, while an empty
    // box gets -1.
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

std::string currentName(const QComboBox* combo)
{
    // Returns the stored name rather than the shown text; with no entry selected the data is
    // invalid and the name is empty.
    return combo->currentData().toString().toStdString();
}

// The same file however its path is spelled (links, "..", doubled slashes).
QString samePathKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a path is keyed by its
    // absolute form instead.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TOptionsForm)
{
    // Registered before setupUi and the icon lookup below, so the form's resource paths resolve.
    initOptionsResources();
    ui->setupUi(this);
    connect(ui->CancelBtn, &QAbstractButton::clicked, this, &TOptionsForm::reject);
    const QIcon ownIcon(QStringLiteral(":/iOptions/Resources/iOptions/options.png"));
    const QString shellIcon = QStringLiteral(":/iMain/24/3.png");
    // Icon choice: the desktop theme's icon comes first, then the shell's icon when that resource
    // is present, else the dialog's own.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                   QFileInfo::exists(shellIcon) ? QIcon(shellIcon) : ownIcon));
    ui->TabSettings->setCurrentIndex(0);
    gui::dialogs::setFixedNoHints(this);
    // Filled before initctl so that selectByName finds the stored devices.
    fillListBoxes();
    // This box is disabled and initctl always unchecks it, so get_dt_from_cntrls stores false for
    // autoOpenNoteEditor.
    ui->CBoxAutoOpenNE->setEnabled(false);
    ui->CBoxBigIcons->setVisible(false);
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
    initctl();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::setDeviceLists(TDeviceLists lists)
{
    // Takes effect at the next fillListBoxes, which runs each time a page is prepared.
    mDeviceLists = std::move(lists);
}

bool TOptionsForm::showPage(OptionsManager::EPages page)
{
    preparePage(page);
    return gui::dialogs::executeAsModal(this) == QDialog::Accepted;
}

void TOptionsForm::preparePage(OptionsManager::EPages page)
{
    // An out-of-range page keeps the tab last shown.
    if (page >= OptionsManager::TabGeneral && page <= OptionsManager::TabMisc)
        ui->TabSettings->setCurrentIndex(int(page));
    // Devices are refilled on every opening so newly attached ones appear. mOnOpen is the record
    // Cancel restores, and mOpen marks that a restore is still owed.
    fillListBoxes();
    mWorking = Data::Options;
    mOnOpen = Data::Options;
    mOpen = true;
    initctl();
}

void TOptionsForm::fillListBoxes()
{
    fillCombo(ui->ComboWAVE_Out_Dev,
              mDeviceLists.audioOutputs ? mDeviceLists.audioOutputs() : catalogueAudioOutputs());
    fillCombo(ui->ComboMIDI_Out_Dev,
              mDeviceLists.midiOutputs ? mDeviceLists.midiOutputs() : catalogueMidiOutputs());
    fillCombo(ui->ComboWAVE_In_Dev,
              mDeviceLists.audioInputs ? mDeviceLists.audioInputs() : catalogueAudioInputs());
    // MIDI input is not offered; get_dt_from_cntrls clears the stored name to match.
    ui->ComboMIDI_In_Dev->clear();
    ui->ComboMIDI_In_Dev->setEnabled(false);
}

void TOptionsForm::initctl()
{
    // Controls are set from the working copy, not Data::Options, so Defaults can show the default
    // record without applying it.
    const Data::TOptions& o = mWorking;
    ui->CBoxAskWave->setChecked(o.askToSaveUnsavedWave);
    ui->CBoxAskCloseWave->setChecked(o.askToClosePreviousWave);
    ui->CBoxAskMIDI->setChecked(o.askToSaveUnsavedMidi);
    ui->CBoxShowWizard->setChecked(o.startUpWithWizard);
    // The hidden box follows the record; a change here is applied at once
    // (on_CBoxBigIcons_toggled).
    ui->CBoxBigIcons->setChecked(o.largeIcons);
    ui->CBoxShowNews->setChecked(o.showNews);
    ui->CBoxIntSave->setChecked(o.autoSaveInterface);
    ui->CBoxRecSave->setChecked(o.autoSaveRecognitionSettings);
    ui->CBoxAutoOpenNE->setChecked(false);
    ui->CBoxAutoOpenAnalysis->setChecked(o.autoOpenCompositionAnalysis);
    ui->TempDirEdit->setText(QString::fromStdString(o.tempFolder));
    ui->CBoxRecToTemp->setChecked(o.recordToTemporaryFiles);
    ui->CBoxCreateSlowAudio->setChecked(o.createSlowAudioImmediately);
    selectByName(ui->ComboWAVE_Out_Dev, o.audioOutputDevice);
    selectByName(ui->ComboMIDI_Out_Dev, o.midiOutputDevice);
    // An audio input that matches nothing keeps the entry shown (the first
    // one after a refill).
    const int input = findStored(ui->ComboWAVE_In_Dev, o.audioInputDevice);
    if (input >= 0)
        ui->ComboWAVE_In_Dev->setCurrentIndex(input);
    ui->CBoxNoPatchChange->setChecked(o.neverSendProgramChange);
    if (o.useHForSi)
        ui->RBUseHforSi->setChecked(true);
    else
        ui->RBUseBforSi->setChecked(true);
    ui->WaveLatencySEdit->setValue(o.waveLatency);
    ui->MIDILatencySEdit->setValue(o.midiLatency);
}

void TOptionsForm::get_dt_from_cntrls()
{
    Data::TOptions& o = mWorking;
    o.askToSaveUnsavedWave = ui->CBoxAskWave->isChecked();
    o.askToClosePreviousWave = ui->CBoxAskCloseWave->isChecked();
    o.askToSaveUnsavedMidi = ui->CBoxAskMIDI->isChecked();
    o.startUpWithWizard = ui->CBoxShowWizard->isChecked();
    o.largeIcons = ui->CBoxBigIcons->isChecked();
    o.showNews = ui->CBoxShowNews->isChecked();
    o.autoSaveInterface = ui->CBoxIntSave->isChecked();
    o.autoSaveRecognitionSettings = ui->CBoxRecSave->isChecked();
    o.autoOpenNoteEditor = ui->CBoxAutoOpenNE->isChecked();
    o.autoOpenCompositionAnalysis = ui->CBoxAutoOpenAnalysis->isChecked();
    o.tempFolder = ui->TempDirEdit->text().toStdString();
    o.recordToTemporaryFiles = ui->CBoxRecToTemp->isChecked();
    o.createSlowAudioImmediately = ui->CBoxCreateSlowAudio->isChecked();
    o.audioInputDevice = currentName(ui->ComboWAVE_In_Dev);
    o.audioOutputDevice = currentName(ui->ComboWAVE_Out_Dev);
    o.midiOutputDevice = currentName(ui->ComboMIDI_Out_Dev);
    // Always empty, since the MIDI input box is empty and disabled.
    o.midiInputDevice.clear();
    o.neverSendProgramChange = ui->CBoxNoPatchChange->isChecked();
    o.useHForSi = ui->RBUseHforSi->isChecked();
    o.waveLatency = ui->WaveLatencySEdit->value();
    o.midiLatency = ui->MIDILatencySEdit->value();
}

void TOptionsForm::on_OKBtn_clicked()
{
    // With an invalid number box the dialog stays open and nothing is stored.
    if (!checkNumberBoxes(this))
        return;
    get_dt_from_cntrls();
    // Published before setOptions so that applyOptions works on the new record.
    Data::Options = mWorking;
    // A failure has been reported by the shell; the dialog stays open for a
    // correction or Cancel, which restores the record it opened with.
    if (setOptions()) {
        mOpen = false;
        accept();
    }
}

void TOptionsForm::reject()
{
    // Restores the record from opening and applies it again, undoing an icon-size change applied
    // at once or the record a failed OK published. mOpen ensures this happens at most once per
    // opening and never after a successful OK.
    if (mOpen) {
        mOpen = false;
        Data::Options = mOnOpen;
        setOptions();
    }
    QDialog::reject();
}

void TOptionsForm::on_CBoxBigIcons_toggled(bool checked)
{
    // Applied at once, bypassing mWorking; Cancel undoes it through mOnOpen.
    Data::Options.largeIcons = checked;
    setOptions();
}

void TOptionsForm::on_DefaultBtn_clicked()
{
    // Only the controls change; the defaults take effect on OK.
    mWorking = Data::TOptions();
    initctl();
}

void TOptionsForm::on_RemoveTempFilesBtn_clicked()
{
    // An unset temporary folder would mean the current folder: nothing to do.
    if (hfile::getTempDir().empty())
        return;
    // Paths are keyed by samePathKey so a file in use is recognised however its path is spelled;
    // empty paths are skipped.
    std::set<QString> held;
    if (OptionsManager::filesInUse)
        for (const std::string& path : OptionsManager::filesInUse())
            if (!path.empty())
                held.insert(samePathKey(QString::fromStdString(path)));
    const auto isHeld = [&held](const hfilename& path) {
        return held.count(samePathKey(path.toQString())) != 0;
    };
    // Each temporary file is passed to isHeld, which answers true when it matches a path in held.
    hfile::removeUnusedTempFiles(isHeld);
}

void TOptionsForm::on_TempDirButton_clicked()
{
    // The unique_ptr deletes the folder dialog when the handler returns.
    std::unique_ptr<TFileDialog> dialog(xInitSelectDirDialog(this, QString()));
    dialog->mStartPath = ui->TempDirEdit->text();
    // The edit changes only when a folder was chosen, and the folder is stored only on OK.
    if (dialog->exec() && !dialog->mSelectedFile.isEmpty())
        ui->TempDirEdit->setText(dialog->mSelectedFile);
}

void TOptionsForm::on_CalibrateWaveBtn_clicked()
{
    int latency = 0;
    // The box is updated only when calibration succeeds; like the other controls, the value is
    // stored on OK.
    if (TLatencyForm::instance()->calibrateWaveDevice(latency))
        ui->WaveLatencySEdit->setValue(latency);
}

void TOptionsForm::on_CalibrateMIDIBtn_clicked()
{
    int latency = 0;
    if (TLatencyForm::instance()->calibrateMIDIDevice(latency))
        ui->MIDILatencySEdit->setValue(latency);
}
