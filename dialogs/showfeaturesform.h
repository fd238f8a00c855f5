// The composition analysis dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TFeatures;
class TNotes;

class TShowFeaturesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShowFeaturesForm(QWidget* parent = nullptr);

    // Shows the analysis of `features` and `notes`; `changed` tells whether
    // the key or the candidates changed. Shows nothing yet.
    void ShowFeatures(TFeatures* features, TNotes* notes, bool& changed);
};

// The one instance, made at start-up; null before.
extern TShowFeaturesForm* ShowFeaturesForm;
