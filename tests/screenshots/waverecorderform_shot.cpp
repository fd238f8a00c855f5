// SPDX-License-Identifier: GPL-3.0-or-later
// The wave recorder while it records a piece of generated music from the
// Virtual input: meters moving, time and bytes counting.
#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include "devices/devicecatalogue.h"
#include "dialogs/waverecorderform.h"
#include "foundation/hfile.h"
#include "foundation/uiseams.h"
#include "model/options.h"
#include "tests/screenshots/shots.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

static shots::Register shot("waverecorder", [] {
    namespace synth = ruvo::test::synth;
    synth::TSignal music(20.0, 44100);
    for (int i = 0; i < 40; ++i)
        music.chord({48.0 + (i % 5) * 2, 55.0 + (i % 3), 64.0 + (i % 4)}, i * 0.5, 0.45, 0.25);
    const std::string input = ruvo::test::scratchDir("shot-recorder") + "music.wav";
    synth::writeWav16(input, music);
    ::setenv("RUVO_VIRTUAL_INPUT", input.c_str(), 1);
    audio::devices::initialize();
    Data::Options.audioInputDevice = "Virtual Input";
    hfile::setTempDir(ruvo::test::scratchDir("shot-recorder-temp"));

    auto* form = new TWaveRecForm;
    WaveRecForm = form;
    WaveRecorderModule.data.sampleRate = 44100;
    // Opened without waiting for it to close, then recording for a while.
    auto old = ui::setModalHandler([](QDialog* dialog) {
        dialog->show();
        return int(QDialog::Rejected);
    });
    WaveRecorderModule.recordWave();
    ui::setModalHandler(std::move(old));
    form->on_doRecord_triggered();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1600)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return form;
});
