// SPDX-License-Identifier: GPL-3.0-or-later
// The note properties dialog: asks for one value that a command then applies
// to notes: a General MIDI instrument, a transposition in semitones or a
// relative change of velocity. One page per question; only the page of the
// question asked is shown, and the dialog's title and help topic follow it.
//
// One instance, made at start-up with the main window as parent, is kept in
// NotePropertyForm; the free functions below open it. GUI thread only;
// nothing here throws.
#pragma once

#include <QDialog>

namespace Ui {
class TNotePropertyForm;
}

class TNotePropertyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNotePropertyForm(QWidget* parent = nullptr);
    ~TNotePropertyForm() override;

    // Shows `panel` (one of the dialog's pages); the title becomes the
    // page's what's-this text and the dialog's "HelpContext" the page's.
    void setActivePanel(QWidget* panel);
    QWidget* activePanel() const { return mActivePanel; }

    Ui::TNotePropertyForm* form() const { return ui; }

private:
    Ui::TNotePropertyForm* ui;
    QWidget* mActivePanel = nullptr;
};

// The one instance; null until the shell makes it. Without it the functions
// below return false.
extern TNotePropertyForm* NotePropertyForm;

// Asks for a transposition of -36..36 semitones (the spin box starts at 0).
// Accepted: semitones := the value, true. Otherwise false, semitones as it
// was. Where char is unsigned a negative value arrives modulo 256, which is
// how transposition adds it to a key.
bool NotePropertyTranspose(char& semitones);
// Asks for a General MIDI program: 0..127, or 128 for not determined, which
// adds "<Undefined>" as a 129th entry (a value above 128 is taken as 128).
// Accepted: program := the chosen entry's index, true. Otherwise false,
// program as it was.
bool NotePropertyInstrument(unsigned char& program);
// Asks for a velocity change of -127..127 (the spin box starts at 0).
bool NotePropertyRelativeVelocity(long& change);
