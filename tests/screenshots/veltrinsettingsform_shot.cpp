// SPDX-License-Identifier: GPL-3.0-or-later
// The Veltrin parameter dialog on parameters that differ from the defaults.
#include <QSlider>

#include "settings_ui/veltrinsettingsform.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("veltrinsettings", [] {
    auto* dialog = new TVeltrinSettingsForm(nullptr);
    auto* form = dialog->form();
    form->SensitivityTBar->setValue(65);
    form->OvertoneFilteringTBar->setValue(40);
    form->VibratoSuppressionTBar->setValue(75);
    dialog->show();
    return dialog;
});
