// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/advsensorsrecognizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/progress.h"
#include "foundation/translation.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/notemap.h"

// Runs after every detector frame and clears the held flag of each note that is off at that
// moment. A note that goes off and comes back on inside one matrix frame therefore stays unheld
// until procadvsens resets its flag.
void TLocalNoteHandler::OnFrameProcessed()
{
    for (int i = 0; i < mCount; ++i)
        if (!mStates[i]) mHeld[i] = false;
}

TAdvSensRecognizer::TAdvSensRecognizer(hwav& wave, HSpectralMatrix* display, TNotes& notes,
                                       const halgdat& parameters, TFeatures& features)
    : TGenericRecognizer(wave, display, notes, parameters, features)
{
}

void TAdvSensRecognizer::processWaveToNotes()
{
    checkMinAudioLength();
    // The product in integers, the division in double: 220.5 for 10 ms.
    const double frameLength = (int(mParameters.Pitch_TimeTick) * 22050) / 1000.0;
    // The selection length in frames is rounded to the nearest whole frame, so a selection of
    // 22050 samples at 220.5 samples per frame gives 100 frames.
    const int frames =
        static_cast<int>((static_cast<double>(mWave.selectionEnd) - mWave.selectionBegin) / frameLength + 0.5);
    matrix.reInit(0, 84, frameLength, frames, 1);

    const std::string name = LLL("Advanced Sensors", 401);
    sendinfo((std::string(LLL("Calculating Spectra", 11488)) + " - " + name + "...").c_str());
    ProgressMeter::setLocalBoundaries(0, 0.4);
    makeDefaultVisualization(220.5);
    ProgressMeter::setNextMilestone(0.9);
    procadvsens();

    sendinfo((std::string(LLL("Getting Notes", 11489)) + " - " + name + "...").c_str());
    eHfnmap map;
    map.clearbuff();
    // The note map reads the filled matrix and exports notes under the parameters; those notes
    // then replace the document's notes.
    map.copyhfguess(matrix);
    map.exportmid(mParameters);
    mNotes.CopyFrom(*map.notes);
}

void TAdvSensRecognizer::procadvsens()
{
    // The detector runs at 22050 Hz with A4 at note 45 and 84 notes; 84 is above the constructor's
    // floor of 49, so it is kept.
    TAdvancedSensors detector(22050, 45, 84);
    // The offset is divided by 100, so an offset of 50 gives a deviation of 0.5.
    detector.SetFrequencyDeviation(static_cast<float>(tuningOffset()) / 100);

    detector.SetOption_Equalizer(false);
    detector.SetOption_Retrigger(true);
    const bool autoTune = int(mParameters.Pitch_AdvSensors_AutoTune) != 0;
    const bool monophonic = int(mParameters.Pitch_AdvSensors_Monophonic) != 0;
    detector.SetOption_AutoTune(autoTune);
    detector.SetOption_Monophonic(monophonic);
    // Monophonic mode forces the harmonic filter off and uses a higher relative gate and a coarser
    // selectivity. Polyphonic mode keeps the user's harmonic filter setting.
    if (monophonic) {
        detector.SetOption_HarmFilter(false);
        detector.SetRelativeGate(0.3f);
        detector.SetSelectivity(0.06f);
    } else {
        detector.SetOption_HarmFilter(int(mParameters.Pitch_AdvSensors_HarmFilter) != 0);
        detector.SetRelativeGate(0.1f);
        detector.SetSelectivity(0.02f);
    }

    const double frameLength = matrix.frameLength;
    const int frames = matrix.frameCount;
    const int begin = mWave.selectionBegin;
    std::vector<int> block;
    // Feeds the samples of matrix frame h (the same blocks in both passes).
    int previous = begin;
    // The end of each block is computed from begin and truncated, and count is taken from the
    // previous end, so no rounding error builds up. With begin 0 the blocks are 220, 221, 220, …
    // samples long.
    auto feed = [&](int h) {
        const int end = static_cast<int>(begin + (h + 1) * frameLength);
        const int count = end - previous;
        if (count > 0) {
            mWave.makeBlock(block, previous, count);
            detector.ProcessSamples(block.data(), count);
        }
        previous = end;
    };

    if (autoTune) {
        // A tuning pass: the tuning found stays for the pass that measures.
        const bool harm = detector.GetOption_HarmFilter();
        const bool eq = detector.GetOption_Equalizer();
        const bool mono = detector.GetOption_Monophonic();
        // With these three options off, the first pass only lets the auto-tune follow the input.
        detector.SetOption_HarmFilter(false);
        detector.SetOption_Equalizer(false);
        detector.SetOption_Monophonic(false);
        for (int h = 0; h < frames; ++h) feed(h);
        detector.ResetResonators();
        detector.SetOption_HarmFilter(harm);
        detector.SetOption_Equalizer(eq);
        detector.SetOption_Monophonic(mono);
    }

    // The count is capped at 84 because held and each matrix bar have 84 entries.
    const int count = std::min(detector.GetNoteCount(), 84);
    bool held[84];
    std::fill(std::begin(held), std::end(held), true);
    TLocalNoteHandler handler(detector.GetNoteStates(), held, count);
    handler.Init(&detector);
    // The handler is attached only now, so the tuning pass never touches held.
    detector.SetNoteHandler(&handler);
    const bool* states = detector.GetNoteStates();
    const float* levels = detector.GetNoteLevels();

    // Rewinding previous makes this pass feed exactly the blocks of the tuning pass.
    previous = begin;
    for (int h = 0; h < frames; ++h) {
        feed(h);
        HSpectralBar& bar = matrix.frames[static_cast<size_t>(h)];
        for (int i = 0; i < count; ++i) {
            // A level above 1e-10 keeps the logarithm finite. A level of 0.5 gives -346.6, stored
            // as -346 after truncation.
            if (states[i] && held[i] && levels[i] > 1e-10f) {
                const float v = 500.0f * std::log(levels[i]);
                bar[static_cast<size_t>(i)] = static_cast<short>(std::min(std::max(v, -32767.0f), 32767.0f));
            } else {
                // Resetting the flag lets the note be written in the next frame if it stays on
                // throughout that frame.
                held[i] = true;
            }
        }
        ProgressMeter::setLocalProgressAndCheckCancel(static_cast<float>(h) / static_cast<float>(frames));
    }
    // The handler is detached before the handler and held go out of scope.
    detector.SetNoteHandler(nullptr);
}
