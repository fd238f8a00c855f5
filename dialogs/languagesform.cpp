#include "dialogs/languagesform.h"

#include "foundation/dialoghelpers.h"

TLanguagesForm* LanguagesForm = nullptr;

TLanguagesForm::TLanguagesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TLanguagesForm");
}

int TLanguagesForm::invokeLanguageManager()
{
    return LanguagesForm ? gui::dialogs::executeAsModal(LanguagesForm) : 0;
}
