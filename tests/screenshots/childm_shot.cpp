// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI window holding a real transcription: a generated melody over a
// chord, opened in an audio window and transcribed, the position moved into
// the piece.
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>

#include "app/childm.h"
#include "app/childw.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/shellservices.h"
#include "tests/screenshots/shots.h"
#include "tests/support/synth.h"

namespace {

// The part of the main window the document windows need: menus to copy.
class ShotMainWindow : public QMainWindow, public IMDIMainWindow
{
public:
    ShotMainWindow()
    {
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("Open..."));
        file->addAction(QStringLiteral("Save"));
        menuBar()->addMenu(QStringLiteral("&Settings"));
        windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
        menuBar()->addMenu(QStringLiteral("&Help"));
    }
    void onAddMDIChild(TMDIChild*) override {}
    void onRemoveMDIChild(TMDIChild*) override {}
    void onActivateMDIChild(TMDIChild*) override {}
    void onDeactivateMDIChild(TMDIChild*) override {}
    QMenuBar* appMenu() override { return menuBar(); }
    QMenu* windowListMenu() override { return windowMenu; }
    void onChildWindowListShow(QMenu*) override {}
    void AddToMRUList(const hfilename&) override {}
    QObject* asEventFilter() override { return this; }

    QMenu* windowMenu;
};

}  // namespace

static shots::Register shot("childm", [] {
    static ShotMainWindow main;
    static TRUVOState registry;
    static TMDIManager manager;
    static TLongOperationForm progress;
    RUVOState = &registry;
    manager.init(&main);
    iLongOperationForm = &progress;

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
    auto* audio = qobject_cast<TChildW*>(registry.findWavWindow());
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
