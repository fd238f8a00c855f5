// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/recognitionsettings.h"

#include <algorithm>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/numberbox.h"
#include "foundation/translation.h"
#include "model/filetypes.h"
#include "model/names.h"
#include "model/notes.h"
#include "settings_ui/dialogicon.h"
#include "settings_ui/drumdetectionform.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/presetframe.h"
#include "settings_ui/veltrinsettingsform.h"

// Nothing in this file sets it; the destructor clears it only while it still points at the dialog
// being destroyed.
TRecognitionSettings* Settings = nullptr;

namespace {

// The object name is what QMetaObject::connectSlotsByName, at the end of setupUi, matches against
// slots of the form on_<name>_<signal>. For example, "OKBtn" is what ties OKBtn's clicked signal
// to on_OKBtn_clicked, so renaming a widget silently unwires its slot.
template <class W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The range goes in before the value because a spin box clamps setValue to its current range:
// setting 120 before widening, say, a 0..99 range would leave 99. The TNumberBox is returned as a
// plain QSpinBox*.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = named<TNumberBox>(parent, name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Built directly rather than through named<> because QSlider takes its orientation in the
// constructor. The object name still matters for connectSlotsByName, as with TBManualTuning.
QSlider* slider(QWidget* parent, const char* name, int min, int max, int ticks)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(ticks);
    return s;
}

// Push buttons in a QDialog are auto-default unless told otherwise, so Enter presses whichever one
// has focus. Callers pass false for the setup, preset and play buttons so that Enter pressed on
// them still goes to the default OK button.
QPushButton* button(QWidget* parent, const char* name, bool autoDefault = true)
{
    auto* b = named<QPushButton>(parent, name);
    b->setAutoDefault(autoDefault);
    return b;
}

// Rows of the method list and the value each stores.
constexpr int kVeltrinRow = 0;
// Each row is also the page index of AlgSetupWidget, because on_SPitchMethod_currentRowChanged
// passes the row straight through. The list items added in the constructor and the pages added in
// setupUi must therefore stay in this order.
constexpr int kDrumsRow = 1;
constexpr int kAdvancedSensorsRow = 2;

}  // namespace

