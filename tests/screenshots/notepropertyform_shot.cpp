// SPDX-License-Identifier: GPL-3.0-or-later
// The note properties dialog on its instrument page, as Set Instrument shows
// it after the violin was chosen for a document.
#include <QDialog>

#include "dialogs/notepropertyform.h"
#include "foundation/uiseams.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("notepropertyform", [] {
    unsigned char program = 40;
    auto* form = new TNotePropertyForm;
    NotePropertyForm = form;
    ui::ModalHandler old = ui::setModalHandler([](QDialog* dialog) {
        dialog->show();
        return int(QDialog::Rejected);
    });
    NotePropertyInstrument(program);
    ui::setModalHandler(std::move(old));
    NotePropertyForm = nullptr;
    return static_cast<QWidget*>(form);
});
