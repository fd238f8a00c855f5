#include "settings_ui/veltrinsettingsform.h"

TVeltrinSettingsForm* VeltrinSettingsForm = nullptr;

TVeltrinSettingsForm::TVeltrinSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TVeltrinSettingsForm");
}