// Builds the four tabs, the presets box and the button row, creating every widget with a parent so
// that Qt deletes them. The tabs are added in the order Wave->Pitch, Pitch->MIDI, Tuning, MIDI
// Options, and those positions are the indexes that retranslateUi and showModal(EPages) use. Texts
// are filled in at the end by retranslateUi, and only then are the slots wired.
void TRecognitionSettings::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TRecognitionSettings"));
    auto* outer = new QVBoxLayout(dialog);
    TabSettings = named<QTabWidget>(dialog, "TabSettings");
    outer->addWidget(TabSettings);

    // Wave->Pitch
    TabWaveGS = named<QWidget>(TabSettings, "TabWaveGS");
    auto* wave = new QGridLayout(TabWaveGS);
    PitchDetectionGBox = named<QGroupBox>(TabWaveGS, "PitchDetectionGBox");
    auto* methodBox = new QVBoxLayout(PitchDetectionGBox);
    SPitchMethod = named<QListWidget>(PitchDetectionGBox, "SPitchMethod");
    // This is only a starting cap; the constructor widens it once the translated method names are
    // in the list.
    SPitchMethod->setMaximumWidth(170);
    methodBox->addWidget(SPitchMethod);
    wave->addWidget(PitchDetectionGBox, 0, 0);
    MethodSetupGBox = named<QGroupBox>(TabWaveGS, "MethodSetupGBox");
    auto* setupBox = new QVBoxLayout(MethodSetupGBox);
    AlgSetupWidget = named<QStackedWidget>(MethodSetupGBox, "AlgSetupWidget");
    setupBox->addWidget(AlgSetupWidget);
    wave->addWidget(MethodSetupGBox, 0, 1);
    // Only the setup column stretches, so the method list keeps its width when the dialog grows.
    wave->setColumnStretch(1, 1);

    AlgSetVeltrin = named<QWidget>(AlgSetupWidget, "AlgSetVeltrin");
    auto* veltrin = new QVBoxLayout(AlgSetVeltrin);
    VeltrinLbl = named<QLabel>(AlgSetVeltrin, "VeltrinLbl");
    VeltrinLbl->setWordWrap(true);
    SetupVeltrinBtn = button(AlgSetVeltrin, "SetupVeltrinBtn", false);
    veltrin->addWidget(VeltrinLbl);
    veltrin->addWidget(SetupVeltrinBtn, 0, Qt::AlignLeft);
    veltrin->addStretch();
    AlgSetupWidget->addWidget(AlgSetVeltrin);

    AlgSetDrums = named<QWidget>(AlgSetupWidget, "AlgSetDrums");
    auto* drums = new QVBoxLayout(AlgSetDrums);
    DrumsLbl = named<QLabel>(AlgSetDrums, "DrumsLbl");
    DrumsLbl->setWordWrap(true);
    SetupDrumsBtn = button(AlgSetDrums, "SetupDrumsBtn", false);
    drums->addWidget(DrumsLbl);
    drums->addWidget(SetupDrumsBtn, 0, Qt::AlignLeft);
    drums->addStretch();
    AlgSetupWidget->addWidget(AlgSetDrums);

    AlgSetAdvSensors = named<QWidget>(AlgSetupWidget, "AlgSetAdvSensors");
    auto* sensors = new QVBoxLayout(AlgSetAdvSensors);
    SAdvSensATune = named<QCheckBox>(AlgSetAdvSensors, "SAdvSensATune");
    AdvSensBassLbl = named<QLabel>(AlgSetAdvSensors, "AdvSensBassLbl");
    SAdvSensBass = slider(AlgSetAdvSensors, "SAdvSensBass", 0, 100, 10);
    SAdvSensMono = named<QCheckBox>(AlgSetAdvSensors, "SAdvSensMono");
    SAdvSensHarm = named<QCheckBox>(AlgSetAdvSensors, "SAdvSensHarm");
    // The order of this list is the top-to-bottom order of the controls on the page.
    for (QWidget* w : std::initializer_list<QWidget*>{SAdvSensATune, AdvSensBassLbl, SAdvSensBass, SAdvSensMono,
                                                      SAdvSensHarm})
        sensors->addWidget(w);
    sensors->addStretch();
    AlgSetupWidget->addWidget(AlgSetAdvSensors);
    // Index 2 is the Advanced Sensors page. It stays shown while no method row is selected,
    // because on_SPitchMethod_currentRowChanged ignores row -1.
    AlgSetupWidget->setCurrentIndex(2);

    auto* equalizerRow = new QHBoxLayout;
    EqualizerLbl = named<QLabel>(TabWaveGS, "EqualizerLbl");
    BShowEqualizer = button(TabWaveGS, "BShowEqualizer", false);
    equalizerRow->addWidget(EqualizerLbl, 1);
    equalizerRow->addWidget(BShowEqualizer);
    wave->addLayout(equalizerRow, 1, 0, 1, 2);
    // Rich text makes the anchor in the translated string show as a link. With openExternalLinks
    // set, the label opens the link target itself instead of only emitting linkActivated.
    label = named<QLabel>(TabWaveGS, "label");
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    wave->addWidget(label, 2, 0, 1, 2);
    // Tab titles are left empty here and set by position in retranslateUi.
    TabSettings->addTab(TabWaveGS, QString());

    // Pitch->MIDI
    TabGSMid = named<QWidget>(TabSettings, "TabGSMid");
    auto* notes = new QVBoxLayout(TabGSMid);
    FilteringGBox = named<QGroupBox>(TabGSMid, "FilteringGBox");
    auto* filtering = new QGridLayout(FilteringGBox);
    MinDurationLbl = named<QLabel>(FilteringGBox, "MinDurationLbl");
    // Minimal note duration in milliseconds, from 7 to 2000, starting at 40. initctl overwrites
    // these starting values from the working parameters.
    SMinDuration = spin(FilteringGBox, "SMinDuration", 7, 2000, 40);
    MinVelocityLbl = named<QLabel>(FilteringGBox, "MinVelocityLbl");
    // The range 1..127 covers the nonzero MIDI velocities.
    SMinVelocity = spin(FilteringGBox, "SMinVelocity", 1, 127, 15);
    filtering->addWidget(MinDurationLbl, 0, 0);
    filtering->addWidget(SMinDuration, 0, 1);
    filtering->addWidget(MinVelocityLbl, 1, 0);
    filtering->addWidget(SMinVelocity, 1, 1);
    filtering->setColumnStretch(0, 1);
    notes->addWidget(FilteringGBox);
    TranscriptionGBox = named<QGroupBox>(TabGSMid, "TranscriptionGBox");
    auto* transcription = new QGridLayout(TranscriptionGBox);
    PeakVoiceLbl = named<QLabel>(TranscriptionGBox, "PeakVoiceLbl");
    SPeakVoice = spin(TranscriptionGBox, "SPeakVoice", 1, 18, 7);
    SSingleTrack = named<QCheckBox>(TranscriptionGBox, "SSingleTrack");
    DynamicsLbl = named<QLabel>(TranscriptionGBox, "DynamicsLbl");
    // Dynamics run from -15 to +15 with a tick every 5; the decrease and increase labels below sit
    // under its two ends.
    PBVelocityRange = slider(TranscriptionGBox, "PBVelocityRange", -15, 15, 5);
    DecreaseLbl = named<QLabel>(TranscriptionGBox, "DecreaseLbl");
    IncreaseLbl = named<QLabel>(TranscriptionGBox, "IncreaseLbl");
    transcription->addWidget(PeakVoiceLbl, 0, 0);
    transcription->addWidget(SPeakVoice, 0, 1, 1, 2);
    transcription->addWidget(SSingleTrack, 1, 0, 1, 3);
    transcription->addWidget(DynamicsLbl, 2, 0, 1, 3);
    transcription->addWidget(PBVelocityRange, 3, 0, 1, 3);
    transcription->addWidget(DecreaseLbl, 4, 0, Qt::AlignLeft);
    transcription->addWidget(IncreaseLbl, 4, 2, Qt::AlignRight);
    transcription->setColumnStretch(0, 1);
    notes->addWidget(TranscriptionGBox);
    notes->addStretch();
    TabSettings->addTab(TabGSMid, QString());

    // Tuning
    TabTuning = named<QWidget>(TabSettings, "TabTuning");
    auto* tuning = new QGridLayout(TabTuning);
    SDetectGlobalTuning = named<QCheckBox>(TabTuning, "SDetectGlobalTuning");
    SDetectGlobalTuningIfLocalUsed = named<QCheckBox>(TabTuning, "SDetectGlobalTuningIfLocalUsed");
    // Starts disabled to match the unchecked SDetectGlobalTuning. From then on,
    // on_SDetectGlobalTuning_toggled keeps its enabled state equal to that box's check state.
    SDetectGlobalTuningIfLocalUsed->setEnabled(false);
    ManualTuningLbl = named<QLabel>(TabTuning, "ManualTuningLbl");
    LGlobalTuning = named<QLabel>(TabTuning, "LGlobalTuning");
    // Matches the slider's initial value of 0; on_TBManualTuning_valueChanged rewrites it on every
    // move.
    LGlobalTuning->setText(QStringLiteral("0"));
    CentsLbl = named<QLabel>(TabTuning, "CentsLbl");
    // Manual global tuning in cents, from -50 to +50; the three labels under it mark both ends and
    // the middle.
    TBManualTuning = slider(TabTuning, "TBManualTuning", -50, 50, 5);
    tuning->addWidget(SDetectGlobalTuning, 0, 0, 1, 3);
    tuning->addWidget(SDetectGlobalTuningIfLocalUsed, 1, 0, 1, 3);
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(ManualTuningLbl);
    manualRow->addWidget(LGlobalTuning);
    manualRow->addWidget(CentsLbl);
    manualRow->addStretch();
    tuning->addLayout(manualRow, 2, 0, 1, 3);
    tuning->addWidget(TBManualTuning, 3, 0, 1, 3);
    auto* minus = new QLabel(QStringLiteral("-50"), TabTuning);
    auto* zero = new QLabel(QStringLiteral("0"), TabTuning);
    auto* plus = new QLabel(QStringLiteral("+50"), TabTuning);
    tuning->addWidget(minus, 4, 0, Qt::AlignLeft);
    tuning->addWidget(zero, 4, 1, Qt::AlignHCenter);
    tuning->addWidget(plus, 4, 2, Qt::AlignRight);
    // An empty stretching row below the controls keeps them at the top of the tab.
    tuning->setRowStretch(5, 1);
    TabSettings->addTab(TabTuning, QString());

    // MIDI Options
    TabMIDI = named<QWidget>(TabSettings, "TabMIDI");
    auto* midi = new QGridLayout(TabMIDI);
    TonalityGBox = named<QGroupBox>(TabMIDI, "TonalityGBox");
    auto* tonality = new QGridLayout(TonalityGBox);
    SAutoDetermineKey = named<QCheckBox>(TonalityGBox, "SAutoDetermineKey");
    SMidiKey = named<QComboBox>(TonalityGBox, "SMidiKey");
    SMidiMajor = named<QRadioButton>(TonalityGBox, "SMidiMajor");
    SMidiMinor = named<QRadioButton>(TonalityGBox, "SMidiMinor");
    tonality->addWidget(SAutoDetermineKey, 0, 0, 1, 2);
    tonality->addWidget(SMidiKey, 1, 0, 1, 2);
    tonality->addWidget(SMidiMajor, 2, 0);
    tonality->addWidget(SMidiMinor, 2, 1);
    midi->addWidget(TonalityGBox, 0, 0, 2, 1);
    MeterGBox = named<QGroupBox>(TabMIDI, "MeterGBox");
    auto* meter = new QGridLayout(MeterGBox);
    MeterLbl = named<QLabel>(MeterGBox, "MeterLbl");
    SMidiMeterU = spin(MeterGBox, "SMidiMeterU", 1, 32, 4);
    // A typed value outside 1..32 is moved to the nearest bound (40 becomes 32), instead of the
    // spin box's default behaviour of going back to the previous value.
    SMidiMeterU->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    auto* fractionLine = new QFrame(MeterGBox);
    fractionLine->setFrameShape(QFrame::HLine);
    fractionLine->setFrameShadow(QFrame::Plain);
    SMidiMeterD = named<QComboBox>(MeterGBox, "SMidiMeterD");
    // These are the meter denominators. The stored MIDI_MetreDown is the index in this list, not
    // the number, so index 3 means 8 and the starting index 2 means 4.
    for (const char* d : {"1", "2", "4", "8", "16"})
        SMidiMeterD->addItem(QString::fromLatin1(d));
    SMidiMeterD->setCurrentIndex(2);
    // Equal widths let the numerator box, the rule and the denominator box stack like a written
    // fraction.
    SMidiMeterU->setFixedWidth(64);
    SMidiMeterD->setFixedWidth(64);
    fractionLine->setFixedWidth(64);
    meter->addWidget(MeterLbl, 0, 0, 3, 1);
    meter->addWidget(SMidiMeterU, 0, 1);
    meter->addWidget(fractionLine, 1, 1);
    meter->addWidget(SMidiMeterD, 2, 1);
    meter->setColumnStretch(2, 1);
    midi->addWidget(MeterGBox, 0, 1);
    TempoGBox = named<QGroupBox>(TabMIDI, "TempoGBox");
    auto* tempo = new QHBoxLayout(TempoGBox);
    // Quarter notes per minute, from 30 to 250, starting at 120.
    SMidiTempo = spin(TempoGBox, "SMidiTempo", 30, 250, 120);
    TempoLbl = named<QLabel>(TempoGBox, "TempoLbl");
    tempo->addWidget(SMidiTempo);
    tempo->addWidget(TempoLbl, 1);
    midi->addWidget(TempoGBox, 1, 1);
    InstrumentGBox = named<QGroupBox>(TabMIDI, "InstrumentGBox");
    auto* instrument = new QHBoxLayout(InstrumentGBox);
    SMusicPatch = named<QComboBox>(InstrumentGBox, "SMusicPatch");
    GMPatchPlayBtn = button(InstrumentGBox, "GMPatchPlayBtn", false);
    GMPatchPlayBtn->setFlat(false);
    instrument->addWidget(SMusicPatch, 1);
    instrument->addWidget(GMPatchPlayBtn);
    midi->addWidget(InstrumentGBox, 2, 0, 1, 2);
    midi->setRowStretch(3, 1);
    TabSettings->addTab(TabMIDI, QString());

    // Presets
    PresetsGBox = named<QGroupBox>(dialog, "PresetsGBox");
    auto* presets = new QHBoxLayout(PresetsGBox);
    PresetsCBox = named<QComboBox>(PresetsGBox, "PresetsCBox");
    PresetsCBox->setMinimumWidth(180);
    presets->addWidget(PresetsCBox, 1);
    AddPresetBtn = button(PresetsGBox, "AddPresetBtn", false);
    RemovePresetBtn = button(PresetsGBox, "RemovePresetBtn", false);
    ImportPresetBtn = button(PresetsGBox, "ImportPresetBtn", false);
    ExportPresetBtn = button(PresetsGBox, "ExportPresetBtn", false);
    for (QPushButton* b : {AddPresetBtn, RemovePresetBtn, ImportPresetBtn, ExportPresetBtn})
        presets->addWidget(b);
    outer->addWidget(PresetsGBox);

    auto* buttons = new QHBoxLayout;
    OKBtn = button(dialog, "OKBtn");
    // OK is the default button, pressed by Enter whenever focus is on a control that is not an
    // auto-default button.
    OKBtn->setDefault(true);
    DefaultBtn = button(dialog, "DefaultBtn");
    HelpBtn = button(dialog, "HelpBtn");
    CancelBtn = button(dialog, "CancelBtn");
    for (QPushButton* b : {OKBtn, DefaultBtn, HelpBtn, CancelBtn})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    gui::dialogs::setTabChain({TabSettings, SPitchMethod, BShowEqualizer, SMinDuration, SMinVelocity,
                               PBVelocityRange, SPeakVoice, SSingleTrack, SDetectGlobalTuning,
                               SDetectGlobalTuningIfLocalUsed, TBManualTuning, SMusicPatch, GMPatchPlayBtn,
                               SAutoDetermineKey, SMidiKey, SMidiMajor, SMidiMinor, SMidiTempo, PresetsCBox,
                               AddPresetBtn, RemovePresetBtn, ImportPresetBtn, ExportPresetBtn, OKBtn, DefaultBtn,
                               HelpBtn, CancelBtn});

    retranslateUi(dialog);
    // Taking &QDialog::reject still runs this class's override, since the pointer names a virtual
    // function; that override restores the equalizer before closing.
    QObject::connect(CancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
    // Wires the on_<objectName>_<signal> slots of OKBtn, DefaultBtn, BShowEqualizer, SPitchMethod,
    // SDetectGlobalTuning, TBManualTuning and GMPatchPlayBtn. Slots named without that underscore
    // form are connected by hand in the constructor.
    QMetaObject::connectSlotsByName(dialog);
}

