// SPDX-License-Identifier: GPL-3.0-or-later
// Standard folders and the running executable's path.
#pragma once

#include <string>

namespace pal {

// The absolute path, without a trailing separator, of a standard folder
// named by its four-character kind; empty for an unknown kind or when the
// folder cannot be found or made. A missing preferences or temporary
// folder is created.
//   "pref"  the user's configuration folder: $XDG_CONFIG_HOME when it is an
//           absolute path, else ~/.config.
//   "temp"  the program's private temporary folder for this user:
//           ($TMPDIR or /tmp)/ruvo-<uid>, mode 0700. A folder of that name
//           that is a link, is not ours or is open to others is never used;
//           a fresh private folder (ruvo-<uid>-XXXXXX) is made instead, once
//           per process (and $TMPDIR).
//   "macs"  the shared system data folder, /usr/share.
//   "cusr"  the user's home folder ($HOME, else the password database).
// Any thread.
std::string findFolder(const std::string& kind);

// Whether a folder the user named (the temporary folder of the options) may
// hold the program's files: a real folder, not a link, owned by this user,
// in which nobody else may create, rename or delete entries (no write
// permission for group or others). Any thread.
bool isSafeFolder(const std::string& path);

// The path with its trailing separators removed; the root "/" stays.
std::string withoutTrailingSlashes(std::string path);

// Absolute path of the running executable (/proc/self/exe); empty when it
// cannot be read.
std::string executablePath();

// The folder of the program's data (Resources/, Help/) for an executable at
// the absolute path `executable`: "../share/ruvo" from the executable's
// folder, resolved by name (/usr/bin/ruvo gives /usr/share/ruvo), without a
// trailing separator. The build tree has the installed layout (build/bin,
// build/share/ruvo), so the same rule holds there. Empty for an empty path.
std::string programDataFolder(const std::string& executable);

}  // namespace pal
