// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/drumdetectionform.h"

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
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/auxwidgets.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/numberbox.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "model/names.h"
#include "model/notes.h"
#include "settings_ui/dialogicon.h"

// Runs the drum detection settings dialog. setupUi builds the widgets, editParameters copies the
// drum items of the caller's parameters into `working`, and setAllControls shows them. On OK,
// readAllControls reads them back and a validity check runs; only then are the items copied into
// `target`. The two class margins are kept apart from the controls, in lowMargin and highMargin,
// each a key index plus twelve times an octave, and the key and octave handlers keep low no higher
// than high. While code sets controls, `updating` makes the margin handlers return; the check-box
// handlers still run, and applyEnabling replays them in a fixed order.
TDrumDetectionForm* DrumDetectionForm = nullptr;

namespace {

// Creates a child of `parent` and gives it the object name that QMetaObject::connectSlotsByName,
// called at the end of setupUi, matches against the on_<name>_<signal> slots; a name that differs
// from a slot's leaves that slot unconnected.
template <class W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Builds the number boxes (TNumberBox, used as a QSpinBox) of the octave and boost fields with
// their allowed range.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max)
{
    auto* s = named<TNumberBox>(parent, name);
    s->setRange(min, max);
    return s;
}

// "G#-2": the sharp name of the note and its octave counted from 0.
QString rangeText(int margin)
{
    // The octave is the integer quotient, so margins 24 to 35 all end in "-2".
    return QString::fromStdString(getNoteName(margin, true)) + QLatin1Char('-') + QString::number(margin / 12);
}

}  // namespace

