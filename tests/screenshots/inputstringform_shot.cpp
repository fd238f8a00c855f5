// SPDX-License-Identifier: GPL-3.0-or-later
// The text question as the preset bar asks for a preset name.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/inputstringform.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("inputstring", [] {
    auto* dialog = new TInputStringForm(nullptr);
    auto* form = dialog->form();
    dialog->setWindowTitle("Add Preset");
    form->label->setText("Enter preset name:");
    form->lineEdit->setText("Piano, soft touch");
    form->btnHelp->setVisible(true);
    dialog->show();
    return dialog;
});
