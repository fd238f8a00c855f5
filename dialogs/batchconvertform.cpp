#include "dialogs/batchconvertform.h"

#include "foundation/dialoghelpers.h"

TBatchConvertForm* BatchConvertForm = nullptr;

TBatchConvertForm::TBatchConvertForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TBatchConvertForm");
}

void batchConvert()
{
    if (BatchConvertForm)
        gui::dialogs::executeAsModal(BatchConvertForm);
}
