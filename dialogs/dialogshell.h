// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialogs ask of the application shell above them: its main
// window, document windows and conversion driver. The shell sets these at
// start-up; an empty function means the shell is not there (a question gets
// the empty answer, a request does nothing). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "foundation/hfilename.h"

class QWidget;
class TMDIChild;
class TWavData;
class halgdat;

namespace dlgshell {

// The main window (parent and event filter of the start-up wizard); null
// when there is none.
extern std::function<QWidget*()> mainWindow;
// Opens the file in its window, not quietly; true when it is shown.
extern std::function<bool(const hfilename&)> showFile;
// The audio open dialog; the chosen file, empty when cancelled.
extern std::function<QString(QWidget* parent)> chooseAudioFile;
// The open audio window, null when there is none.
extern std::function<TMDIChild*()> findAudioWindow;
// Transcribes the audio window's selection into a MIDI window; failures are
// shown by the callee.
extern std::function<bool(TMDIChild*)> transcribe;
// The audio document of a file; throws on failure.
extern std::function<std::shared_ptr<TWavData>(const hfilename&, bool temporary)> makeAudioDocument;
// Opens the audio document in its window.
extern std::function<void(std::shared_ptr<TWavData>)> showDocument;
// Starts live recognition.
extern std::function<void()> runRealTime;
// The quick-start help topic.
extern std::function<void()> showQuickStart;

// How a batch ended.
struct TBatchOutcome
{
    // Files whose MIDI file was written (those without notes among them).
    int converted = 0;
    // Files that failed and were skipped, each with the cause.
    std::vector<std::pair<hfilename, std::string>> skipped;
    // Files in which no note was found; their MIDI files hold the tempo
    // and the metre only.
    std::vector<hfilename> withoutNotes;
    // Files whose audio could be read only up to a point (they are damaged
    // there), each with that point in samples at 22050 Hz; their MIDI files
    // hold the notes of the audio before it.
    std::vector<std::pair<hfilename, std::int64_t>> damaged;
    // Files parts of which their decoder passed over, each with what was
    // passed over in words (passedOverText); their MIDI files hold the notes
    // of the rest.
    std::vector<std::pair<hfilename, std::string>> passedOver;
    // Files damaged inside, or with more than one of the two above, each
    // with the places in words (TAudioNote::lines); their MIDI files hold
    // the notes of the audio that was read. A file is in one of the three
    // lists at most.
    std::vector<std::pair<hfilename, std::string>> damagedInside;
    // The user stopped the batch at a failing file.
    bool stopped = false;
    // The user cancelled a file's progress dialog: the batch ended there,
    // with the files before it written.
    bool canceled = false;
};

// Converts each file into `outputFolder` (when `saveMIDI`), quietly and
// without windows, replacing files of the same name and asking at each
// failing file; a cancellation ends the batch (`canceled`). What the shell's batch conversion
// does. The folder is checked (and existing outputs confirmed) before.
extern std::function<TBatchOutcome(const std::vector<hfilename>& files, const hfilename& outputFolder, bool saveMIDI,
                                   bool saveEditorFiles, halgdat& parameters)>
    batchProcess;

}  // namespace dlgshell
