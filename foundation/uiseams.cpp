// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/uiseams.h"

#include <utility>

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include "foundation/dialoghelpers.h"
#include "foundation/filedialog.h"
#include "foundation/version.h"

namespace ui {
namespace {

// The installed handlers; empty means the real one. GUI thread only.
MessageHandler& messageHandler()
{
    static MessageHandler handler;
    return handler;
}

FileDialogHandler& fileDialogHandler()
{
    static FileDialogHandler handler;
    return handler;
}

ModalHandler& modalHandler()
{
    static ModalHandler handler;
    return handler;
}

bool gUnattended = false;

// The width a title bar needs to show `title` whole: its text in the
// window manager's (bold) title font, and room for the window's icon and
// its buttons.
int titleBarWidth(const QString& title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 6 * metrics.height();
}

int showForReal(const MessageRequest& request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (request.overParent)
        gui::dialogs::openOverParent(&box);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // At least as wide as its title: a window manager shortens a title wider
    // than the window ("Error o…ing file"). (The box sizes itself by its
    // text alone and ignores a minimum width; a row of that width is added.)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(request.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int answer = box.exec();
    // The event loops ended under the box: nobody answered it.
    return gUnattended ? unattendedAnswer(request) : answer;
}

int ask(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, bool overParent = false)
{
    MessageRequest request;
    request.icon = icon;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.overParent = overParent;
    return message(request);
}

}  // namespace

MessageHandler setMessageHandler(MessageHandler handler)
{
    return std::exchange(messageHandler(), std::move(handler));
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(fileDialogHandler(), std::move(handler));
}

ModalHandler setModalHandler(ModalHandler handler)
{
    return std::exchange(modalHandler(), std::move(handler));
}

int message(const MessageRequest& asked)
{
    // A box without a title of its own is titled with the program's name
    // (the window system would show the settings store's name otherwise).
    MessageRequest request = asked;
    if (request.title.isEmpty())
        request.title = QString::fromUtf8(Version::ProgramName);
    if (gUnattended)
        return unattendedAnswer(request);
    if (messageHandler())
        return messageHandler()(request);
    return showForReal(request);
}

int critical(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton)
{
    return ask(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

int warning(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton)
{
    return ask(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

int information(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton)
{
    return ask(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

int question(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton)
{
    return ask(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

int messageOver(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask(icon, window, title, text, buttons, defaultButton, true);
}

bool askFile(TFileDialog& dialog)
{
    if (gUnattended)
        return false;
    if (fileDialogHandler())
        return fileDialogHandler()(dialog);
    return askFileForReal(dialog);
}

int runModal(QDialog* dialog)
{
    if (gUnattended)
        return QDialog::Rejected;
    if (modalHandler())
        return modalHandler()(dialog);
    return dialog->exec();
}

void setUnattended(bool on)
{
    gUnattended = on;
}

bool unattended()
{
    return gUnattended;
}

int unattendedAnswer(const MessageRequest& request)
{
    for (QMessageBox::StandardButton b :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ignore, QMessageBox::Close, QMessageBox::Ok})
        if (request.buttons & b)
            return b;
    return request.defaultButton;
}

}  // namespace ui
