// The about box. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TAboutBox* AboutBox;
