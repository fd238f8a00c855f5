#include "dialogs/showfeaturesform.h"

TShowFeaturesForm* ShowFeaturesForm = nullptr;

TShowFeaturesForm::TShowFeaturesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TShowFeaturesForm");
}
