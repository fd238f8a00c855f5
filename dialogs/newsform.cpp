#include "dialogs/newsform.h"

TNewsForm* NewsForm = nullptr;

TNewsForm::TNewsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TNewsForm");
}

void getAndShowNewsAction()
{
    if (NewsForm)
        NewsForm->show();
}

void getAndShowNewsInBackground() {}
