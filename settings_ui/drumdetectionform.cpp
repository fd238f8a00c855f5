#include "settings_ui/drumdetectionform.h"

TDrumDetectionForm* DrumDetectionForm = nullptr;

TDrumDetectionForm::TDrumDetectionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TDrumDetectionForm");
}
