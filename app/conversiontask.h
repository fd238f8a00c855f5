// SPDX-License-Identifier: GPL-3.0-or-later
// Transcription of an audio document's selection into notes: the one
// conversion context shared by the driver, the recognition task on the
// worker thread and the code that turns the result into documents.
//
// Offers TConversionTask (one recognition pass as a long operation) and the
// functions of a2mProcess. One conversion runs at a time; the driver runs on
// the GUI thread and each recognition pass on the long operation's worker,
// while the GUI thread waits in the modal progress dialog, so the context is
// touched by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/hfilename.h"
#include "dialogs/dialogshell.h"
#include "foundation/longoperation.h"
#include "model/tonality.h"

class halgdat;
class hwav;
class HSpectralMatrix;
class TFeatures;
class TNotes;
class TWavData;

// The conversion context. Empty between conversions.
namespace a2mProcess {

struct TConversionContext
{
    std::shared_ptr<hwav> wave;
    std::shared_ptr<HSpectralMatrix> spectrogram;
    std::shared_ptr<TNotes> notes;
    std::shared_ptr<TFeatures> features;
    TTonality tonality;
    halgdat* parameters = nullptr;  // not owned
    TWavData* source = nullptr;     // not owned
    // What the progress dialogs say they work on; the source's caption
    // when empty (a batch names the file and how far through it is).
    std::string progressText;
};

extern TConversionContext Context;

}  // namespace a2mProcess

// One recognition pass over the context as a long operation.
class TConversionTask : public TLongTask
{
public:
    explicit TConversionTask(const halgdat* parameters);
    // Worker thread: recognizes the context's wave into its notes.
    void execute() override;
    // GUI thread: empties the context when the pass failed or was cancelled;
    // a cancel the worker did not see makes the run end as cancelled too.
    void finalize() override;
    bool hasProgress() override { return true; }

    const halgdat* parameters;
};

namespace a2mProcess {

// Converts the document's selection, makes the spectrogram and MIDI
// documents and opens the MIDI window; the context is empty afterwards.
// Every failure of the conversion passes to the caller, which then has no
// documents; a failure to open the window is shown under "MIDI Window
// Error" and counts as done.
void processWaveWindow(const std::shared_ptr<TWavData>& audioDocument, halgdat& parameters);

// Makes what is missing of spectrogram, notes and features, then
// recognizes the wave's selection. Runs on the worker thread. A failure
// that is no std::exception becomes "Unknown error processing <file>".
void processWaveToNotes(std::shared_ptr<hwav>& wave, std::shared_ptr<HSpectralMatrix>& spectrogram,
                        std::shared_ptr<TNotes>& notes, const halgdat& parameters,
                        std::shared_ptr<TFeatures>& features);

// How a batch ended (the batch dialog reads it).
using TBatchOutcome = dlgshell::TBatchOutcome;

// The output file names of a batch (::batchOutputNames of the batch dialog).
std::vector<hfilename> batchOutputNames(const std::vector<hfilename>& files);

// Converts each file into `outputFolder` under its batchOutputNames name
// (when `saveMIDI`), quietly and without windows, replacing files of that
// name (the batch dialog has asked before). A file that cannot be opened,
// recognized or written is named with its cause in a question: Yes skips it,
// No stops the batch. The batch runs in one progress window from its first
// file to its end (TProgressSeries), which names the file and "i of N"; a
// Cancel there at any moment, in a file's steps or between them, stops the
// batch (`canceled`; the files before it are written). The outcome names the skipped files with their causes, the
// files without notes and the damaged files with where their audio ends
// (their MIDI files hold the notes before it). `saveEditorFiles` is not used.
TBatchOutcome batchProcess(const std::vector<hfilename>& files, const hfilename& outputFolder, bool saveMIDI,
                           bool saveEditorFiles, halgdat& parameters);

}  // namespace a2mProcess

// The driver: empties the context, then fills it from the document's
// selection: tuning when asked, one or two recognition passes, key
// detection, the composition analysis (never when `quiet`) and the MIDI
// properties. Throws on failure.
void processWaveData(const std::shared_ptr<TWavData>& audioDocument, halgdat& parameters, bool quiet);
// One recognition pass on fresh notes, with the context's parameters.
void rerunConversionTask();
// The parameters' key, tempo and metre, and the copyright text, on the
// context's notes.
void applyMidiProperties();
// Empties the context's wave, spectrogram, notes and features.
void releaseConversionData();
// Builds the recognition engine's shared tables; once, at start-up.
void globalinit();