// Every text is looked up in the "TRecognitionSettings" context, so translations must be filed
// under that context. The method only sets texts, so it can run again after the language changes.
void TRecognitionSettings::Form::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("TRecognitionSettings", text); };
    dialog->setWindowTitle(tr("Recognition Settings"));
    // Tab positions 0..3 follow the addTab order in setupUi, not the EPages values.
    TabSettings->setTabText(0, tr("Wave->Pitch"));
    TabSettings->setTabText(1, tr("Pitch->MIDI"));
    TabSettings->setTabText(2, tr("Tuning"));
    TabSettings->setTabText(3, tr("MIDI Options"));
    PitchDetectionGBox->setTitle(tr("Pitch Detection"));
    MethodSetupGBox->setTitle(tr("Current Method Setup"));
    VeltrinLbl->setText(tr("Veltrin algorithm is a general purpose recognition algorithm."));
    SetupVeltrinBtn->setText(tr("Setup..."));
    DrumsLbl->setText(
        tr("Drum Detection algorithm is used to recognize drum tracks. Drums can be differentiated by pitch."));
    SetupDrumsBtn->setText(tr("Setup..."));
    SAdvSensATune->setText(tr("Local Auto Tuning"));
    AdvSensBassLbl->setText(tr("Time Shift of Bass (Shifted Back)"));
    SAdvSensMono->setText(tr("Monophonic Mode"));
    SAdvSensHarm->setText(tr("Harmonic Filter"));
    EqualizerLbl->setText(tr("Use Equalizer to choose pitch ranges for recognition."));
    BShowEqualizer->setText(tr("Set Equalizer..."));
    label->setText(tr("Read more on <a href=\"chm:settingrecognitionparameters\">how to choose recognition "
                      "settings</a>."));
    FilteringGBox->setTitle(tr("Filtering"));
    MinDurationLbl->setText(tr("Minimal Note Duration, ms"));
    MinVelocityLbl->setText(tr("Minimal Note Velocity"));
    TranscriptionGBox->setTitle(tr("Transcription"));
    PeakVoiceLbl->setText(tr("Maximal Polyphony"));
    SSingleTrack->setText(tr("Separate Tracks by Volume"));
    DynamicsLbl->setText(tr("Dynamics:"));
    DecreaseLbl->setText(tr("decrease"));
    IncreaseLbl->setText(tr("increase"));
    SDetectGlobalTuning->setText(tr("Try to autodetect Global Tuning"));
    SDetectGlobalTuningIfLocalUsed->setText(tr("Autodetect Global Tuning even if algorithm ignores it"));
    ManualTuningLbl->setText(tr("Manual Global Tuning:"));
    CentsLbl->setText(tr("cents"));
    TonalityGBox->setTitle(tr("Tonality"));
    SAutoDetermineKey->setText(tr("Determine Automatically"));
    SMidiMajor->setText(tr("Major"));
    SMidiMinor->setText(tr("Minor"));
    MeterGBox->setTitle(tr("Meter"));
    MeterLbl->setText(tr("Meter  ="));
    TempoGBox->setTitle(tr("Tempo"));
    TempoLbl->setText(tr("Quarters per minute"));
    InstrumentGBox->setTitle(tr("MIDI Instrument"));
    GMPatchPlayBtn->setText(tr("Play"));
    PresetsGBox->setTitle(tr("Presets"));
    AddPresetBtn->setText(tr("Add"));
    RemovePresetBtn->setText(tr("Remove"));
    ImportPresetBtn->setText(tr("Import"));
    ExportPresetBtn->setText(tr("Export"));
    OKBtn->setText(tr("OK"));
    DefaultBtn->setText(tr("Default"));
    HelpBtn->setText(tr("Help"));
    CancelBtn->setText(tr("Cancel"));
}

