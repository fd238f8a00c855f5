// SPDX-License-Identifier: GPL-3.0-or-later
// The one entry of offline recognition: picks the recognizer by
// Pitch.Method (3 advanced sensors, 9 drums, any other value the general
// polyphonic recognizer), runs it once and destroys it.
#pragma once

class hwav;
class HSpectralMatrix;
class TNotes;
class halgdat;
class TFeatures;

namespace Recognition {

// Runs on the calling thread (the worker of a long operation); the caller
// leaves wave, notes, features and display alone meanwhile. `display` may be
// null. The general and drum recognizers insert their notes into `notes`;
// the advanced sensors recognizer replaces its contents. Throws
// std::runtime_error("Selected audio is too short") for a selection under
// 11025 samples, before anything is written; cancel_error on cancellation
// (notes inserted so far stay); every other error of a recognizer passes
// through. The last argument is not used.
void processWaveToNotes(hwav& wave, HSpectralMatrix* display, TNotes& notes, const halgdat& parameters,
                        TFeatures& features, bool unused);

}  // namespace Recognition