void TDrumDetectionForm::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TDrumDetectionForm"));
    // The dialog is one column: the parameters group, the percussions group, a stretch and the
    // button row.
    auto* outer = new QVBoxLayout(dialog);

    ParametersGBox = named<QGroupBox>(dialog, "ParametersGBox");
    auto* parameters = new QGridLayout(ParametersGBox);
    Label4 = named<QLabel>(ParametersGBox, "Label4");
    SensitivityTBar = new QSlider(Qt::Horizontal, ParametersGBox);
    SensitivityTBar->setObjectName(QStringLiteral("SensitivityTBar"));
    // Sensitivity is a percentage, 0 to 100, with a tick every 10; setAllControls and
    // readAllControls move it unchanged to and from Pitch_Drums_Sensitivity.
    SensitivityTBar->setRange(0, 100);
    SensitivityTBar->setValue(50);
    SensitivityTBar->setTickPosition(QSlider::TicksBelow);
    SensitivityTBar->setTickInterval(10);
    SensitivityLbl = named<QLabel>(ParametersGBox, "SensitivityLbl");
    SensitivityLbl->setMinimumWidth(40);
    DiffVelocityCBox = named<QCheckBox>(ParametersGBox, "DiffVelocityCBox");
    parameters->addWidget(Label4, 0, 0);
    parameters->addWidget(SensitivityTBar, 0, 1);
    parameters->addWidget(SensitivityLbl, 0, 2);
    // The velocity check box takes the whole second row, across all three columns.
    parameters->addWidget(DiffVelocityCBox, 1, 0, 1, 3);
    outer->addWidget(ParametersGBox);

    PercussionsGBox = named<QGroupBox>(dialog, "PercussionsGBox");
    auto* percussions = new QVBoxLayout(PercussionsGBox);
    DiffInstrumentsCBox = named<QCheckBox>(PercussionsGBox, "DiffInstrumentsCBox");
    percussions->addWidget(DiffInstrumentsCBox);
    Panel1 = named<QGroupBox>(PercussionsGBox, "Panel1");
    auto* grid = new QGridLayout(Panel1);
    // Column 2 takes the spare width, so the margin controls and the instrument lists in columns 1
    // and 2 widen with the dialog while boost and Play keep their size.
    grid->setColumnStretch(2, 1);
    int row = 0;

    // Adds one drum class as two grid rows and advances `row` by two. The first row holds the
    // check box, the optional margin controls (label, key list, octave box) in columns 1 and 2,
    // and the boost label and box in columns 3 and 4. The second holds the "Assign to" label, the
    // instrument list and the Play button. With a null sideName the margin controls are not
    // created, and their reference arguments are left as they are.
    auto classRows = [&](QCheckBox*& box, const char* boxName, QLabel*& side, const char* sideName,
                         QComboBox*& key, const char* keyName, QSpinBox*& octave, const char* octaveName,
                         QLabel*& boostLabel, const char* boostLabelName, QSpinBox*& boost, const char* boostName,
                         QLabel*& assign, const char* assignName, QComboBox*& instrument, const char* instrumentName,
                         QPushButton*& play, const char* playName) {
        box = named<QCheckBox>(Panel1, boxName);
        grid->addWidget(box, row, 0);
        if (sideName) {
            side = named<QLabel>(Panel1, sideName);
            key = named<TWholeItemComboBox>(Panel1, keyName);
            // Octaves 0 to 6 with keys 0 to 11 give margins from 0 to 83.
            octave = spin(Panel1, octaveName, 0, 6);
            auto* margin = new QHBoxLayout;
            margin->addWidget(side);
            margin->addWidget(key);
            margin->addWidget(octave);
            margin->addStretch();
            grid->addLayout(margin, row, 1, 1, 2);
        }
        boostLabel = named<QLabel>(Panel1, boostLabelName);
        // Boost runs from -80 to 80 and is stored unchanged in the class's Boost item.
        boost = spin(Panel1, boostName, -80, 80);
        boost->setMinimumWidth(64);
        grid->addWidget(boostLabel, row, 3);
        grid->addWidget(boost, row, 4);
        ++row;
        assign = named<QLabel>(Panel1, assignName);
        instrument = named<TWholeItemComboBox>(Panel1, instrumentName);
        play = named<QPushButton>(Panel1, playName);
        // Play is not an auto-default button, so it does not take over Enter when it has focus;
        // Enter stays with OK, the dialog's default.
        play->setAutoDefault(false);
        grid->addWidget(assign, row, 0, Qt::AlignRight);
        grid->addWidget(instrument, row, 1, 1, 2);
        grid->addWidget(play, row, 3, 1, 2);
        ++row;
    };
    // A sunken line on a row of its own, across all five columns, between two classes.
    auto separator = [&] {
        auto* line = new QFrame(Panel1);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(line, row++, 0, 1, 5);
    };

    classRows(HighPitchCBox, "HighPitchCBox", Label17, "Label17", HighPitchKeyCBox, "HighPitchKeyCBox",
              HighPitchOctaveSEdit, "HighPitchOctaveSEdit", Label2, "Label2", HighBoostSEdit, "HighBoostSEdit",
              Label1, "Label1", HighPitchInstrumentCBox, "HighPitchInstrumentCBox", HighPlayBtn, "HighPlayBtn");
    separator();
    // The medium class has no margin controls of its own; these locals only fill the lambda's
    // reference parameters and stay null.
    QLabel* unusedSide = nullptr;
    QComboBox* unusedKey = nullptr;
    QSpinBox* unusedOctave = nullptr;
    // The first row of the medium class, kept so the range labels can go into its empty margin
    // columns.
    const int mediumRow = row;
    classRows(MediumPitchCBox, "MediumPitchCBox", unusedSide, nullptr, unusedKey, nullptr, unusedOctave, nullptr,
              Label3, "Label3", MediumBoostSEdit, "MediumBoostSEdit", Label15, "Label15", MediumPitchInstrumentCBox,
              "MediumPitchInstrumentCBox", MediumPlayBtn, "MediumPlayBtn");
    RangePanel = named<QFrame>(Panel1, "RangePanel");
    auto* range = new QHBoxLayout(RangePanel);
    range->setContentsMargins(0, 0, 0, 0);
    RangeLowLbl = named<QLabel>(RangePanel, "RangeLowLbl");
    RangeRangeLbl = named<QLabel>(RangePanel, "RangeRangeLbl");
    RangeHighLbl = named<QLabel>(RangePanel, "RangeHighLbl");
    range->addWidget(RangeLowLbl);
    range->addWidget(RangeRangeLbl);
    range->addWidget(RangeHighLbl);
    range->addStretch();
    // Placeholders only: SetRangeControls, reached from the constructor through setAllControls,
    // replaces or clears them.
    RangeLowLbl->setText(QStringLiteral("C-1"));
    RangeRangeLbl->setText(QStringLiteral(".."));
    RangeHighLbl->setText(QStringLiteral("C-1"));
    grid->addWidget(RangePanel, mediumRow, 1, 1, 2);
    separator();
    classRows(LowPitchCBox, "LowPitchCBox", Label5, "Label5", LowPitchKeyCBox, "LowPitchKeyCBox",
              LowPitchOctaveSEdit, "LowPitchOctaveSEdit", Label6, "Label6", LowBoostSEdit, "LowBoostSEdit", Label7,
              "Label7", LowPitchInstrumentCBox, "LowPitchInstrumentCBox", LowPlayBtn, "LowPlayBtn");
    percussions->addWidget(Panel1);
    outer->addWidget(PercussionsGBox);
    outer->addStretch();

    auto* buttons = new QHBoxLayout;
    OKBtn = named<QPushButton>(dialog, "OKBtn");
    OKBtn->setDefault(true);
    DefaultBtn = named<QPushButton>(dialog, "DefaultBtn");
    HelpBtn = named<QPushButton>(dialog, "HelpBtn");
    CancelBtn = named<QPushButton>(dialog, "CancelBtn");
    for (QPushButton* b : {OKBtn, DefaultBtn, HelpBtn, CancelBtn})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    // Tab order runs through the classes from top to bottom; the labels and the range panel are
    // left out.
    gui::dialogs::setTabChain({SensitivityTBar, DiffVelocityCBox, DiffInstrumentsCBox, HighPitchCBox,
                               HighPitchKeyCBox, HighPitchOctaveSEdit, HighBoostSEdit, HighPitchInstrumentCBox,
                               HighPlayBtn, MediumPitchCBox, MediumBoostSEdit, MediumPitchInstrumentCBox,
                               MediumPlayBtn, LowPitchCBox, LowPitchKeyCBox, LowPitchOctaveSEdit, LowBoostSEdit,
                               LowPitchInstrumentCBox, LowPlayBtn, OKBtn, DefaultBtn, HelpBtn, CancelBtn});

    retranslateUi(dialog);
    // Cancel has no on_ slot of its own; it is wired to reject here, so the caller's parameters
    // stay unchanged.
    QObject::connect(CancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
    // Connects every on_<objectName>_<signal> slot of the dialog, OK, Default and the Play buttons
    // included; from here on, setting a control from code runs its handler.
    QMetaObject::connectSlotsByName(dialog);
}

