#include "dialogs/ruvowizard.h"

int showStartUpWizard()
{
    return 0;
}
