// SPDX-License-Identifier: GPL-3.0-or-later
// Product data: the program's names, the maker's name and domain, the
// version text. Process-wide constants.
#pragma once

namespace Version {

extern const char* const ProgramName;       // full name, the main window's title
extern const char* const ShortProgramName;  // names the settings store and the settings folder
extern const char* const Organization;      // the maker, first level of the settings store
extern const char* const DomainName;        // the maker's internet domain
extern const char* const VersionString;
extern const char* const ProgramID;         // sent with web links
extern const char* const CopyrightMsg;      // written into every transcription result, in English
// CopyrightMsg in the interface language, as a transcription writes it.
const char* transcribedWith();
extern const char* const ProductFolder;     // the program's folder below the preferences folder

}  // namespace Version

// Addresses on the maker's web site (UTF-8).
namespace Links {

extern const char* const Company;  // the home page
extern const char* const FAQ;      // frequently asked questions
extern const char* const Forum;    // the user forum
extern const char* const News;     // the news feed (RSS) of this program
extern const char* const Samples;  // recognition samples

}  // namespace Links
