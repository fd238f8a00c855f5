/*
 * Defines the global input-string dialog pointer and names the dialog.
 */
#include "dialogs/inputstringform.h"

TInputStringForm* InputStringForm = nullptr;

TInputStringForm::TInputStringForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TInputStringForm");
}
