// SPDX-License-Identifier: GPL-3.0-or-later
// The languages dialog with a few translations in the user's folder.
#include <QDir>
#include <QFile>

#include "dialogs/languagesform.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("languagesform", [] {
    const QString folder = SystemFolders::getSpecificSettingsFolder(cLanguageFilesSection).toQString();
    QDir().mkpath(folder);
    // Writes one-byte files, so the dialog finds three language files in the user's folder; a file
    // that cannot be opened is skipped without notice.
    for (const char* name : {"English.qm", "German.qm", "French.qm"}) {
        QFile f(folder + name);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    // Set before the dialog is built and setControls runs.
    InterfaceLanguage = "German";
    auto* dialog = new TLanguagesForm(nullptr);
    dialog->setControls();
    dialog->show();
    return dialog;
});
