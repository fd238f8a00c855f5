// SPDX-License-Identifier: GPL-3.0-or-later
// The closing note of a batch: four files, one skipped with its cause, one
// without notes.
#include <QMessageBox>

#include "dialogs/batchconvertform.h"
#include "foundation/translation.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("batchconvert-done", [] {
    dlgshell::TBatchOutcome outcome;
    outcome.converted = 3;
    outcome.skipped.emplace_back(hfilename("/home/maria/Music/rehearsal/flute-solo.mp3"),
                                 LLL("Error opening audio file", 10250));
    outcome.withoutNotes.push_back(hfilename("/home/maria/Music/recordings/Record1.wav"));
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(LLL("Batch Conversion", 31)),
                                TBatchConvertForm::outcomeText(outcome, 4, "/home/maria/Music/transcriptions"),
                                QMessageBox::Ok);
    box->show();
    return box;
});
