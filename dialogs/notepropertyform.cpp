#include "dialogs/notepropertyform.h"

TNotePropertyForm* NotePropertyForm = nullptr;

TNotePropertyForm::TNotePropertyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TNotePropertyForm");
}