void TDrumDetectionForm::Form::retranslateUi(QDialog* dialog)
{
    // All texts are looked up in the "TDrumDetectionForm" translation context.
    auto tr = [](const char* text) { return QCoreApplication::translate("TDrumDetectionForm", text); };
    dialog->setWindowTitle(tr("Drum Detection"));
    ParametersGBox->setTitle(tr("Parameters"));
    Label4->setText(tr("Detection sensitivity:"));
    // A number, not translated; setAllControls and the slider handler replace it with the slider's
    // value.
    SensitivityLbl->setText(QStringLiteral("50%"));
    DiffVelocityCBox->setText(tr("Ignore Velocities"));
    PercussionsGBox->setTitle(tr("Percussions"));
    DiffInstrumentsCBox->setText(tr("Differentiate Instruments by Pitch"));
    HighPitchCBox->setText(tr("High-pitched"));
    Label17->setText(tr("above"));
    MediumPitchCBox->setText(tr("Medium (Default)"));
    LowPitchCBox->setText(tr("Bass Drum"));
    Label5->setText(tr("below"));
    for (QLabel* l : {Label2, Label3, Label6})
        l->setText(tr("Boost"));
    for (QLabel* l : {Label1, Label15, Label7})
        l->setText(tr("Assign to"));
    for (QPushButton* b : {HighPlayBtn, MediumPlayBtn, LowPlayBtn})
        b->setText(tr("Play"));
    OKBtn->setText(tr("OK"));
    DefaultBtn->setText(tr("Default"));
    HelpBtn->setText(tr("Help"));
    CancelBtn->setText(tr("Cancel"));
}

