// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/veltrinsettingsform.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "settings_ui/dialogicon.h"

// Shared pointer to the one dialog instance; the destructor resets it to null only when it still
// points at the dialog being destroyed.
TVeltrinSettingsForm* VeltrinSettingsForm = nullptr;

namespace {

// Builds a 0..100 slider with a tick every 10 (eleven marks) that starts at 50, matching the "50%"
// that retranslateUi puts in the value labels.
QSlider* percentSlider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 100);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
    slider->setValue(50);
    slider->setMinimumWidth(260);
    return slider;
}

QLabel* namedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QFrame* bevel(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Formats a slider position for its value label, e.g. 37 becomes "37%".
QString percent(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

}  // namespace

void TVeltrinSettingsForm::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TVeltrinSettingsForm"));
    auto* outer = new QVBoxLayout(dialog);
    ParametersGBox = new QGroupBox(dialog);
    ParametersGBox->setObjectName(QStringLiteral("ParametersGBox"));
    auto* grid = new QGridLayout(ParametersGBox);
    // Each addRow call uses three grid rows (caption, slider with its value label, hint), and each
    // bevel uses one more. So the groups start at rows 0, 4 and 8, and the last hint lands on row
    // 10.
    int row = 0;
    auto addRow = [&](QLabel*& caption, QSlider*& slider, QLabel*& value, QLabel*& hint, const char* captionName,
                      const char* sliderName, const char* valueName, const char* hintName) {
        caption = namedLabel(ParametersGBox, captionName);
        slider = percentSlider(ParametersGBox, sliderName);
        value = namedLabel(ParametersGBox, valueName);
        value->setMinimumWidth(40);
        hint = namedLabel(ParametersGBox, hintName);
        hint->setTextFormat(Qt::RichText);
        // The caption and hint span both columns, while the slider sits in column 0 with the value
        // label beside it in column 1. Row is advanced only after the slider and value share a
        // row.
        grid->addWidget(caption, row++, 0, 1, 2);
        grid->addWidget(slider, row, 0);
        grid->addWidget(value, row++, 1);
        grid->addWidget(hint, row++, 0, 1, 2);
    };
    addRow(SensitivityCaption, SensitivityTBar, SensitivityLbl, SensitivityHint, "Label1", "SensitivityTBar",
           "SensitivityLbl", "Label2");
    Bevel4 = bevel(ParametersGBox, "Bevel4");
    grid->addWidget(Bevel4, row++, 0, 1, 2);
    addRow(OvertoneFilteringCaption, OvertoneFilteringTBar, OvertoneFilteringLbl, OvertoneFilteringHint, "Label3",
           "OvertoneFilteringTBar", "OvertoneFilteringLbl", "Label4");
    Bevel1 = bevel(ParametersGBox, "Bevel1");
    grid->addWidget(Bevel1, row++, 0, 1, 2);
    addRow(VibratoSuppressionCaption, VibratoSuppressionTBar, VibratoSuppressionLbl, VibratoSuppressionHint,
           "Label5", "VibratoSuppressionTBar", "VibratoSuppressionLbl", "Label6");
    outer->addWidget(ParametersGBox);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(dialog);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    DefaultBtn = new QPushButton(dialog);
    DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
    HelpBtn = new QPushButton(dialog);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    CancelBtn = new QPushButton(dialog);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {OKBtn, DefaultBtn, HelpBtn, CancelBtn})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    gui::dialogs::setTabChain(
        {SensitivityTBar, OvertoneFilteringTBar, VibratoSuppressionTBar, OKBtn, DefaultBtn, HelpBtn, CancelBtn});

    // Slots named on_<objectName>_<signal> are wired here by the objectNames set above, including
    // those of sliders inside the group box. Renaming a widget silently disconnects its slot.
    retranslateUi(dialog);
    // Cancel has no named slot; this explicit connection is what makes it reject the dialog, so
    // editParameters returns false.
    QObject::connect(CancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void TVeltrinSettingsForm::Form::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("TVeltrinSettingsForm", text); };
    dialog->setWindowTitle(tr("Veltrin Algorithm Setup"));
    ParametersGBox->setTitle(tr("Parameters"));
    SensitivityCaption->setText(tr("Detection sensitivity:"));
    SensitivityHint->setText(tr("Increase if there are missing notes.<br>Decrease if there are too many extra notes."));
    OvertoneFilteringCaption->setText(tr("Overtone Filtering"));
    OvertoneFilteringHint->setText(tr("Increase if there are extra higher-pitched overtone notes.<br>Decrease if "
                                      "there are missing higher-pitched notes."));
    VibratoSuppressionCaption->setText(tr("Vibrato Suppression:"));
    VibratoSuppressionHint->setText(
        tr("Increase if longer notes are fragmented.<br>Decrease if adjacent notes are merged."));
    // Placeholder text that matches the sliders' starting value of 50; setAllControls replaces it
    // before the dialog is shown.
    for (QLabel* l : {SensitivityLbl, OvertoneFilteringLbl, VibratoSuppressionLbl})
        l->setText(QStringLiteral("50%"));
    OKBtn->setText(tr("OK"));
    DefaultBtn->setText(tr("Default"));
    HelpBtn->setText(tr("Help"));
    CancelBtn->setText(tr("Cancel"));
}

