// SPDX-License-Identifier: GPL-3.0-or-later
// The audio window on a piece of generated stereo music with a selection.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QDir>

#include "app/childw.h"
#include "app/documents.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "model/options.h"
#include "tests/screenshots/shots.h"
#include "tests/support/synth.h"

using namespace ruvo::test;

static shots::Register shot("childw", [] {
    // A long-operation form is made only when none is set yet, so one left by an earlier maker in
    // the same process is kept.
    if (!iLongOperationForm)
        iLongOperationForm = new TLongOperationForm();
    Data::Options.createSlowAudioImmediately = false;
    // Static, so the registry outlives the maker; it is used only when no state object is
    // installed already.
    static TRUVOState registry;
    if (!RUVOState)
        RUVOState = &registry;

    // A little tune: a melody over held chords, the right channel a little
    // softer with the chords louder than the melody.
    const double beat = 0.4;
    synth::TSignal melody(12.0), chords(12.0);
    const double tune[] = {72, 74, 76, 77, 79, 79, 81, 79, 77, 76, 74, 72, 74, 76, 72, 67,
                           69, 71, 72, 74, 76, 74, 72, 71, 72, 72, 79, 77, 76, 74, 72, 72};
    // Note i starts at 0.3 + 0.4·i s; (i / 4) % 2 flips every four notes, so notes 0–3 have level
    // 0.22, notes 4–7 have 0.132, and so on.
    for (int i = 0; i < 28; ++i)
        melody.note(tune[i], 0.3 + i * beat, beat * 0.9, 0.22 * (1.0 - 0.4 * ((i / 4) % 2)));
    const std::vector<double> harmony[] = {{48, 55, 64}, {53, 57, 65}, {55, 59, 62}, {48, 52, 60},
                                           {45, 52, 60}, {53, 57, 65}, {55, 59, 65}};
    // Each chord holds four beats: it starts at 0.3 + 1.6·i s and lasts 1.52 s, so the last one
    // ends at 11.42 s, inside the 12 s signal.
    for (int i = 0; i < 7; ++i)
        chords.chord(harmony[i], 0.3 + i * 4 * beat, 4 * beat * 0.95, 0.12);
    std::vector<std::int16_t> frames;
    const std::vector<double>& m = melody.samples();
    const std::vector<double>& c = chords.samples();
    // Left and right samples are interleaved; clamping to [-1, 1] before scaling keeps loud sums
    // from wrapping around in 16 bits.
    for (std::size_t i = 0; i < m.size(); ++i) {
        frames.push_back(static_cast<std::int16_t>(std::lround(32767 * std::clamp(m[i] + 0.6 * c[i], -1.0, 1.0))));
        frames.push_back(static_cast<std::int16_t>(std::lround(32767 * std::clamp(0.5 * m[i] + c[i], -1.0, 1.0))));
    }
    const std::string path = QDir::tempPath().toStdString() + "/Etude in C.wav";
    synth::writeWav16(path, frames, synth::kRate, 2);

    std::shared_ptr<TWavData> document;
    TWavData::New(path, document, false);
    document->selectionBegin = static_cast<std::int64_t>(2.3 * synth::kRate);
    document->selectionEnd = static_cast<std::int64_t>(5.5 * synth::kRate);
    TChildW* window = TChildW::New(document);
    window->resize(window->width(), 420);
    // A fixed title hides the real temporary path in the picture.
    window->setWindowTitle(QStringLiteral("/home/user/Music/Etude in C.wav"));
    window->show();
    return window;
});
