#include "settings_ui/equalizer.h"

#include <algorithm>

#include "foundation/dialoghelpers.h"

TEquaForm* EquaForm = nullptr;
TEqualizerModule EqualizerModule;

TEquaForm::TEquaForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TEquaForm"));
}

void TEquaForm::AddListener(TEqualizerListener* listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void TEquaForm::DelListener(TEqualizerListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void TEqualizerModule::init(QLabel* /*thumbnail*/)
{
    form = EquaForm;
    applyState();
}

void TEqualizerModule::applyState()
{
    if (form)
        form->working = Data::AlgorithmSettings.Equalizer;
}

void TEqualizerModule::updateState()
{
    if (form)
        Data::AlgorithmSettings.Equalizer = form->working;
}

bool TEqualizerModule::show(bool modal)
{
    if (!form)
        return false;
    form->snapshot = form->working;
    form->changed = false;
    if (!modal) {
        form->show();
        return true;
    }
    const int result = gui::dialogs::executeAsModal(form);
    if (result != QDialog::Accepted) {
        form->working = form->snapshot;
        return false;
    }
    return form->changed;
}

void TEqualizerModule::hide()
{
    if (form)
        form->hide();
}

void TEqualizerModule::addListener(TEqualizerListener* listener)
{
    if (form)
        form->AddListener(listener);
}

void TEqualizerModule::delListener(TEqualizerListener* listener)
{
    if (form)
        form->DelListener(listener);
}
