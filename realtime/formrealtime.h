// The live recognition window. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TFormRealTime : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRealTime(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TFormRealTime* FormRealTime;
