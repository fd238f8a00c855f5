#include "dialogs/midipropertyform.h"

TMidiPropertyForm* MidiPropertyForm = nullptr;

TMidiPropertyForm::TMidiPropertyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TMidiPropertyForm");
}
