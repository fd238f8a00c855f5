// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition settings dialog on its first page with the shipped
// "Voice" preset loaded (advanced sensors in monophonic mode).
#include <QComboBox>
#include <QTabWidget>

#include "settings_ui/recognitionsettings.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("recognitionsettings", [] {
    auto* dialog = new TRecognitionSettings(nullptr);
    dialog->initctl();
    QComboBox* presets = dialog->form()->PresetsCBox;
    presets->setCurrentIndex(presets->findText("Voice"));
    dialog->show();
    return dialog;
});

static shots::Register midiPage("recognitionsettings_midi", [] {
    auto* dialog = new TRecognitionSettings(nullptr);
    dialog->workingParameters().MIDI_Key = 2;
    dialog->workingParameters().MIDI_Minor = 1;
    dialog->workingParameters().Notes_MusicPatch = 40;
    dialog->initctl();
    dialog->form()->TabSettings->setCurrentIndex(3);
    dialog->show();
    return dialog;
});
