// SPDX-License-Identifier: GPL-3.0-or-later
// The empty notes document that a transcription fills.
#include <memory>

#include "foundation/version.h"
#include "model/algdat.h"
#include "model/midiwriter.h"
#include "model/notes.h"

void Notes::createNewNotes(const halgdat& settings, std::shared_ptr<TNotes>& result)
{
    auto notes = std::make_shared<TNotes>();
    notes->copyright = Version::transcribedWith();
    notes->bars.tempo = double(int(settings.MIDI_Tempo));
    notes->bars.metreNumerator = unsigned(int(settings.MIDI_MetreUp));
    // The parameter is the exponent (0..4 for 1..16).
    notes->bars.metreDenominator = 1u << int(settings.MIDI_MetreDown);
    notes->key = static_cast<signed char>(int(settings.MIDI_Key));
    notes->minor = int(settings.MIDI_Minor) != 0;
    result = notes;
}
