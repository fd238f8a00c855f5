// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/recognition.h"

#include "model/algdat.h"
#include "recognition/advsensorsrecognizer.h"
#include "recognition/drumrecognizer.h"
#include "recognition/generalrecognizer.h"

namespace Recognition {

void processWaveToNotes(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                        TFeatures& features, bool)
{
    // The method is converted to int before the switch, so every value except 3 and 9 falls to the
    // general recognizer, including the 10 that the tuning detection sets.
    switch (int(parameters.Pitch_Method)) {
    // Each case has its own braces, so its recognizer is destroyed at the end of the branch, also
    // when processWaveToNotes throws.
    case 3: {
        TAdvSensRecognizer recognizer(wave, display, notes, parameters, features);
        recognizer.processWaveToNotes();
        break;
    }
    case 9: {
        TDrumRecognizer recognizer(wave, display, notes, parameters, features);
        recognizer.processWaveToNotes();
        break;
    }
    default: {
        TVeltrinRecognizer recognizer(wave, display, notes, parameters, features);
        recognizer.processWaveToNotes();
        break;
    }
    }
}

}  // namespace Recognition
