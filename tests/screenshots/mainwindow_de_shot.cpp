// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in German: the language chosen as in the languages dialog,
// then the window made as at the next start.
#include <QCoreApplication>
#include <QTranslator>

#include "app/mainwindow.h"
#include "foundation/appservices.h"
#include "foundation/shellservices.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("mainwindow_de", [] {
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TSettings().writeString("Language", "German");
    {
        TSettings recent("Recent");
        recent.writeString("0", "/home/user/Musik/Etüde in C.mid");
        recent.writeString("1", "/home/user/Musik/Etüde in C.wav");
    }
    // Loaded before this picture (a text looked up early): load German into
    // it, as the next start would.
    const bool loadedEarly = MainTranslator != nullptr;
    attachTranslatorToApplication();
    if (loadedEarly)
        MainTranslator->load(QStringLiteral("German.qm"),
                             SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString());
    auto* window = new TMainWindow(nullptr);
    MainWindow = window;
    Application::setMainWindowServices(window);
    window->resize(720, 220);
    window->show();
    Application::showStatusTip(QCoreApplication::translate("MainWindow", "Open Audio, MIDI or Note Editor file"));
    return window;
});