// ui is created in the member initializer so that setupUi can fill it first. The preset frame is
// built afterwards because it takes the preset buttons and combo box that setupUi created.
TRecognitionSettings::TRecognitionSettings(QWidget* parent) : QDialog(parent), ui(std::make_unique<Form>())
{
    ui->setupUi(this);
    settings_ui::setSettingsIcon(this);
    setProperty("HelpContext", QStringLiteral("recsettings_main"));
    ui->TabSettings->setCurrentIndex(0);
    presets = new TPresetFrame(this, ui->AddPresetBtn, ui->RemovePresetBtn, ui->ImportPresetBtn,
                               ui->ExportPresetBtn, ui->PresetsCBox);

    // Each name is fetched once and reused throughout the key list.
    const QString flat = QLL("flat", 11451);
    const QString flats = QLL("flats", 11452);
    const QString sharp = QLL("sharp", 11453);
    const QString sharps = QLL("sharps", 11454);
    // Index i of this list stands for key signature i - 7, which is MIDI_Key. Index 0 is 7 flats,
    // index 7 has no accidentals and index 14 is 7 sharps. For example, MIDI_Key -3 is index 4 and
    // shows "3 flats (Eb/Cm)".
    const QStringList keys = {
        QStringLiteral("7 ") + flats + QStringLiteral(" (Cb/Abm)"),
        QStringLiteral("6 ") + flats + QStringLiteral(" (Gb/Ebm)"),
        QStringLiteral("5 ") + flats + QStringLiteral(" (Db/Bm)"),
        QStringLiteral("4 ") + flats + QStringLiteral(" (Ab/Fm)"),
        QStringLiteral("3 ") + flats + QStringLiteral(" (Eb/Cm)"),
        QStringLiteral("2 ") + flats + QStringLiteral(" (B/Gm)"),
        QStringLiteral("1 ") + flat + QStringLiteral(" (F/Dm)"),
        QStringLiteral("0 (C/Am)"),
        QStringLiteral("1 ") + sharp + QStringLiteral(" (G/Em)"),
        QStringLiteral("2 ") + sharps + QStringLiteral(" (D/Hm)"),
        QStringLiteral("3 ") + sharps + QStringLiteral(" (A/F#m)"),
        QStringLiteral("4 ") + sharps + QStringLiteral(" (E/C#m)"),
        QStringLiteral("5 ") + sharps + QStringLiteral(" (H/G#m)"),
        QStringLiteral("6 ") + sharps + QStringLiteral(" (F#/D#m)"),
        QStringLiteral("7 ") + sharps + QStringLiteral(" (C#/A#m)"),
    };
    ui->SMidiKey->addItems(keys);
    // An item's index is the patch number, stored as Notes_MusicPatch and handed to playGMPatch.
    for (const char* patch : GMPatchNames())
        ui->SMusicPatch->addItem(QString::fromUtf8(patch));

    // The frame is given the working copy, so presets load into, and save from, what the dialog is
    // editing rather than the global parameters.
    presets->setXMLSettingData(&working);
    presets->setPresetSection(ruvo::filetypes::RecognitionPresetDir);
    presets->setFileExtension(ruvo::filetypes::RecognitionPreset.extension);
    presets->setPresetTypeName(ruvo::filetypes::RecognitionPreset.description);
    // After a preset is loaded into working, initctl shows it. Before a preset is saved, the
    // controls are read into working so the saved preset matches the screen. Init runs after both
    // connections, so any signal it emits reaches them.
    connect(presets, &TPresetFrame::OnSettingsChange, this, [this] { initctl(); });
    connect(presets, &TPresetFrame::BeforeSaveSettings, this, [this] { get_dt_from_cntrls(); });
    presets->Init();

    // Connected by hand because the slot's name does not follow the on_<name>_<signal> form that
    // connectSlotsByName needs.
    connect(ui->SAdvSensMono, &QCheckBox::toggled, this, &TRecognitionSettings::onSAdvSensMono_toggled);
    connect(ui->SetupVeltrinBtn, &QPushButton::clicked, this, &TRecognitionSettings::onSetupVeltrinBtn_clicked);
    connect(ui->SetupDrumsBtn, &QPushButton::clicked, this, &TRecognitionSettings::onSetupDrumsBtn_clicked);
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
    // The order of these three items must match kVeltrinRow, kDrumsRow, kAdvancedSensorsRow and
    // the AlgSetupWidget pages.
    ui->SPitchMethod->addItem(QLL("Veltrin", 1041));
    ui->SPitchMethod->addItem(QLL("Drum Detection", 1020));
    ui->SPitchMethod->addItem(QLL("Advanced Sensors", 401));
    // The method list is as wide as its longest name needs in the language
    // and font in use, at least its designed 170 pixels.
    const int methodsNeed = ui->SPitchMethod->sizeHintForColumn(0) + 2 * ui->SPitchMethod->frameWidth() + 4;
    // Worked example: a longest name needing 140 pixels with a 1-pixel frame gives 146, so the
    // list may grow to 170 but not shrink below 146. A name needing 200 pixels gives 206, which
    // becomes both limits.
    ui->SPitchMethod->setMaximumWidth(std::max(170, methodsNeed));
    ui->SPitchMethod->setMinimumWidth(methodsNeed);
    // Fixed at the size the filled lists need.
    resize(sizeHint());
    gui::dialogs::setFixedNoHints(this);

    // A user change of any editing control but the method list.
    for (QCheckBox* box : {ui->SAdvSensATune, ui->SAdvSensMono, ui->SAdvSensHarm, ui->SSingleTrack,
                           ui->SDetectGlobalTuning, ui->SDetectGlobalTuningIfLocalUsed, ui->SAutoDetermineKey})
        connect(box, &QCheckBox::clicked, this, &TRecognitionSettings::ControlChange);
    // Check boxes and radio buttons report through clicked, which setChecked in initctl does not
    // emit, so loading their values does not reset the preset name.
    for (QRadioButton* radio : {ui->SMidiMajor, ui->SMidiMinor})
        connect(radio, &QRadioButton::clicked, this, &TRecognitionSettings::ControlChange);
    // These valueChanged signals, like the spin box and combo box signals below, are also emitted
    // by setValue and setCurrentIndex whenever the value differs. New values loaded by initctl
    // therefore reach ControlChange through them.
    for (QSlider* s : {ui->SAdvSensBass, ui->PBVelocityRange, ui->TBManualTuning})
        connect(s, &QSlider::valueChanged, this, &TRecognitionSettings::ControlChange);
    for (QSpinBox* s : {ui->SMinDuration, ui->SMinVelocity, ui->SPeakVoice, ui->SMidiMeterU, ui->SMidiTempo})
        connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, &TRecognitionSettings::ControlChange);
    for (QComboBox* c : {ui->SMidiKey, ui->SMidiMeterD, ui->SMusicPatch})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TRecognitionSettings::ControlChange);
}

