// The interface languages dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TLanguagesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLanguagesForm(QWidget* parent = nullptr);
    // Runs the one dialog; its result.
    static int invokeLanguageManager();
};

// The one instance, made at start-up; null before.
extern TLanguagesForm* LanguagesForm;
