// SPDX-License-Identifier: GPL-3.0-or-later
// The composition analysis of a transcribed piece: a melody in G major
// played 14 cents sharp, synthesised, transcribed and analysed.
#include <QDialog>

#include "dialogs/showfeaturesform.h"
#include "foundation/uiseams.h"
#include "tests/dialogs/analysedpiece.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("showfeaturesform", [] {
    static ruvo::test::TAnalysedPiece piece = ruvo::test::analysePiece(ruvo::test::gMajorMelody(14.0), "shot");
    auto* form = new TShowFeaturesForm;
    // The modal run only shows the dialog, so that it stays up for the picture.
    ui::ModalHandler old = ui::setModalHandler([](QDialog* dialog) {
        dialog->show();
        return int(QDialog::Rejected);
    });
    bool changed = false;
    TFeatures features = piece.features;
    form->ShowFeatures(&features, piece.notes.get(), changed);
    ui::setModalHandler(std::move(old));
    return static_cast<QWidget*>(form);
});