// Clears the global pointer only if it still refers to this dialog.
TRecognitionSettings::~TRecognitionSettings()
{
    if (Settings == this)
        Settings = nullptr;
}

// The equalizer's current block is first taken into Data::AlgorithmSettings, so the copy made next
// includes it. initctl then loads the controls and hands the copy's block back to the equalizer.
// The tab shown is the one left open last time, since only the constructor and showModal(EPages)
// choose a tab.
int TRecognitionSettings::showModal()
{
    EqualizerModule.updateState();
    working = Data::AlgorithmSettings;
    initctl();
    return gui::dialogs::executeAsModal(this) == QDialog::Accepted ? 1 : 0;
}

// Switches on the enum names because EPages values differ from tab positions: TabMIDI (2) opens
// index 3 and TabTuning (3) opens index 2.
int TRecognitionSettings::showModal(EPages page)
{
    switch (page) {
    case TabWaveGS: ui->TabSettings->setCurrentIndex(0); break;
    case TabGSMid: ui->TabSettings->setCurrentIndex(1); break;
    case TabTuning: ui->TabSettings->setCurrentIndex(2); break;
    case TabMIDI: ui->TabSettings->setCurrentIndex(3); break;
    }
    return showModal();
}

// Maps the stored method number to a list row. 3 goes to Advanced Sensors, and 9 goes to Drum
// Detection; 9 is tested before the 5..10 range that also holds it. The numbers 1, 2, 5..8 and 10
// go to Veltrin, and any other number, such as 4, selects no row.
void TRecognitionSettings::loadMethod()
{
    const int method = working.Pitch_Method;
    int row = -1;
    if (method == 3)
        row = kAdvancedSensorsRow;
    else if (method == 9)
        row = kDrumsRow;
    else if (method == 1 || method == 2 || (method >= 5 && method <= 10))
        row = kVeltrinRow;
    // A method no row stands for selects none, so that OK keeps it.
    ui->SPitchMethod->setCurrentRow(row);
}

