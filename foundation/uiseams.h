// SPDX-License-Identifier: GPL-3.0-or-later
// The three places where the program waits for the person at the screen:
// message boxes (errors, questions, notices), file and folder questions, and
// modal runs of the program's own dialogs. Every window and dialog asks
// through these functions, never through QMessageBox, QFileDialog or
// QDialog::exec directly, so that each has one replaceable point: tests
// install a handler that answers without a person (offscreen Qt).
//
// GUI thread only. Nothing here throws; a handler that throws lets its
// exception through to the caller.
#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;
class TFileDialog;

namespace ui {

// One message box as the program asks it.
struct MessageRequest
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The box is about its parent's window itself (set by messageOver): it
    // opens over that window whichever window is active or was in use
    // last, or none of the program's.
    bool overParent = false;
};

// Answers a message box: the standard button that closed it
// (QMessageBox::StandardButton as int).
using MessageHandler = std::function<int(const MessageRequest&)>;
// Answers a file question: sets the dialog's mSelectedFile (and
// mSelectedFiles for multiple selection; native separators) and returns
// true when something was chosen, false for Cancel. TFileDialog::exec does
// its own bookkeeping (remembered folders) around the answer.
using FileDialogHandler = std::function<bool(TFileDialog&)>;
// Runs a dialog modally and returns its result code (QDialog::Accepted 1,
// Rejected 0, or what done() was given). The default runs QDialog::exec().
using ModalHandler = std::function<int(QDialog*)>;

// Installing an empty handler restores the real one; each returns the
// handler that was installed before.
MessageHandler setMessageHandler(MessageHandler handler);
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
ModalHandler setModalHandler(ModalHandler handler);

// Shows the box through the installed handler.
int message(const MessageRequest& request);
// The usual kinds. `question` offers `buttons` with `defaultButton`.
int critical(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
int warning(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
int information(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
int question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A box about `window` itself, as a drop's question and messages are about
// the window dropped on: it opens over that window, kept above it, also
// while another window of the program or another program is the one in use.
int messageOver(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Asks the file question through the installed handler (TFileDialog::exec
// calls this; other callers use TFileDialog::exec).
bool askFile(TFileDialog& dialog);
// The real file question, without any installed handler.
bool askFileForReal(TFileDialog& dialog);

// Runs the dialog modally through the installed handler.
int runModal(QDialog* dialog);

// Nobody is there to answer: the program is ending where it may not ask (a
// log-out that allows no interaction, a termination signal). While set, no
// box, file question or modal dialog is shown, nor handed to a handler: a
// box gets the answer that does least (Cancel, No, Ignore, Close or Ok,
// the first offered; else its default), a file question is cancelled, a
// modal run is rejected. A box that was showing when it was set returns
// that answer too.
void setUnattended(bool on);
bool unattended();
// The answer a box gets while unattended.
int unattendedAnswer(const MessageRequest& request);

}  // namespace ui
