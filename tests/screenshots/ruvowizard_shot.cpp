// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up wizard on its first page.
#include "dialogs/ruvowizard.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("ruvowizard", [] {
    auto* wizard = new TRuvoWizard(nullptr);
    wizard->show();
    wizard->restart();
    return wizard;
});
