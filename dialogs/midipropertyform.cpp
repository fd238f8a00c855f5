#include "dialogs/midipropertyform.h"

TMidiPropertyForm* MidiPropertyForm = nullptr;

TMidiPropertyForm::TMidiPropertyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TMidiPropertyForm");
}

bool TMidiPropertyForm::editMidiProperty(const std::shared_ptr<TNotes>&, const std::string&)
{
    return false;
}
