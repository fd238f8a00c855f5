#include "settings_ui/recognitionsettings.h"

#include "foundation/dialoghelpers.h"

TRecognitionSettings* Settings = nullptr;

TRecognitionSettings::TRecognitionSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName("TRecognitionSettings");
}

int TRecognitionSettings::showModal()
{
    return gui::dialogs::executeAsModal(this);
}
