// SPDX-License-Identifier: GPL-3.0-or-later
// The equalizer dialog with a shaped band curve under a natural minor mask
// in A minor: the Pitch page with the marker on A4, and the Scale Mask page.
#include <cmath>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "settings_ui/equalizer.h"
#include "tests/screenshots/shots.h"

static TEquaForm* shapedEqualizer()
{
    auto* dialog = new TEquaForm(nullptr);
    TEquaForm::Form* f = dialog->form();
    for (int band = 0; band < TEquaForm::kBands; ++band) {
        // A broad hump around the middle octaves, falling off at both ends.
        const double d = (band - 44) / 22.0;
        dialog->working.pitchCoefficients[band] = int(1000 * std::exp(-d * d)) / 10 * 10;
    }
    dialog->working.Equalizer_Tonality = 9;
    dialog->working.Equalizer_Major = 0;
    dialog->EquaShow();
    f->ScalesListBox->setCurrentRow(2);
    f->ApplyScaleMaskBtn->click();
    dialog->SetScaleMask(8, 600);  // G# half in: between natural and harmonic
    dialog->EquaShow();
    dialog->CapReport(45);
    return dialog;
}

static shots::Register pitchPage("equaform", [] {
    TEquaForm* dialog = shapedEqualizer();
    dialog->show();
    return dialog;
});

static shots::Register maskPage("equaform_mask", [] {
    TEquaForm* dialog = shapedEqualizer();
    dialog->form()->PageControl1->setCurrentIndex(1);
    dialog->show();
    return dialog;
});