TDrumDetectionForm::TDrumDetectionForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Form>())
{
    // The widgets must exist before anything below uses ui.
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    settings_ui::setSettingsIcon(this);
    setProperty("HelpContext", QStringLiteral("recsettings_drumdetection"));
    resize(555, 528);
    gui::dialogs::setFixedNoHints(this);
    // Adding the first item to an empty list makes it current and emits currentIndexChanged, which
    // reaches the margin handlers; `updating` makes them return until the lists are full.
    updating = true;
    for (int i = 0; i < 12; ++i) {
        const QString name = QString::fromStdString(getNoteName(i, true));
        ui->LowPitchKeyCBox->addItem(name);
        ui->HighPitchKeyCBox->addItem(name);
    }
    // The three instrument lists get the same General MIDI drum names in the same order, so a list
    // index names the same drum in every class and is what the Instrument items store.
    for (const char* drum : GMDrumNames())
        for (QComboBox* c : {ui->LowPitchInstrumentCBox, ui->MediumPitchInstrumentCBox, ui->HighPitchInstrumentCBox})
            c->addItem(QString::fromUtf8(drum));
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
    updating = false;
    // Every control, and the enabling that follows the boxes, starts from
    // the defaults.
    setAllControls();
}

// Clears the global only when it still names this dialog, so destroying another instance leaves it
// alone.
TDrumDetectionForm::~TDrumDetectionForm()
{
    if (DrumDetectionForm == this)
        DrumDetectionForm = nullptr;
}

bool TDrumDetectionForm::editParameters(halgdat* parameters)
{
    target = parameters;
    // Only the drum detection items are copied; this dialog reads and writes no other item of
    // `working`.
    working.copyDrumDetectionItems(*parameters);
    // The key lists name the notes in the naming now chosen.
    for (int i = 0; i < 12; ++i) {
        // setItemText keeps the current index, so the margins are not disturbed and their handlers
        // do not run.
        const QString name = QString::fromStdString(getNoteName(i, true));
        ui->LowPitchKeyCBox->setItemText(i, name);
        ui->HighPitchKeyCBox->setItemText(i, name);
    }
    setAllControls();
    // True only through on_OKBtn_clicked, which accepts after copying into `target`; Cancel and
    // closing the window both reject and leave the parameters as they were.
    return ui::runModal(this) == QDialog::Accepted;
}

void TDrumDetectionForm::setAllControls()
{
    // The setters below emit change signals; `updating` stops the margin handlers, while the
    // check-box handlers still run.
    updating = true;
    ui->DiffInstrumentsCBox->setChecked(working.Pitch_Drums_DiffInstruments != 0);
    // The check box reads "Ignore Velocities", so it is checked when the item is 0, and
    // readAllControls stores the inverse back.
    ui->DiffVelocityCBox->setChecked(working.Pitch_Drums_DiffVelocity == 0);
    ui->SensitivityTBar->setValue(working.Pitch_Drums_Sensitivity);
    ui->SensitivityLbl->setText(QString::number(ui->SensitivityTBar->value()) + QLatin1Char('%'));
    ui->LowPitchCBox->setChecked(working.Pitch_Drums_Low_Detect != 0);
    ui->LowPitchInstrumentCBox->setCurrentIndex(working.Pitch_Drums_Low_Instrument);
    ui->LowBoostSEdit->setValue(working.Pitch_Drums_Low_Boost);
    ui->MediumPitchCBox->setChecked(working.Pitch_Drums_Medium_Detect != 0);
    ui->MediumPitchInstrumentCBox->setCurrentIndex(working.Pitch_Drums_Medium_Instrument);
    ui->MediumBoostSEdit->setValue(working.Pitch_Drums_Medium_Boost);
    ui->HighPitchCBox->setChecked(working.Pitch_Drums_High_Detect != 0);
    ui->HighPitchInstrumentCBox->setCurrentIndex(working.Pitch_Drums_High_Instrument);
    ui->HighBoostSEdit->setValue(working.Pitch_Drums_High_Boost);
    updating = false;
    // Set after `updating` is cleared, because SetRangeControls sets and clears the flag itself.
    lowMargin = working.Pitch_Drums_LowMarginKey;
    highMargin = working.Pitch_Drums_HighMarginKey;
    SetRangeControls();
    applyEnabling();
}

void TDrumDetectionForm::applyEnabling()
{
    // The toggled handlers run only for boxes that changed, in the order
    // they were set; the whole rule is applied here again, differentiation
    // last because it overrides the low and high rows.
    on_LowPitchCBox_toggled(ui->LowPitchCBox->isChecked());
    on_MediumPitchCBox_toggled(ui->MediumPitchCBox->isChecked());
    on_HighPitchCBox_toggled(ui->HighPitchCBox->isChecked());
    on_DiffInstrumentsCBox_toggled(ui->DiffInstrumentsCBox->isChecked());
}

