#include "dialogs/optionsform.h"

#include "foundation/dialoghelpers.h"

TOptionsForm* Options = nullptr;

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TOptionsForm");
}

bool OptionsManager::showModal(EPages)
{
    return Options && gui::dialogs::executeAsModal(Options) == QDialog::Accepted;
}
