// SPDX-License-Identifier: GPL-3.0-or-later
// The common base of the offline recognizers: what a recognition works on,
// the minimum-length check and the display spectrogram.
#pragma once

#include "model/algdat.h"

class hwav;
class HSpectralMatrix;
class TNotes;
class TFeatures;

namespace Recognition {

class TGenericRecognizer
{
public:
    // Copies the parameters; the references must outlive the recognizer.
    // `display` may be null (no display spectrogram is made then).
    TGenericRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                       TFeatures& features);
    virtual ~TGenericRecognizer() = default;
    TGenericRecognizer(const TGenericRecognizer&) = delete;
    TGenericRecognizer& operator=(const TGenericRecognizer&) = delete;

    // Runs the whole recognition and puts the notes into the notes document.
    virtual void processWaveToNotes() = 0;

    // Throws std::runtime_error ("Selected audio is too short") unless the
    // selection holds at least 11025 samples (half a second).
    void checkMinAudioLength() const;
    // The display spectrogram of the selection: from MIDI note 23, 85 notes,
    // 2 bins per semitone, frame length in samples. Nothing without a display.
    void makeDefaultVisualization(double frameLength);
    // Cents, positive = sharp: the detected detune when the features hold a
    // detected tuning, else the manual tuning parameter.
    double tuningOffset() const;

protected:
    hwav& mWave;
    HSpectralMatrix* mDisplay;
    TNotes& mNotes;
    halgdat mParameters;
    TFeatures& mFeatures;
    bool mNoDisplay;
};

}  // namespace Recognition