void TDrumDetectionForm::SetRangeControls()
{
    updating = true;
    // Splits each margin into key and octave, for example 43 into key 7 and octave 3; `updating`
    // keeps these setters from running the margin handlers again.
    ui->LowPitchKeyCBox->setCurrentIndex(lowMargin % 12);
    ui->LowPitchOctaveSEdit->setValue(lowMargin / 12);
    ui->HighPitchKeyCBox->setCurrentIndex(highMargin % 12);
    ui->HighPitchOctaveSEdit->setValue(highMargin / 12);
    // Equal margins leave the medium class no range, so both ends are blanked; the ".." between
    // them stays.
    if (lowMargin == highMargin) {
        ui->RangeLowLbl->clear();
        ui->RangeHighLbl->clear();
    } else {
        ui->RangeLowLbl->setText(rangeText(lowMargin));
        ui->RangeHighLbl->setText(rangeText(highMargin));
    }
    updating = false;
}

bool TDrumDetectionForm::readAllControls()
{
    // Without differentiation the medium class is always on, matching what
    // on_DiffInstrumentsCBox_toggled shows.
    if (!ui->DiffInstrumentsCBox->isChecked())
        ui->MediumPitchCBox->setChecked(true);
    // An exception from an item is shown in a box and the method returns false; items assigned
    // before it keep their new values.
    try {
        working.Pitch_Drums_DiffInstruments = ui->DiffInstrumentsCBox->isChecked() ? 1 : 0;
        working.Pitch_Drums_DiffVelocity = ui->DiffVelocityCBox->isChecked() ? 0 : 1;
        working.Pitch_Drums_Sensitivity = ui->SensitivityTBar->value();
        working.Pitch_Drums_Low_Detect = ui->LowPitchCBox->isChecked() ? 1 : 0;
        working.Pitch_Drums_Low_Instrument = ui->LowPitchInstrumentCBox->currentIndex();
        working.Pitch_Drums_Low_Boost = ui->LowBoostSEdit->value();
        working.Pitch_Drums_Medium_Detect = ui->MediumPitchCBox->isChecked() ? 1 : 0;
        working.Pitch_Drums_Medium_Instrument = ui->MediumPitchInstrumentCBox->currentIndex();
        working.Pitch_Drums_Medium_Boost = ui->MediumBoostSEdit->value();
        working.Pitch_Drums_High_Detect = ui->HighPitchCBox->isChecked() ? 1 : 0;
        working.Pitch_Drums_High_Instrument = ui->HighPitchInstrumentCBox->currentIndex();
        working.Pitch_Drums_High_Boost = ui->HighBoostSEdit->value();
        working.Pitch_Drums_LowMarginKey = lowMargin;
        working.Pitch_Drums_HighMarginKey = highMargin;
        return true;
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showError(LLL("Incorrect Value in Dialog", 10179));
    }
    return false;
}

void TDrumDetectionForm::on_OKBtn_clicked()
{
    // When checkNumberBoxes fails the dialog stays open and nothing is read.
    if (!checkNumberBoxes(this))
        return;
    if (!readAllControls())
        return;
    // Valid when differentiation is on with the low or the high class detected, or when the medium
    // class is detected and its range is not empty. For example, with differentiation off the
    // medium class is forced on, so margins 36 and 36 fail and margins 36 and 48 pass.
    const bool valid = (working.Pitch_Drums_DiffInstruments != 0
                        && (working.Pitch_Drums_Low_Detect != 0 || working.Pitch_Drums_High_Detect != 0))
                       || (working.Pitch_Drums_Medium_Detect != 0
                           && working.Pitch_Drums_LowMarginKey != working.Pitch_Drums_HighMarginKey);
    if (!valid) {
        showError(LLL("Nothing to detect!", 11491));
        return;
    }
    // With no target set, OK only closes the dialog.
    if (target)
        target->copyDrumDetectionItems(working);
    accept();
}

