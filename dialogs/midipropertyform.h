// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI file properties dialog: edits the copyright text, the key
// signature with its mode, the metre and the tempo of a notes document, the
// values the MIDI file writer puts into the first track.
//
// One instance, made at start-up with the main window as parent, is kept in
// MidiPropertyForm. GUI thread only; nothing here throws. The dialog never
// touches a document's saved state: the caller marks the document unsaved
// when editMidiProperty reports a change.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

class TNotes;

namespace Ui {
class TMidiPropertyForm;
}

class TMidiPropertyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMidiPropertyForm(QWidget* parent = nullptr);
    ~TMidiPropertyForm() override;

    // Edits the notes in place; true when OK changed a field or a key was
    // accepted through Analyse (even when the dialog was then cancelled).
    // `name` (UTF-8) is the document caption shown in the title.
    bool editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& name);

    // Fills the controls from the notes being edited. A value that lies
    // outside a control's range (a metre or key read from a MIDI file) is
    // shown as the nearest value the control offers.
    void showUserControls();
    // Fills only the key row and the mode buttons.
    void showTonalityControls(const TNotes& notes);

private slots:
    void on_OKBtn_clicked();
    void on_DefaultBtn_clicked();
    void on_DetectBtn_clicked();

private:
    void showKey(int key, bool minor);
    void showMetreExponent(int exponent);

    Ui::TMidiPropertyForm* ui;
    bool mChanged = false;
    int mShownTempo = 0;                 // the tempo the controls were filled with
    bool mTempoShownAsNearest = false;  // the document's lies beyond the control's range
    std::shared_ptr<TNotes> mNotes;  // only while editMidiProperty runs
};

// The one instance; null until the shell makes it.
extern TMidiPropertyForm* MidiPropertyForm;
