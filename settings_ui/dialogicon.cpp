// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/dialogicon.h"

#include <QIcon>
#include <QWidget>

static void loadSettingsIcons()
{
    // The library is static: its resources are registered on first use.
    Q_INIT_RESOURCE(settingsicons);
}

namespace settings_ui {

void setSettingsIcon(QWidget* window)
{
    loadSettingsIcons();
    window->setWindowIcon(QIcon(QStringLiteral(":/iMain/24/7.png")));
}

}  // namespace settings_ui
