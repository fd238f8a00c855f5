// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/version.h"

#include "foundation/translation.h"

namespace Version {

// The header declares these names extern, and each one is defined once here. Each is a constant
// pointer to a string literal, so its value is fixed before main runs.
const char* const ProgramName = "RUVO";
const char* const ShortProgramName = "RUVO1";
const char* const Organization = "KELANDRA";
const char* const DomainName = "kelandra.example";
const char* const VersionString = "1.0.0";
const char* const ProgramID = "ruvo1";
const char* const CopyrightMsg = "Transcribed with RUVO";
const char* const ProductFolder = "/Sonarel/RUVO1";

const char* transcribedWith()
{
    return LLL("Transcribed with RUVO", 96157);
}

}  // namespace Version

namespace Links {

const char* const Company = "https://www.kelandra.example/";
const char* const FAQ = "https://www.kelandra.example/ruvo/faq.html";
const char* const Forum = "https://forum.kelandra.example/ruvo/";
const char* const News = "https://www.kelandra.example/ruvo/news.xml";
const char* const Samples = "https://www.kelandra.example/ruvo/samples.html";

}  // namespace Links
