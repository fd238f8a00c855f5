// The recognition settings dialog on its first page with the shipped
// presets listed and the advanced-sensors method chosen.
#include <QTabWidget>

#include "settings_ui/recognitionsettings.h"
#include "tests/screenshots/shots.h"

static shots::Register shot("recognitionsettings", [] {
    auto* dialog = new TRecognitionSettings(nullptr);
    dialog->workingParameters().Pitch_Method = 3;
    dialog->initctl();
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
