#include "dialogs/waverecorderform.h"

#include "foundation/dialoghelpers.h"

TWaveRecForm* WaveRecForm = nullptr;
TWaveRecorderModule WaveRecorderModule;

TWaveRecForm::TWaveRecForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TWaveRecForm");
}

bool TWaveRecorderModule::init()
{
    return false;
}

void TWaveRecorderModule::store() {}

int TWaveRecorderModule::recordWave()
{
    return WaveRecForm ? gui::dialogs::executeAsModal(WaveRecForm) : 0;
}

void TWaveRecorderModule::getRecordedFile(hfilename& file, bool& temporary)
{
    file = hfilename();
    temporary = false;
}