void TDrumDetectionForm::on_DefaultBtn_clicked()
{
    // Only the drum items of a default-constructed parameter set are taken; `target` changes only
    // on a later OK.
    working.copyDrumDetectionItems(halgdat());
    setAllControls();
}

void TDrumDetectionForm::on_DiffInstrumentsCBox_toggled(bool checked)
{
    // The low and high instrument lists need both differentiation and their own class; the medium
    // list is left to its own handler.
    ui->LowPitchInstrumentCBox->setEnabled(checked && ui->LowPitchCBox->isChecked());
    ui->HighPitchInstrumentCBox->setEnabled(checked && ui->HighPitchCBox->isChecked());
    ui->LowPitchCBox->setEnabled(checked);
    ui->HighPitchCBox->setEnabled(checked);
    // Turning differentiation off checks the medium class, which runs its handler and enables its
    // list; turning it on keeps the medium state.
    ui->MediumPitchCBox->setChecked(checked ? ui->MediumPitchCBox->isChecked() : true);
    // The range labels have meaning only while the classes are split.
    ui->RangePanel->setVisible(checked);
}

void TDrumDetectionForm::on_LowPitchCBox_toggled(bool checked)
{
    ui->LowPitchInstrumentCBox->setEnabled(checked);
}

void TDrumDetectionForm::on_MediumPitchCBox_toggled(bool checked)
{
    ui->MediumPitchInstrumentCBox->setEnabled(checked);
}

void TDrumDetectionForm::on_HighPitchCBox_toggled(bool checked)
{
    ui->HighPitchInstrumentCBox->setEnabled(checked);
}

void TDrumDetectionForm::lowMarginEdited()
{
    // Ignores changes made by code while `updating` is set, including those of SetRangeControls
    // below.
    if (updating)
        return;
    // Key 7 at octave 2 gives 31.
    lowMargin = ui->LowPitchKeyCBox->currentIndex() + 12 * ui->LowPitchOctaveSEdit->value();
    // Raises the high margin to keep low no higher than high: with high at 24 it becomes 31, and
    // SetRangeControls then shows the new high key and octave.
    highMargin = std::max(highMargin, lowMargin);
    SetRangeControls();
}

void TDrumDetectionForm::highMarginEdited()
{
    if (updating)
        return;
    highMargin = ui->HighPitchKeyCBox->currentIndex() + 12 * ui->HighPitchOctaveSEdit->value();
    // Lowering the high margin below the low one pulls the low margin down with it; high 20 with
    // low 31 makes both 20.
    lowMargin = std::min(lowMargin, highMargin);
    SetRangeControls();
}

void TDrumDetectionForm::on_LowPitchKeyCBox_currentIndexChanged(int)
{
    lowMarginEdited();
}

void TDrumDetectionForm::on_LowPitchOctaveSEdit_valueChanged(int)
{
    lowMarginEdited();
}

void TDrumDetectionForm::on_HighPitchKeyCBox_currentIndexChanged(int)
{
    highMarginEdited();
}

void TDrumDetectionForm::on_HighPitchOctaveSEdit_valueChanged(int)
{
    highMarginEdited();
}

// The label follows every slider change, whether made by the user or by setAllControls.
void TDrumDetectionForm::on_SensitivityTBar_valueChanged(int value)
{
    ui->SensitivityLbl->setText(QString::number(value) + QLatin1Char('%'));
}

void TDrumDetectionForm::playDrum(int row)
{
    // 150 ms (3307 samples at 22050 Hz) of key row + 35 on channel 10 at
    // velocity 120 (level -162); the track is not used.
    try {
        // A failure to send the note is shown in a box, and the dialog stays open.
        stream << TSimpleNote(0, 3307, static_cast<unsigned char>(row + 11), -162, 0, 0, 10);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownError(LLL("Error", 10315));
    }
}

// The Play buttons are never disabled, so the drum chosen in a disabled class can still be heard.
void TDrumDetectionForm::on_LowPlayBtn_clicked()
{
    playDrum(ui->LowPitchInstrumentCBox->currentIndex());
}

void TDrumDetectionForm::on_MediumPlayBtn_clicked()
{
    playDrum(ui->MediumPitchInstrumentCBox->currentIndex());
}

void TDrumDetectionForm::on_HighPlayBtn_clicked()
{
    playDrum(ui->HighPitchInstrumentCBox->currentIndex());
}
