// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time window while it runs: a generated piece (a chord, then a
// melody) plays through "Virtual Input" in real time, a take is being
// recorded and the key picture scrolls.
#include <QApplication>
#include <QElapsedTimer>
#include <QTranslator>

#include <cstdlib>

#include "devices/devicecatalogue.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "model/options.h"
#include "realtime/formrealtime.h"
#include "tests/screenshots/shots.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

QWidget* makeRealTimeWindow()
{
    namespace synth = ruvo::test::synth;
    synth::TSignal piece(6.0, 44100);
    piece.chord({60, 64, 67}, 0.1, 1.0, 0.12);
    const double melody[] = {72, 71, 69, 67, 65, 64, 62, 60};
    for (int i = 0; i < 8; ++i)
        piece.note(melody[i], 1.2 + i * 0.3, 0.27, 0.2);
    piece.noise(0.0, 6.0, 0.0005, 7);
    const std::string path = ruvo::test::scratchDir("shot-realtime") + "piece.wav";
    synth::writeWav16(path, piece);
    setenv("RUVO_VIRTUAL_INPUT", path.c_str(), 1);
    setenv("RUVO_VIRTUAL_SPEED", "1", 1);
    audio::devices::initialize();
    Data::Options.audioInputDevice = "Virtual Input";
    Data::Options.midiOutputDevice = "Virtual MIDI Out 1";

    auto* form = new TFormRealTime(nullptr);
    RealTimeModule.startRealtime([](int) {});
    form->BeginRecord(false);
    form->UpdateButtonsState();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return form;
}

shots::Register shot("formrealtime", makeRealTimeWindow);

// The same in German (its gate labels are longer): the language chosen as in
// the languages dialog, then the window made.
shots::Register germanShot("formrealtime_de", [] {
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TSettings().writeString("Language", "German");
    const bool loadedEarly = MainTranslator != nullptr;
    attachTranslatorToApplication();
    if (loadedEarly)
        MainTranslator->load(QStringLiteral("German.qm"),
                             SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString());
    return makeRealTimeWindow();
});

}  // namespace
