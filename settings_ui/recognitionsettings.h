// The recognition settings dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TRecognitionSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TRecognitionSettings(QWidget* parent = nullptr);
    // Runs the dialog; 1 for OK, 0 otherwise.
    int showModal();
};

// The one instance, made at start-up; null before.
extern TRecognitionSettings* Settings;
