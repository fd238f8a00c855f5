// SPDX-License-Identifier: GPL-3.0-or-later
// The life of the process: start-up (settings root, application object,
// translator, splash, devices, main window, the one instance of every
// dialog, the start step), the event loop, and the orderly end (module
// records, the shut-down flag, the MIDI outputs, the main window with its
// dialogs). Also the reading and writing of the stored options and
// recognition parameters.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

class QApplication;

namespace Data {
class TOptions;
}

// The application object; null before start-up makes it and after the end.
extern QApplication* gApp;

// Reads the options record stored under `key` into `options`; true, with the
// record replaced as a whole, when the key exists and the whole record
// decodes. False otherwise, `options` untouched (a record of a newer
// version, a truncated or damaged one, or none). Never throws.
bool readOptionsFromSettings(Data::TOptions& options, const std::string& key);
// Stores the record under `key`; whether the store took it.
bool writeOptionsToSettings(const Data::TOptions& options, const std::string& key);

// Reads the stored options, interface language and recognition parameters
// (called once by the main window's constructor). Nothing is shown: what
// cannot be read leaves the built-in defaults.
void Init();
// The equalizer dialog's state goes into the recognition parameters.
void ShutDownPlugins();

namespace startup {

// Everything after the application object exists: main's steps from the
// network access manager to the end of the event loop and the clean-up.
// `arguments` are the program's arguments as given (argv, the program's
// path first). Returns the process exit code: the event loop's result, or 0
// after "/q". gApp must be set.
int run(const std::vector<std::string>& arguments);

// True when the arguments ask for the quick start-and-exit ("/q" exactly,
// first after the program's path): then run creates no dialog, runs no
// event loop and the application object is left alone.
bool isQuickExit(const std::vector<std::string>& arguments);

// The arguments of the current run; none outside a run.
const std::vector<std::string>& arguments();

// What the command line asks before any window exists (read before the
// application object is made, so that it needs no display).
struct CommandLine
{
    enum Action { Run, Help, Version, Refuse };
    Action action = Run;
    std::string refusal;  // Refuse: why, for standard error
};
// --help (-h) and --version answer at once; "--" ends the options; "/q"
// first is the quick exit; the toolkit's own options (-platform, -style,
// -geometry, ...) are left to it; any other argument starting with '-'
// (but "-" alone) is an unknown option, refused.
CommandLine readCommandLine(const std::vector<std::string>& arguments);
// The texts printed for --help and --version, each ending in a new line.
std::string helpText();
std::string versionText();
// The files the arguments name (after the program's path, the toolkit's
// options already taken out): each argument is a file name in the system's
// encoding, passed on as its bytes; a file:// URL (what desktops pass) is
// its local path; "--" is skipped once, "/q" first is no file.
std::vector<std::string> fileArguments(const std::vector<std::string>& arguments);

// Whether the end of run shuts the MIDI outputs down for good (true; tests
// that run the program more than once in one process clear it).
extern bool shutDownMidiAtExit;

// Makes the next main window run its start step again (start of a run).
void resetStartStep();

}  // namespace startup
