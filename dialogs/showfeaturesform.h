// The composition analysis dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TShowFeaturesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShowFeaturesForm(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TShowFeaturesForm* ShowFeaturesForm;
