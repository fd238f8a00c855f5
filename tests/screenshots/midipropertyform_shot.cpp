// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI file properties of a transcribed piece in 3/8 with a copyright.
#include <QDialog>

#include "dialogs/midipropertyform.h"
#include "foundation/uiseams.h"
#include "tests/dialogs/analysedpiece.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("midipropertyform", [] {
    ruvo::test::TAnalysedPiece piece = ruvo::test::analysePiece(ruvo::test::gMajorMelody(0.0), "props");
    piece.notes->key = 1;
    piece.notes->minor = false;
    piece.notes->bars.metreNumerator = 3;
    piece.notes->bars.metreDenominator = 8;
    piece.notes->bars.tempo = 96.0;
    piece.notes->copyright = "(c) 2026 Anna Example";
    auto* form = new TMidiPropertyForm;
    ui::ModalHandler old = ui::setModalHandler([](QDialog* dialog) {
        dialog->show();
        return int(QDialog::Rejected);
    });
    form->editMidiProperty(piece.notes, "Melody in G.mid");
    ui::setModalHandler(std::move(old));
    return static_cast<QWidget*>(form);
});
