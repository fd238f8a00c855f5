// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's files lie outside the user's documents: the
// executable and its data folder with Resources/ and Help/ in it, the
// user's preferences folder with the program's settings folder below it, the
// user's temporary folder, and a few other standard folders.
//
// Nothing is cached: every call asks the platform layer again. None of the
// lookups creates the program's own folders; each user of a sub-folder makes
// it (hfile::makePath) when it needs it. A failed lookup gives an empty path.
#pragma once

#include <cstdint>
#include <string>

#include <QClipboard>

#include "foundation/hfilename.h"

namespace SystemFolders {

// Absolute path of the running executable; empty when unknown.
std::string AppFileName();
// A standard folder by its four-character kind ("pref", "temp", "macs",
// "cusr"; see platform/folders.h), without a trailing separator.
std::string nativeFindFolder(const std::string& type);

// The user's preferences folder ("pref").
hfilename getUserSettingsFolder();
// Preferences folder + Version::ProductFolder, ending in '/'.
hfilename getProgramSettingsFolder();
// A named sub-folder of the program's settings folder, ending in '/'.
hfilename getSpecificSettingsFolder(const hfilename& name);

// The folder holding Resources/ and Help/, with a trailing separator:
// "../share/ruvo/" from the executable's folder (pal::programDataFolder),
// installed (<prefix>/bin/ruvo, <prefix>/share/ruvo/) as in the build tree
// (build/bin/, build/share/ruvo/). Empty when the executable is unknown.
std::string getProgramBaseFolder();
// Base folder + "Resources/".
hfilename getProgramResourceFolder();
// A named sub-folder of the resource folder, ending in '/'.
hfilename getSpecificResourceSettingsFolder(const hfilename& name);

// The user's private temporary folder ("temp").
hfilename getTempFolder();
// The system data folder ("macs").
hfilename getSystemFolder();
// The user's home folder ("cusr").
hfilename getDocumentsFolder();

// Records the installation location when the folder exists; nothing reads it
// back for folder lookups.
void setInstallationLocation(const hfilename& folder);
hfilename getInstallationLocation();

// Clipboard text (no caller in the program): at most the first 127
// characters of the clipboard's plain text, cut at the first character
// without an ASCII form; empty when the clipboard holds no text. GUI thread,
// with a QGuiApplication.
std::string GetDataFromPasteboard(QClipboard::Mode pasteboard);
std::string getClipboardText();
// getClipboardText up to, not including, its first carriage return (13).
std::string getClipboardTextLine();

// Does nothing: help is shown by the program's own help window.
void showHelpFile(const std::string& name);

}  // namespace SystemFolders

// Outside the namespace, as older callers name them.
std::string nativeFindFolder(const std::string& type);
hfilename getUserPreferencesFolder();

// File times in whole seconds since 1 January 1904 (the classic time base
// of the program's older file code); 0 when the path cannot be read or the
// file system does not record the time. No caller in the program.
std::uint32_t pGetCreateFileValue(const hfilename& path);
std::uint32_t pGetModifyFileValue(const hfilename& path);

// Application fonts from files in the resource folder. GUI thread, with a
// QGuiApplication.
namespace Fonts {

// The toolkit's font id, -1 when the file cannot be registered.
int installFont(const hfilename& name);
// False for -1 without asking the toolkit.
bool removeFont(int id);
bool removeAllFonts();

}  // namespace Fonts
