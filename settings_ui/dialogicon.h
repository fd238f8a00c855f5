// SPDX-License-Identifier: GPL-3.0-or-later
// The window icon of the recognition settings dialogs (":/iMain/24/7.png").
#pragma once

class QWidget;

namespace settings_ui {

void setSettingsIcon(QWidget* window);

}  // namespace settings_ui
