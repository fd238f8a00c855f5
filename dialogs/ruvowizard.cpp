#include "dialogs/ruvowizard.h"

QPointer<QWizard> RuvoWizard;

int showStartUpWizard()
{
    return 0;
}
