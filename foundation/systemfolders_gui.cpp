// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard and the program's own fonts: the parts of the system
// services that need the GUI library, kept apart so that a program without
// a screen (the transcription benchmark) does not load it.
#include "foundation/systemfolders.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>

namespace SystemFolders {

std::string GetDataFromPasteboard(QClipboard::Mode pasteboard)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::string();
    const QString text = QGuiApplication::clipboard()->text(pasteboard);
    std::string result;
    // At most 127 UTF-16 units, as the classic clipboard reader took them.
    for (int i = 0; i < text.size() && i < 127; ++i) {
        const ushort unit = text.at(i).unicode();
        if (unit > 127)
            break;
        result.push_back(char(unit));
    }
    return result;
}

std::string getClipboardText()
{
    return GetDataFromPasteboard(QClipboard::Clipboard);
}

std::string getClipboardTextLine()
{
    const std::string text = getClipboardText();
    return text.substr(0, text.find('\r'));
}

}  // namespace SystemFolders

namespace Fonts {

int installFont(const hfilename& name)
{
    const hfilename file = hfilename::fromDirAndName(SystemFolders::getProgramResourceFolder(), name);
    return QFontDatabase::addApplicationFont(file.toQString());
}

bool removeFont(int id)
{
    if (id == -1)
        return false;
    return QFontDatabase::removeApplicationFont(id);
}

bool removeAllFonts()
{
    return QFontDatabase::removeAllApplicationFonts();
}

}  // namespace Fonts