TVeltrinSettingsForm::TVeltrinSettingsForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Form>())
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    settings_ui::setSettingsIcon(this);
    setProperty("HelpContext", QStringLiteral("recsettings_veltrin"));
    // The dialog is sized to its layout's hint before the fixed-size helper runs, so that helper
    // sees the final size.
    resize(sizeHint());
    gui::dialogs::setFixedNoHints(this);
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
}

TVeltrinSettingsForm::~TVeltrinSettingsForm()
{
    if (VeltrinSettingsForm == this)
        VeltrinSettingsForm = nullptr;
}

bool TVeltrinSettingsForm::editParameters(halgdat* p)
{
    // Values are copied into items, and the caller's struct is written only by on_OKBtn_clicked.
    // Cancel or closing the window leaves p exactly as it was.
    target = p;
    items.Pitch_Veltrin_Sensitivity = p->Pitch_Veltrin_Sensitivity;
    items.Pitch_Veltrin_HarmonicsFiltering = p->Pitch_Veltrin_HarmonicsFiltering;
    items.Pitch_Veltrin_VibratoSuppression = p->Pitch_Veltrin_VibratoSuppression;
    setAllControls();
    // Only an OK that passes readAllControls calls accept(), so true always means p now holds the
    // slider values.
    return ui::runModal(this) == QDialog::Accepted;
}

void TVeltrinSettingsForm::setAllControls()
{
    // QSlider clamps into 0..100, so a stored 130 shows as 100. Because the labels below read the
    // slider's value rather than items, they show the clamped "100%".
    ui->SensitivityTBar->setValue(items.Pitch_Veltrin_Sensitivity);
    ui->OvertoneFilteringTBar->setValue(items.Pitch_Veltrin_HarmonicsFiltering);
    ui->VibratoSuppressionTBar->setValue(items.Pitch_Veltrin_VibratoSuppression);
    // A slider set to the value it already has reports no change.
    ui->SensitivityLbl->setText(percent(ui->SensitivityTBar->value()));
    ui->OvertoneFilteringLbl->setText(percent(ui->OvertoneFilteringTBar->value()));
    ui->VibratoSuppressionLbl->setText(percent(ui->VibratoSuppressionTBar->value()));
}

bool TVeltrinSettingsForm::readAllControls()
{
    try {
        // Items take whatever the sliders hold, always within 0..100. An out-of-range stored value
        // comes back clamped after OK even if its slider was never touched.
        items.Pitch_Veltrin_Sensitivity = ui->SensitivityTBar->value();
        items.Pitch_Veltrin_HarmonicsFiltering = ui->OvertoneFilteringTBar->value();
        items.Pitch_Veltrin_VibratoSuppression = ui->VibratoSuppressionTBar->value();
        return true;
    } catch (const std::exception& e) {
        // Any exception while copying is reported in a message box and yields false, so the dialog
        // stays open.
        showException(e);
    } catch (...) {
        showError(LLL("Incorrect Value in Dialog", 10179));
    }
    return false;
}

void TVeltrinSettingsForm::on_OKBtn_clicked()
{
    // On failure the dialog stays open and target keeps its old values.
    if (!readAllControls())
        return;
    // Target stays null if editParameters was never called; OK then only closes the dialog.
    if (target) {
        target->Pitch_Veltrin_Sensitivity = items.Pitch_Veltrin_Sensitivity;
        target->Pitch_Veltrin_HarmonicsFiltering = items.Pitch_Veltrin_HarmonicsFiltering;
        target->Pitch_Veltrin_VibratoSuppression = items.Pitch_Veltrin_VibratoSuppression;
    }
    accept();
}

void TVeltrinSettingsForm::on_DefaultBtn_clicked()
{
    // A default-constructed halgdat supplies the defaults. Only the sliders and items change here,
    // and the caller sees the defaults only if OK follows.
    const halgdat defaults;
    items.Pitch_Veltrin_Sensitivity = defaults.Pitch_Veltrin_Sensitivity;
    items.Pitch_Veltrin_HarmonicsFiltering = defaults.Pitch_Veltrin_HarmonicsFiltering;
    items.Pitch_Veltrin_VibratoSuppression = defaults.Pitch_Veltrin_VibratoSuppression;
    // setAllControls refreshes the labels explicitly, because a default equal to the current
    // slider position emits no valueChanged.
    setAllControls();
}

// Keeps the percentage label in step while the slider is dragged or moved by keyboard.
void TVeltrinSettingsForm::on_SensitivityTBar_valueChanged(int value)
{
    ui->SensitivityLbl->setText(percent(value));
}

void TVeltrinSettingsForm::on_OvertoneFilteringTBar_valueChanged(int value)
{
    ui->OvertoneFilteringLbl->setText(percent(value));
}

void TVeltrinSettingsForm::on_VibratoSuppressionTBar_valueChanged(int value)
{
    ui->VibratoSuppressionLbl->setText(percent(value));
}
