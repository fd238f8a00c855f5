// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/form.h"
#include "settings_ui/presetframe.h"
