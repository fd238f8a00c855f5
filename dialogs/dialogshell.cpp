// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialogshell.h"

namespace dlgshell {

// Each hook stays empty until the shell assigns it at start-up; calling an empty std::function
// throws std::bad_function_call, so a caller must test a hook before invoking it.
std::function<QWidget*()> mainWindow;
std::function<bool(const hfilename&)> showFile;
std::function<QString(QWidget* parent)> chooseAudioFile;
std::function<TMDIChild*()> findAudioWindow;
std::function<bool(TMDIChild*)> transcribe;
std::function<std::shared_ptr<TWavData>(const hfilename&, bool temporary)> makeAudioDocument;
std::function<void(std::shared_ptr<TWavData>)> showDocument;
std::function<void()> runRealTime;
std::function<void()> showQuickStart;
// The batch driver takes the recognition parameters by non-const reference, so the callee may
// change the caller's halgdat.
std::function<TBatchOutcome(const std::vector<hfilename>& files, const hfilename& outputFolder, bool saveMIDI,
                            bool saveEditorFiles, halgdat& parameters)>
    batchProcess;

}  // namespace dlgshell
