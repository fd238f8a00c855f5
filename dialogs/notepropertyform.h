// The note properties dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TNotePropertyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNotePropertyForm(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TNotePropertyForm* NotePropertyForm;
