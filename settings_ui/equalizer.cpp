#include "settings_ui/equalizer.h"

#include "foundation/dialoghelpers.h"

TEquaForm* EquaForm = nullptr;
TEqualizerModule EqualizerModule;

TEquaForm::TEquaForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TEquaForm");
}

void TEqualizerModule::init(QLabel*)
{
    form = EquaForm;
}

bool TEqualizerModule::show(bool modal)
{
    if (!form)
        return false;
    if (!modal) {
        form->show();
        return true;
    }
    return gui::dialogs::executeAsModal(form) == QDialog::Accepted;
}

void TEqualizerModule::hide()
{
    if (form)
        form->hide();
}
