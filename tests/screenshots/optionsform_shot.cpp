// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the general options dialog: the General tab, the Devices tab
// (the built-in synthesizer among the MIDI outputs) and the Misc tab with the
// note-naming pictures and device latencies. The device lists are
// those of the headless backends.
#include "dialogs/optionsform.h"

#include "model/options.h"
#include "tests/screenshots/shots.h"

namespace {

QWidget* makeOptions(OptionsManager::EPages page)
{
    Data::Options = Data::TOptions();
    Data::Options.waveLatency = 42;
    Data::Options.midiLatency = 18;
    Data::Options.tempFolder = "/home/user/.cache/ruvo/";
    auto* form = new TOptionsForm();
    form->preparePage(page);
    form->show();
    return form;
}

static shots::Register general("options", [] { return makeOptions(OptionsManager::TabGeneral); });
static shots::Register processing("options_processing", [] { return makeOptions(OptionsManager::TabProcessing); });
static shots::Register devices("options_devices", [] { return makeOptions(OptionsManager::TabDevices); });
static shots::Register misc("options_misc", [] { return makeOptions(OptionsManager::TabMisc); });

}  // namespace
