// SPDX-License-Identifier: GPL-3.0-or-later
// The general options dialog: edits a private copy of Data::Options (ask-to
// and auto-save choices, start-up, processing, the temporary folder, the
// audio and MIDI devices, note naming, device latencies) and writes it back
// on OK, after which the running program adopts it through the shell's
// SetOptions.
//
// One dialog, kept in the global `Options`, serves the whole program; other
// code opens it only through OptionsManager::showModal. Main thread only.
//
// The shell connects the dialog to itself through two hooks, set before the
// dialog is first shown:
// - OptionsManager::applyOptions: the main window's SetOptions (adopts
//   Data::Options; false after it has shown its own error);
// - OptionsManager::filesInUse: the paths of the files that open documents
//   still read or hold (the expanded audio an audio window or a result's
//   spectrogram reads, a slowed copy); "Remove All" never deletes them, nor
//   anything outside the program's process folders (hfile::removeUnusedTempFiles).
#pragma once

#include "model/options.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TOptionsForm;
}

namespace OptionsManager {

enum EPages { TabGeneral = 0, TabProcessing = 1, TabDevices = 2, TabMisc = 3 };

// Shows the one options dialog (made on first use when the shell has not
// made it) on `page`; true when it was closed with OK, the options then
// being applied.
bool showModal(EPages page);
// showModal(TabMisc).
bool showLatencyOptions();

// Adopts Data::Options in the running program; false when that failed (the
// hook has reported it). Unset: nothing to adopt, true.
extern std::function<bool()> applyOptions;
// The files open documents use, as paths. Unset: none.
extern std::function<std::vector<std::string>()> filesInUse;

}  // namespace OptionsManager

class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    // Where the device lists come from: each function gives the names in
    // device order. The default reads the device catalogues (audio output
    // player devices, MIDI outputs with the built-in synthesiser first, audio
    // inputs); tests give fixed lists.
    struct TDeviceLists
    {
        std::function<std::vector<std::string>()> audioOutputs;
        std::function<std::vector<std::string>()> midiOutputs;
        std::function<std::vector<std::string>()> audioInputs;
    };

    explicit TOptionsForm(QWidget* parent = nullptr);
    ~TOptionsForm() override;

    // Opens on `page` (0..3; another value keeps the tab that was current)
    // with the device lists refilled and the controls loaded from
    // Data::Options; true when closed with OK.
    bool showPage(OptionsManager::EPages page);
    // showPage's steps before the modal run: the tab, the device lists, the
    // working copy and the controls.
    void preparePage(OptionsManager::EPages page);

    // Replaces the device lists' source (empty functions: the catalogues).
    void setDeviceLists(TDeviceLists lists);

    // Cancel: Data::Options goes back to the record it held when the dialog
    // opened, which the running program then adopts again.
    void reject() override;

private slots:
    void on_OKBtn_clicked();
    void on_DefaultBtn_clicked();
    void on_RemoveTempFilesBtn_clicked();
    void on_CalibrateWaveBtn_clicked();
    void on_CalibrateMIDIBtn_clicked();
    void on_TempDirButton_clicked();
    void on_CBoxBigIcons_toggled(bool checked);

private:
    void fillListBoxes();
    void initctl();
    void get_dt_from_cntrls();

    std::unique_ptr<Ui::TOptionsForm> ui;
    TDeviceLists mDeviceLists;
    // The record being edited.
    Data::TOptions mWorking;
    // Data::Options as it was when the dialog opened; Cancel restores it,
    // while the dialog is open.
    Data::TOptions mOnOpen;
    bool mOpen = false;
};

// The one options dialog; null until the shell (or the first showModal)
// makes it.
extern TOptionsForm* Options;
