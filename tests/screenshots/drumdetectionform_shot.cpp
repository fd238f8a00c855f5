// SPDX-License-Identifier: GPL-3.0-or-later
// The drum detection dialog with its default classes, margins and drums.
#include "settings_ui/drumdetectionform.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("drumdetection", [] {
    auto* dialog = new TDrumDetectionForm(nullptr);
    dialog->setAllControls();  // the defaults, as editParameters shows them
    dialog->show();
    return dialog;
});
