// SPDX-License-Identifier: GPL-3.0-or-later
// The batch conversion dialog with a few audio files listed, one of them
// selected, and an output folder chosen.
#include <QLineEdit>
#include <QListWidget>

#include "dialogs/batchconvertform.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("batchconvert", [] {
    auto* form = new TBatchConvertForm;
    BatchConvertForm = form;
    form->FilesLBox->addItems({"/home/maria/Music/rehearsal/piano-etude.wav",
                               "/home/maria/Music/rehearsal/flute-solo.mp3",
                               "/home/maria/Music/rehearsal/guitar-intro.flac",
                               "/home/maria/Music/recordings/Record1.wav"});
    form->FilesLBox->item(1)->setSelected(true);
    form->OutputDirEdit->setText("/home/maria/Music/transcriptions");
    form->show();
    return form;
});
