// SPDX-License-Identifier: GPL-3.0-or-later
// Batch conversion: the user collects audio files, chooses an output folder
// and what to save, and presses Convert; the files are then turned into MIDI
// files one after the other with the current recognition parameters,
// without opening windows.
//
// TBatchConvertForm is made once at start-up (the global BatchConvertForm,
// parented to the main window) and keeps its list, folder and check boxes
// for the rest of the run. batchConvert() runs it and then the batch.
//
// GUI thread. Failures are shown in error boxes; nothing here throws to its
// caller.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "dialogs/dialogshell.h"
#include "foundation/hfilename.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TFileDialog;

class TBatchConvertForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBatchConvertForm(QWidget* parent = nullptr);
    ~TBatchConvertForm() override;

    // Runs the dialog and, when it is accepted, converts the listed files;
    // reports the outcome in a box.
    void batchConvert();
    // The closing note of a batch of `listed` files into `folder`: how many
    // MIDI files were written and where, which files were skipped and why,
    // which had no notes, which are damaged or had parts passed over (each
    // place with its time). A canceled batch says so first.
    static QString outcomeText(const dlgshell::TBatchOutcome& outcome, int listed, const QString& folder);
    // The output folder as typed, made absolute: a leading "~" is the home
    // folder, a relative path is taken from the current folder.
    static QString absoluteFolder(const QString& typed);

    QLabel* Label1 = nullptr;
    QListWidget* FilesLBox = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* OutputDirEdit = nullptr;
    QToolButton* OutDirSelectBtn = nullptr;
    QCheckBox* SaveMIDICBox = nullptr;
    QCheckBox* SaveRVNECBox = nullptr;
    QFrame* MainPanel = nullptr;
    QFrame* BottomPanel = nullptr;
    QPushButton* ConvertBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void on_AddBtn_clicked();
    void on_RemoveBtn_clicked();
    void on_ClearBtn_clicked();
    void on_OutDirSelectBtn_clicked();
    // Checks the input (files, something to save, a folder, in that order),
    // then the folder itself (a missing one is made when the user agrees;
    // one that cannot take files is named with the system's reason) and
    // asks once before outputs replace files; then accepts the dialog. A
    // failed check or a Cancel leaves the dialog open with nothing done.
    void on_ConvertBtn_clicked();

private:
    void buildForm();
    bool checkOutputFolder();
    bool confirmReplacing();
    std::vector<hfilename> listedFiles() const;
    // Converts the listed files into the chosen folder.
    void runBatch();

    std::unique_ptr<TFileDialog> openDialog;
    std::unique_ptr<TFileDialog> folderDialog;
};

// The one instance, made at start-up; null before.
extern TBatchConvertForm* BatchConvertForm;

// The output file names of a batch, in the order of `files`: each input's
// name with the extension "mid"; a name an earlier input of the batch took
// gets " (2)", " (3)"... before its extension.
std::vector<hfilename> batchOutputNames(const std::vector<hfilename>& files);

// The main window's batch command: BatchConvertForm->batchConvert() once the
// dialog exists.
void batchConvert();
