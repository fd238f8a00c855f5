// The MIDI properties dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class TNotes;

class TMidiPropertyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMidiPropertyForm(QWidget* parent = nullptr);

    // Edits the notes' properties in place; true when anything changed.
    // Changes nothing yet.
    bool editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& name);
};

// The one instance, made at start-up; null before.
extern TMidiPropertyForm* MidiPropertyForm;
