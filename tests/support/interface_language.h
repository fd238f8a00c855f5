// SPDX-License-Identifier: GPL-3.0-or-later
// Windows in another interface language, as after choosing it in the
// languages dialog and starting again: called before any window is made, in
// a process of its own (static tables keep the texts they were made with).
#pragma once

#include <string>

#include "foundation/settings.h"
#include "foundation/translation.h"
#include "foundation/version.h"

namespace ruvo::test {

// Stores the choice and loads its translation into the program's
// translator, also when a text looked up before (a static table) has
// loaded that translator already. False when the language has no file.
inline bool chooseInterfaceLanguage(const std::string& language)
{
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TSettings().writeString("Language", language);
    InterfaceLanguage = language;
    const bool loadedEarly = MainTranslator != nullptr;
    attachTranslatorToApplication();
    return !loadedEarly || loadLanguageFile(*MainTranslator, language);
}

}  // namespace ruvo::test
