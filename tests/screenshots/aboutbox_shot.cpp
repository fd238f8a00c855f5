// SPDX-License-Identifier: GPL-3.0-or-later
// The about box.
#include "dialogs/aboutbox.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("aboutbox", [] {
    auto* box = new TAboutBox;
    box->show();
    return box;
});
