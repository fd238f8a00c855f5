// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI window holding a real transcription: a generated melody over a
// chord, opened in an audio window and transcribed, the position moved into
// the piece.
#include <QDir>

#include "app/childm.h"
#include "app/childw.h"
#include "app/documents.h"
#include "app/mainwindow.h"
#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/appservices.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/shellservices.h"
#include "tests/screenshots/shots.h"
#include "tests/support/synth.h"

static shots::Register shot("childm", [] {
    // The program's own main window, whose menus the document windows copy
    // (in the language of the picture).
    static TLongOperationForm progress;
    iLongOperationForm = &progress;
    auto* main = new TMainWindow(nullptr);
    MainWindow = main;
    Application::setMainWindowServices(main);
    TMDIManager& manager = TMainWindow::MDI;

    namespace synth = ruvo::test::synth;
    const std::string path = QDir::tempPath().toStdString() + "/Etude in C.wav";
    synth::TSignal signal(6.0);
    const double melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72};
    for (int i = 0; i < 11; ++i)
        signal.note(melody[i], 0.1 + i * 0.5, 0.45, 0.25);
    signal.chord({48, 55, 64}, 0.1, 2.9, 0.12);
    signal.chord({43, 55, 62}, 3.0, 2.9, 0.12);
    synth::writeWav16(path, signal);

    MDIFactory::showWindow(hfilename(path), true);
    auto* audio = qobject_cast<TChildW*>(RUVOState->findWavWindow());
    if (!audio || !TGenUtil::processWaveWindow(audio))
        return static_cast<QWidget*>(nullptr);
    TChildM* midi = nullptr;
    for (TMDIChild* w : manager.getWindows())
        if (auto* m = qobject_cast<TChildM*>(w))
            midi = m;
    if (!midi)
        return static_cast<QWidget*>(nullptr);
    audio->hide();
    midi->SetPosition(2340);
    midi->show();
    return static_cast<QWidget*>(midi);
});
