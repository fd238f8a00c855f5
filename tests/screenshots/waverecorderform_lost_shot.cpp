// SPDX-License-Identifier: GPL-3.0-or-later
// The wave recorder after its disk stalled for longer than its queue holds:
// the take goes on and the window says how much audio was lost.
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
#include "tests/support/stalling_writer.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

// Records synthesised chords from the virtual audio input through a writer that can be made to
// stall. Recording runs for 600 ms, the writer is held stalled for 700 ms, and then it runs freely
// for 600 ms more. The event loop keeps running through all three stretches, so capture goes on
// while writes are held back.
static shots::Register shot("waverecorder_lost", [] {
    namespace synth = ruvo::test::synth;
    synth::TSignal music(20.0, 44100);
    for (int i = 0; i < 40; ++i)
        music.chord({48.0 + (i % 5) * 2, 55.0 + (i % 3), 64.0 + (i % 4)}, i * 0.5, 0.45, 0.25);
    const std::string input = ruvo::test::scratchDir("shot-recorder-lost") + "music.wav";
    synth::writeWav16(input, music);
    ::setenv("RUVO_VIRTUAL_INPUT", input.c_str(), 1);
    audio::devices::initialize();
    Data::Options.audioInputDevice = "Virtual Input";
    hfile::setTempDir(ruvo::test::scratchDir("shot-recorder-lost-temp"));

    auto* writer = new ruvo::test::StallingWriter;
    auto* form = new TWaveRecForm(nullptr, writer, 0.1);
    WaveRecForm = form;
    WaveRecorderModule.data.sampleRate = 44100;
    auto old = ui::setModalHandler([](QDialog* dialog) {
        dialog->show();
        return int(QDialog::Rejected);
    });
    // Under this handler recordWave only shows the form and returns, so the take can be started
    // afterwards with on_doRecord_triggered.
    WaveRecorderModule.recordWave();
    ui::setModalHandler(std::move(old));
    form->on_doRecord_triggered();
    const auto runFor = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    runFor(600);
    writer->stall(true);
    runFor(700);
    writer->stall(false);
    runFor(600);
    return form;
});