// Maps rows back to method numbers, many to one: every method on the Veltrin row is written back
// as 10, so a loaded 6 becomes 10 on OK. With no row selected, the loaded number, such as 4, is
// left as it was.
void TRecognitionSettings::storeMethod()
{
    switch (ui->SPitchMethod->currentRow()) {
    case kVeltrinRow: working.Pitch_Method = 10; break;
    case kDrumsRow: working.Pitch_Method = 9; break;
    case kAdvancedSensorsRow: working.Pitch_Method = 3; break;
    default: break;
    }
}

// Pushes each field of working into its control, then shows working's block in the equalizer. Some
// controls hold inverted or shifted values, and get_dt_from_cntrls undoes each of them the same
// way.
void TRecognitionSettings::initctl()
{
    loadMethod();
    ui->SAdvSensATune->setChecked(working.Pitch_AdvSensors_AutoTune != 0);
    ui->SAdvSensBass->setValue(working.Pitch_AdvSensors_BassShift);
    ui->SAdvSensMono->setChecked(working.Pitch_AdvSensors_Monophonic != 0);
    ui->SAdvSensHarm->setChecked(working.Pitch_AdvSensors_HarmFilter != 0);
    ui->SMinDuration->setValue(working.Notes_MinDuration);
    ui->SMinVelocity->setValue(working.Notes_MinVelocity);
    ui->SPeakVoice->setValue(working.Notes_Peak_Polyphony);
    // Inverted: the box reads "Separate Tracks by Volume" and is checked when Notes_SingleTrack is
    // 0.
    ui->SSingleTrack->setChecked(working.Notes_SingleTrack == 0);
    ui->PBVelocityRange->setValue(working.Notes_VelocityRange);
    ui->SDetectGlobalTuning->setChecked(working.Tuning_DetectGlobal != 0);
    ui->SDetectGlobalTuningIfLocalUsed->setChecked(working.Tuning_DetectGlobalIfLocalUsed != 0);
    ui->TBManualTuning->setValue(working.Tuning_ManualTuning);
    // Passes the slider's value rather than the stored one, so a stored value outside -50..50
    // shows as the clamped end the slider actually holds.
    on_TBManualTuning_valueChanged(ui->TBManualTuning->value());
    // Keys -7..7 become indexes 0..14; see the key list in the constructor.
    ui->SMidiKey->setCurrentIndex(working.MIDI_Key + 7);
    // Both radio buttons are set, so the pair ends up right whichever one was checked before.
    ui->SMidiMinor->setChecked(working.MIDI_Minor != 0);
    ui->SMidiMajor->setChecked(working.MIDI_Minor == 0);
    ui->SAutoDetermineKey->setChecked(working.MIDI_AutoDetermineKey != 0);
    ui->SMidiMeterU->setValue(working.MIDI_MetreUp);
    // This is an index into 1, 2, 4, 8, 16, not the denominator itself.
    ui->SMidiMeterD->setCurrentIndex(working.MIDI_MetreDown);
    ui->SMidiTempo->setValue(working.MIDI_Tempo);
    ui->SMusicPatch->setCurrentIndex(working.Notes_MusicPatch);
    // Set directly because SAdvSensMono's toggled signal, which also drives this, fires only when
    // its check state changes.
    ui->SAdvSensHarm->setEnabled(working.Pitch_AdvSensors_Monophonic == 0);
    updateEqualizerWithTemporaryData();
}

