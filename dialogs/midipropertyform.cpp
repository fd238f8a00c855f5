// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/midipropertyform.h"

#include <algorithm>

#include "dialogs/showfeaturesform.h"
#include "foundation/dialoghelpers.h"
#include "foundation/numberbox.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/bars.h"
#include "model/notes.h"
#include "ui_midipropertyform.h"

TMidiPropertyForm* MidiPropertyForm = nullptr;

namespace {

// Key signatures offered: -7 (seven flats) .. 7 (seven sharps), at row key + 7.
constexpr int kLowestKey = -7;
constexpr int kHighestKey = 7;
// Metre denominators offered: 2^0 .. 2^4 (1 .. 16), at row exponent.
constexpr int kHighestMetreExponent = 4;

// The major and relative minor keys of each signature, German note names
// ("B" is B flat, "H" is B natural).
const char* const kKeyPairs[15] = {"Cb/Abm", "Gb/Ebm", "Db/Bm", "Ab/Fm", "Eb/Cm", "B/Gm",  "F/Dm", "C/Am",
                                   "G/Em",   "D/Hm",   "A/F#m", "E/C#m", "H/G#m", "F#/D#m", "C#/A#m"};

QString keyRowText(int key)
{
    const QString pair = QStringLiteral(" (%1)").arg(QLatin1String(kKeyPairs[key - kLowestKey]));
    if (key == 0)
        return QStringLiteral("0") + pair;
    const int count = key < 0 ? -key : key;
    QString word;
    if (key < 0)
        word = count == 1 ? QLL("flat", 11451) : QLL("flats", 11452);
    else
        word = count == 1 ? QLL("sharp", 11453) : QLL("sharps", 11454);
    return QString::number(count) + QLatin1Char(' ') + word + pair;
}

}  // namespace

TMidiPropertyForm::TMidiPropertyForm(QWidget* parent) : QDialog(parent), ui(new Ui::TMidiPropertyForm)
{
    ui->setupUi(this);
    for (int key = kLowestKey; key <= kHighestKey; ++key)
        ui->SMidiKey->addItem(keyRowText(key));
    connect(ui->CancelBtn, &QAbstractButton::clicked, this, &QDialog::reject);
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
    gui::dialogs::setFixedNoHints(this);
}

TMidiPropertyForm::~TMidiPropertyForm()
{
    delete ui;
}

bool TMidiPropertyForm::editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& name)
{
    setWindowTitle(QLL("Properties", 10169) + QStringLiteral(" - ") + QString::fromStdString(name));
    mNotes = notes;
    mChanged = false;
    if (mNotes)
        showUserControls();
    // Every opening starts at the first field with OK as the default button,
    // whatever was used the last time (a focused Analyse would take Return).
    ui->OKBtn->setDefault(true);
    ui->CopyrightEdit->setFocus(Qt::OtherFocusReason);
    gui::dialogs::executeAsModal(this);
    mNotes.reset();
    return mChanged;
}

void TMidiPropertyForm::showKey(int key, bool minor)
{
    ui->SMidiKey->setCurrentIndex(std::clamp(key, kLowestKey, kHighestKey) - kLowestKey);
    ui->SMidiMajor->setChecked(!minor);
    ui->SMidiMinor->setChecked(minor);
}

void TMidiPropertyForm::showMetreExponent(int exponent)
{
    ui->SMidiMeterD->setCurrentIndex(std::clamp(exponent, 0, kHighestMetreExponent));
}

void TMidiPropertyForm::showTonalityControls(const TNotes& notes)
{
    showKey(notes.key, notes.minor);
}

void TMidiPropertyForm::showUserControls()
{
    const TNotes& notes = *mNotes;
    ui->CopyrightEdit->setText(QString::fromStdString(notes.copyright));
    showTonalityControls(notes);
    // Truncated; values beyond a spin box's range show as its nearest end
    // (a tempo that is not a number as the lowest).
    const double tempo = notes.bars.tempo;
    const int lowest = ui->SMidiTempo->minimum();
    const int highest = ui->SMidiTempo->maximum();
    mShownTempo = !(tempo > lowest) ? lowest : tempo >= highest ? highest : static_cast<int>(tempo);
    mTempoShownAsNearest = !(tempo >= lowest && tempo <= highest);
    ui->SMidiTempo->setValue(mShownTempo);
    ui->SMidiMeterU->setValue(static_cast<int>(std::min(notes.bars.metreNumerator, 1000u)));
    showMetreExponent(convertMetreDownToMIDI(static_cast<int>(std::min(notes.bars.metreDenominator, 1u << 20))));
}

void TMidiPropertyForm::on_OKBtn_clicked()
{
    if (!checkNumberBoxes(this))
        return;
    if (mNotes) {
        TNotes& notes = *mNotes;
        TBars& bars = notes.bars;
        const unsigned numerator = static_cast<unsigned>(ui->SMidiMeterU->value());
        if (bars.metreNumerator != numerator) {
            bars.metreNumerator = numerator;
            mChanged = true;
        }
        // A combo box without a valid row leaves its field as it is.
        const int exponent = ui->SMidiMeterD->currentIndex();
        if (exponent >= 0 && exponent <= kHighestMetreExponent) {
            const unsigned denominator = 1u << exponent;
            if (bars.metreDenominator != denominator) {
                bars.metreDenominator = denominator;
                mChanged = true;
            }
        }
        // A new tempo is the piece's one tempo: the grid is laid anew at it
        // (in the metre just set) and the file's tempo changes go. A tempo
        // within the control's range left as shown (a file's 120.5 shows as
        // 120) keeps the document's tempo and its changes.
        const int tempo = ui->SMidiTempo->value();
        if ((tempo != mShownTempo || mTempoShownAsNearest) && bars.tempo != tempo) {
            bars.setTempo(tempo);
            mChanged = true;
        }
        const int keyRow = ui->SMidiKey->currentIndex();
        if (keyRow >= 0 && keyRow <= kHighestKey - kLowestKey && notes.key - kLowestKey != keyRow) {
            notes.key = static_cast<signed char>(keyRow + kLowestKey);
            mChanged = true;
        }
        const bool minor = ui->SMidiMinor->isChecked();
        if (notes.minor != minor) {
            notes.minor = minor;
            mChanged = true;
        }
        const std::string copyright = ui->CopyrightEdit->text().toUtf8().toStdString();
        if (notes.copyright != copyright) {
            notes.copyright = copyright;
            mChanged = true;
        }
    }
    accept();
}

void TMidiPropertyForm::on_DefaultBtn_clicked()
{
    const halgdat& defaults = Data::AlgorithmSettings;
    showKey(defaults.MIDI_Key, defaults.MIDI_Minor != 0);
    ui->SMidiTempo->setValue(defaults.MIDI_Tempo);
    ui->SMidiMeterU->setValue(defaults.MIDI_MetreUp);
    showMetreExponent(defaults.MIDI_MetreDown);
    ui->CopyrightEdit->setText(mNotes ? QString::fromStdString(mNotes->copyright) : QString());
}

void TMidiPropertyForm::on_DetectBtn_clicked()
{
    if (!mNotes || !ShowFeaturesForm)
        return;
    TNotes copy;
    copy.CopyFrom(*mNotes);
    bool accepted = false;
    ShowFeaturesForm->ShowFeatures(nullptr, &copy, accepted);
    if (accepted) {
        mChanged = true;
        showTonalityControls(copy);
    }
}
