// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/recognizer.h"

#include <cstdint>
#include <stdexcept>

#include "foundation/translation.h"
#include "model/features.h"
#include "model/hwav.h"
#include "recognition/spectra.h"

namespace Recognition {

// mNoDisplay is fixed here from the pointer, and makeDefaultVisualization tests this flag rather
// than mDisplay.
TGenericRecognizer::TGenericRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes,
                                       const halgdat& parameters, TFeatures& features)
    : mWave(wave), mDisplay(display), mNotes(notes), mParameters(parameters), mFeatures(features),
      mNoDisplay(display == nullptr)
{
}

void TGenericRecognizer::checkMinAudioLength() const
{
    // The difference is taken in 64 bits so that multiplying by 1000 cannot overflow. length *
    // 1000 > 11024999 holds exactly when length is at least 11025: 11025 passes, while 11024 gives
    // 11024000 and throws.
    const std::int64_t length = static_cast<std::int64_t>(mWave.selectionEnd) - mWave.selectionBegin;
    if (length * 1000 > 11024999) return;
    throw std::runtime_error(LLL("Selected audio is too short", 11154));
}

void TGenericRecognizer::makeDefaultVisualization(double frameLength)
{
    if (mNoDisplay) return;
    createSpectraFromWave(mWave, *mDisplay, frameLength, 23, 85, tuningOffset(), 2);
}

double TGenericRecognizer::tuningOffset() const
{
    // Any state other than TuningDetected falls back to the manual tuning parameter.
    if (mFeatures.tuningState == TFeatures::TuningDetected) return mFeatures.detune;
    return static_cast<double>(mParameters.Tuning_ManualTuning.value);
}

}  // namespace Recognition