// All reads run inside one try. Any exception, from the equalizer read at the end or elsewhere,
// becomes an error box and a false result, and the fields written before it stay changed in
// working.
bool TRecognitionSettings::get_dt_from_cntrls()
{
    try {
        storeMethod();
        working.Pitch_AdvSensors_AutoTune = ui->SAdvSensATune->isChecked() ? 1 : 0;
        working.Pitch_AdvSensors_BassShift = ui->SAdvSensBass->value();
        working.Pitch_AdvSensors_Monophonic = ui->SAdvSensMono->isChecked() ? 1 : 0;
        working.Pitch_AdvSensors_HarmFilter = ui->SAdvSensHarm->isChecked() ? 1 : 0;
        working.Notes_MinDuration = ui->SMinDuration->value();
        working.Notes_MinVelocity = ui->SMinVelocity->value();
        working.Notes_Peak_Polyphony = ui->SPeakVoice->value();
        // Inverse of initctl: a checked box stores 0.
        working.Notes_SingleTrack = ui->SSingleTrack->isChecked() ? 0 : 1;
        working.Notes_VelocityRange = ui->PBVelocityRange->value();
        working.Tuning_DetectGlobal = ui->SDetectGlobalTuning->isChecked() ? 1 : 0;
        working.Tuning_DetectGlobalIfLocalUsed = ui->SDetectGlobalTuningIfLocalUsed->isChecked() ? 1 : 0;
        working.Tuning_ManualTuning = ui->TBManualTuning->value();
        // Turns the index back into a key; for example, index 4 gives -3.
        working.MIDI_Key = ui->SMidiKey->currentIndex() - 7;
        working.MIDI_Minor = ui->SMidiMinor->isChecked() ? 1 : 0;
        working.MIDI_AutoDetermineKey = ui->SAutoDetermineKey->isChecked() ? 1 : 0;
        working.MIDI_MetreUp = ui->SMidiMeterU->value();
        working.MIDI_MetreDown = ui->SMidiMeterD->currentIndex();
        working.MIDI_Tempo = ui->SMidiTempo->value();
        working.Notes_MusicPatch = ui->SMusicPatch->currentIndex();
        // Always set to 2, whatever was loaded; no control edits this field.
        working.Notes_Method = 2;
        // Runs last, so the equalizer's block replaces whatever Equalizer block the working copy
        // held.
        readDataFromEqualizer();
        return true;
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showError(LLL("Incorrect Value in Dialog", 10179));
    }
    return false;
}

