#include "dialogs/form.h"
#include "settings_ui/presetframe.h"
