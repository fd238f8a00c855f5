// The batch conversion dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TBatchConvertForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBatchConvertForm(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TBatchConvertForm* BatchConvertForm;

// Runs the batch conversion dialog (and, when accepted, the batch).
void batchConvert();