// Lets the equalizer show working's block without changing the global parameters. working is
// swapped in only for the duration of applyState, then the saved global copy is put back.
void TRecognitionSettings::updateEqualizerWithTemporaryData()
{
    const halgdat kept = Data::AlgorithmSettings;
    Data::AlgorithmSettings = working;
    EqualizerModule.applyState();
    Data::AlgorithmSettings = kept;
}

void TRecognitionSettings::readDataFromEqualizer()
{
    // The working block goes in first, so that an equalizer that has no
    // dialog bound gives back the working block unchanged.
    const halgdat kept = Data::AlgorithmSettings;
    Data::AlgorithmSettings = working;
    EqualizerModule.updateState();
    // Only the Equalizer block is taken back; every other field of working stays as the controls
    // left it.
    working.Equalizer = Data::AlgorithmSettings.Equalizer;
    Data::AlgorithmSettings = kept;
}

// Sends the preview note through the dialog's own TNoteMIDIStream, with the patch narrowed to
// unsigned char. Failures become a message box, so no exception leaves the Play slot.
void TRecognitionSettings::playGMPatch(int patch)
{
    try {
        preview << TSimpleNote(0, 22050, 24, 0, static_cast<unsigned char>(patch), 1, 1);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownError(LLL("Error", 10315));
    }
}

// QDialog calls this for Cancel, for Escape and for the window's close button.
// Data::AlgorithmSettings is unchanged before OK, so applyState gives the equalizer that block
// back and drops the equalizer edits made during this session.
void TRecognitionSettings::reject()
{
    EqualizerModule.applyState();
    QDialog::reject();
}

// Any edit means the selected preset no longer describes the controls, so its name is reset.
// presets is still null during setupUi, when connectSlotsByName has already wired slots that call
// here.
void TRecognitionSettings::ControlChange()
{
    if (presets)
        presets->ResetPresetName();
}

// The number boxes are checked first, then working is filled. The global parameters are replaced
// only when both steps succeed; otherwise the dialog stays open with the user's entries.
void TRecognitionSettings::on_OKBtn_clicked(bool)
{
    if (!checkNumberBoxes(this))
        return;
    if (!get_dt_from_cntrls())
        return;
    Data::AlgorithmSettings = working;
    accept();
}

// Resets only the working copy to a default-constructed halgdat. The global parameters change only
// if OK follows, and Cancel keeps them as they were.
void TRecognitionSettings::on_DefaultBtn_clicked(bool)
{
    working = halgdat();
    initctl();
}

// A true result from show counts as a change in the equalizer. That change reaches working only
// when get_dt_from_cntrls reads the equalizer.
void TRecognitionSettings::on_BShowEqualizer_clicked()
{
    if (EqualizerModule.show(true))
        ControlChange();
}

// The Veltrin dialog is created on first use as a child of this dialog and reused afterwards. It
// is given working by address, and a true result resets the preset name.
void TRecognitionSettings::onSetupVeltrinBtn_clicked()
{
    if (!VeltrinSettingsForm)
        VeltrinSettingsForm = new TVeltrinSettingsForm(this);
    if (VeltrinSettingsForm->editParameters(&working))
        ControlChange();
}

// Follows the same pattern for the drum detection dialog.
void TRecognitionSettings::onSetupDrumsBtn_clicked()
{
    if (!DrumDetectionForm)
        DrumDetectionForm = new TDrumDetectionForm(this);
    if (DrumDetectionForm->editParameters(&working))
        ControlChange();
}

// Row -1, from a method that no row stands for, leaves the current page shown. Any row change,
// including one made by loadMethod, resets the preset name.
void TRecognitionSettings::on_SPitchMethod_currentRowChanged(int row)
{
    if (row >= 0)
        ui->AlgSetupWidget->setCurrentIndex(row);
    ControlChange();
}

// Double-clicking a row that has its own setup dialog presses that row's Setup button. The
// Advanced Sensors row keeps its settings on the page, so double-clicking it does nothing.
void TRecognitionSettings::on_SPitchMethod_doubleClicked(const QModelIndex& index)
{
    if (index.row() == kVeltrinRow)
        ui->SetupVeltrinBtn->click();
    else if (index.row() == kDrumsRow)
        ui->SetupDrumsBtn->click();
}

// Monophonic mode disables the harmonic filter box without changing its check state, and that
// state is still stored.
void TRecognitionSettings::onSAdvSensMono_toggled(bool checked)
{
    ui->SAdvSensHarm->setEnabled(!checked);
}

// The second tuning option is editable only while global tuning detection is on, but its value is
// stored either way.
void TRecognitionSettings::on_SDetectGlobalTuning_toggled(bool checked)
{
    ui->SDetectGlobalTuningIfLocalUsed->setEnabled(checked);
}

// Keeps the number beside "Manual Global Tuning:" equal to the slider's value in cents.
void TRecognitionSettings::on_TBManualTuning_valueChanged(int value)
{
    ui->LGlobalTuning->setText(QString::number(value));
}

// Plays the currently selected patch, even though it has not yet been confirmed with OK.
void TRecognitionSettings::on_GMPatchPlayBtn_clicked()
{
    playGMPatch(ui->SMusicPatch->currentIndex());
}
