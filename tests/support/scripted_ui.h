// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the program's questions without a person: installs handlers for
// message boxes, file questions and modal dialog runs (foundation/uiseams.h)
// for the life of the object, records every message box asked, and answers
// from queues the test fills. GUI thread.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <memory>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/filedialog.h"
#include "foundation/uiseams.h"

namespace ruvo::test {

// Waits until the shown `window` is the active window with the keys in one
// of its widgets, as a person finds a dialog that has opened. The headless
// platform keeps a window hidden just before as its focus window, and
// activating it again tells the widgets nothing: they are told.
inline bool waitUntilActive(QWidget* window)
{
    return QTest::qWaitFor([window] {
        if (QApplication::activeWindow() != window && QGuiApplication::focusWindow() == window->windowHandle())
            QApplication::setActiveWindow(window);
        else if (QApplication::activeWindow() != window)
            window->activateWindow();
        return QApplication::activeWindow() == window && QApplication::focusWidget()
               && window->isAncestorOf(QApplication::focusWidget());
    });
}

class ScriptedUi
{
public:
    ScriptedUi()
    {
        mOldMessage = ui::setMessageHandler([this](const ui::MessageRequest& request) {
            messages.push_back(request);
            if (!messageAnswers.empty()) {
                const int answer = messageAnswers.front();
                messageAnswers.pop_front();
                return answer;
            }
            return defaultMessageAnswer(request);
        });
        mOldFile = ui::setFileDialogHandler([this](TFileDialog& dialog) {
            fileQuestions.push_back(dialog.mCaption);
            if (!realDialogScripts.empty()) {
                auto script = std::move(realDialogScripts.front());
                realDialogScripts.pop_front();
                return runRealDialog(dialog, script);
            }
            if (!typedFileNames.empty()) {
                TypedName typed = typedFileNames.front();
                typedFileNames.pop_front();
                return answerRealDialog(dialog, typed);
            }
            if (fileAnswers.empty())
                return false;
            QStringList answer = fileAnswers.front();
            fileAnswers.pop_front();
            dialog.mSelectedFiles = answer;
            dialog.mSelectedFile = answer.isEmpty() ? QString() : answer.first();
            return !dialog.mSelectedFile.isEmpty();
        });
        mOldModal = ui::setModalHandler([this](QDialog* dialog) {
            modalRuns.push_back(dialog->objectName());
            if (!modalScripts.empty()) {
                auto script = std::move(modalScripts.front());
                modalScripts.pop_front();
                return script(dialog);
            }
            return int(QDialog::Rejected);
        });
    }
    ~ScriptedUi()
    {
        ui::setMessageHandler(std::move(mOldMessage));
        ui::setFileDialogHandler(std::move(mOldFile));
        ui::setModalHandler(std::move(mOldModal));
    }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Without a queued answer a box is closed with its default button, or
    // with Ok, Cancel or No when offered, in that order.
    static int defaultMessageAnswer(const ui::MessageRequest& request)
    {
        if (request.defaultButton != QMessageBox::NoButton)
            return request.defaultButton;
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No})
            if (request.buttons & b)
                return b;
        return QMessageBox::NoButton;
    }

    // Every message box asked, in order.
    std::vector<ui::MessageRequest> messages;
    // Captions of the file questions asked.
    QStringList fileQuestions;
    // Object names of the dialogs run modally.
    QStringList modalRuns;

    // Answers, taken from the front.
    std::deque<int> messageAnswers;
    // A file question's answer: the chosen files (empty: Cancel).
    std::deque<QStringList> fileAnswers;
    // Modal runs: the script gets the dialog (not shown; a script may show
    // it, drive its widgets and accept or reject it) and returns its result.
    // Without a script the run is rejected.
    std::deque<std::function<int(QDialog*)>> modalScripts;

    // A file question answered in the toolkit's real dialog, as a person
    // does: `filterSteps` presses of the down key in the file type list,
    // then `name` typed into the name field and Enter. Each reopening of the
    // dialog (after No to its overwrite question) takes the next entry.
    // With `cancel` the dialog is cancelled instead, once it is up.
    struct TypedName
    {
        QString name;
        int filterSteps = 0;
        bool cancel = false;
    };
    std::deque<TypedName> typedFileNames;
    // A file question answered in the toolkit's real dialog by a script,
    // taken before any typed name: it gets the dialog once that is the
    // modal window, and accepts or rejects it (left open, it is cancelled).
    std::deque<std::function<void(QFileDialog*)>> realDialogScripts;
    // Start path and filter of each question the real dialog answered.
    QStringList realDialogStarts;
    // The folder each real dialog showed when it came up (each reopening
    // too).
    QStringList realDialogFolders;

    // Queues a modal script that shows the dialog, lets `body` drive its
    // widgets, and cancels the dialog if `body` left it open.
    void onShown(std::function<void(QDialog*)> body)
    {
        modalScripts.push_back([body = std::move(body)](QDialog* dialog) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            body(dialog);
            if (dialog->isVisible())
                dialog->reject();
            return dialog->result();
        });
    }

