// SPDX-License-Identifier: GPL-3.0-or-later
// The shell services that show a message box: apart from the rest of
// shellservices.cpp, which the recognition uses, so that a program without a
// screen does not load the widgets.
#include "foundation/shellservices.h"

#include "foundation/uiseams.h"

bool TGenUtil::askDiscardRecording(QWidget* parent, const QString& title, std::uint64_t milliseconds)
{
    return ui::question(parent, title, discardRecordingQuestion(milliseconds), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) == QMessageBox::Yes;
}
