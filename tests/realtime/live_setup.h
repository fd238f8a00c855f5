// SPDX-License-Identifier: GPL-3.0-or-later
// The live detectors set up as the real-time window sets them up for its
// first two rows (polyphonic sensors, correlators), with the default gates
// and the recognition settings' equalizer: shared by the live recognition
// tests and the live benchmark.
#pragma once

#include "model/algdat.h"
#include "realtime/realtimeruvo.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"

namespace ruvo::test {

inline void configureLiveDetector(TRealTimeRuvo& engine)
{
    int gains[84];
    Data::AlgorithmSettings.readfreqcorr(gains);
    if (engine.algorithm == TRealTimeRuvo::algAdvancedSensors) {
        auto* d = static_cast<TAdvancedSensors*>(engine.noteDetector);
        d->SetOption_Monophonic(false);
        d->SetOption_Equalizer(true);
        d->SetOption_AutoTune(false);
        d->SetSelectivity(0.02f);
        d->SetRelativeGate(0.25f);
        d->SetAbsoluteGate(-40.0f);
        for (int k = 0; k < 84; ++k)
            d->SetEqualizerKoeficient(k, gains[k] * 0.001f);
    } else if (engine.algorithm == TRealTimeRuvo::algCorrelators) {
        auto* d = static_cast<TRealTimeCorr1*>(engine.noteDetector);
        d->Equalizer = true;
        d->SetOption_AutoTune(false);
        d->Retrigger = true;
        d->SetAbsoluteGate(-40.0f);
        for (int k = 0; k < 84; ++k)
            d->SetEqualizerKoeficient(k, gains[k] * 0.001f);
    }
}

}  // namespace ruvo::test