private:
    // Runs the real dialog; a timer waits in its event loop until the file
    // dialog is the modal window, then types. Later reopenings are typed
    // from the queue the same way.
    bool answerRealDialog(TFileDialog& dialog, const TypedName& first)
    {
        realDialogStarts.push_back(dialog.mStartPath);
        auto pending = std::make_shared<std::deque<TypedName>>();
        pending->push_back(first);
        QTimer typist;
        typist.setInterval(0);
        QObject::connect(&typist, &QTimer::timeout, [this, pending] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            auto* nameEdit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nameEdit || box->property("ruvoTyped").toBool())
                return;
            if (!pending->empty() && pending->front().cancel) {
                pending->pop_front();
                box->setProperty("ruvoTyped", true);
                realDialogFolders.push_back(box->directory().absolutePath());
                box->reject();
                return;
            }
            // A person types into the focused name field of the active
            // dialog (the dialog drops its list selection only then).
            if (!nameEdit->hasFocus()) {
                QApplication::setActiveWindow(box);
                nameEdit->setFocus(Qt::OtherFocusReason);
                if (!nameEdit->hasFocus())
                    return;
            }
            if (pending->empty()) {
                if (typedFileNames.empty()) {
                    box->reject();
                    return;
                }
                pending->push_back(typedFileNames.front());
                typedFileNames.pop_front();
            }
            const TypedName typed = pending->front();
            pending->pop_front();
            box->setProperty("ruvoTyped", true);
            realDialogFolders.push_back(box->directory().absolutePath());
            if (auto* types = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < typed.filterSteps; ++i)
                    QTest::keyClick(types, Qt::Key_Down);
            nameEdit->selectAll();
            QTest::keyClicks(nameEdit, typed.name);
            // A completion list opened by the typing would take the Enter.
            if (QCompleter* completer = nameEdit->completer())
                if (completer->popup())
                    completer->popup()->hide();
            QTest::keyClick(nameEdit, Qt::Key_Return);
        });
        typist.start();
        const bool chosen = ui::askFileForReal(dialog);
        typist.stop();
        return chosen;
    }

    // Runs the real dialog; a timer waits in its event loop until the file
    // dialog is the modal window, then hands it to the script. A reopening
    // (a refused name) is cancelled.
    static bool runRealDialog(TFileDialog& dialog, const std::function<void(QFileDialog*)>& script)
    {
        QTimer waiter;
        waiter.setInterval(0);
        bool ran = false;
        QObject::connect(&waiter, &QTimer::timeout, [&waiter, &ran, &script] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!ran) {
                ran = true;
                waiter.stop();
                script(box);
                waiter.start();
            }
            if (box->isVisible())
                box->reject();
        });
        waiter.start();
        return ui::askFileForReal(dialog);
    }

    ui::MessageHandler mOldMessage;
    ui::FileDialogHandler mOldFile;
    ui::ModalHandler mOldModal;
};

}  // namespace ruvo::test
