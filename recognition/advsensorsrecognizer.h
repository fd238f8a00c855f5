// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced sensors recognizer (Pitch.Method 3): the live resonator note
// detector run offline over the selection; the levels of the notes it holds
// on fill an 84-key spectrogram, which a note map turns into notes. The
// result replaces the contents of the notes document.
#pragma once

#include "model/spectralmatrix.h"
#include "recognition/notedetector.h"
#include "recognition/recognizer.h"

// Clears the held flag of every note the detector switches off, after each
// detector frame.
class TLocalNoteHandler : public INoteHandler
{
public:
    TLocalNoteHandler(const bool* states, bool* held, int count) : mStates(states), mHeld(held), mCount(count) {}
    void Init(INoteDetectorIface*) override {}
    void OnFrameProcessed() override;

private:
    const bool* mStates;
    bool* mHeld;
    int mCount;  // at most 84
};

class TAdvSensRecognizer : public Recognition::TGenericRecognizer
{
public:
    TAdvSensRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                       TFeatures& features);

    void processWaveToNotes() override;
    // Fills `matrix` from the detector: frame h, key i gets trunc(500 ln
    // level) when note i was on at every detector frame that ended inside
    // frame h and at its end; other cells stay empty (-32768).
    void procadvsens();

    // Keys 0..83, frame length Pitch.TimeTick x 22050 / 1000 samples.
    HSpectralMatrix matrix;
};
