// The wave recorder dialog and its module. Stand-in until the recorder
// dialog lands: an empty dialog and a module with the entry points the
// application shell calls.
#pragma once

#include <QDialog>

#include "foundation/hfilename.h"

class TWaveRecForm : public QDialog
{
    Q_OBJECT
public:
    explicit TWaveRecForm(QWidget* parent = nullptr);
};

class TWaveRecorderModule
{
public:
    // Loads the stored format settings; false when there are none.
    bool init();
    // Writes the format settings into the settings store (at shut-down).
    void store();
    // Runs the recorder dialog; 1 when a recording is available.
    int recordWave();
    // Hands over the recorded file and whether it is a temporary file.
    void getRecordedFile(hfilename& file, bool& temporary);
};

extern TWaveRecForm* WaveRecForm;
extern TWaveRecorderModule WaveRecorderModule;
