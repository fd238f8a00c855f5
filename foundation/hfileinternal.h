// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the file layer (hfile.h) share among themselves and show
// nobody else: name checks, and the look into the process folders of the
// temporary folder (processfolders.cpp) that the left takes
// (lefttakes.cpp) need. Not for callers outside foundation/'s hfile files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hfile {
namespace detail {

// Whether s holds only decimal digits from `from` on (and at least one).
bool isDigits(const std::string& s, std::size_t from);
// The folder with a '/' at its end.
std::string withSlash(std::string dir);

// The process folders in the temporary folder (ending in '/'), own ones
// included. Only folders that carry a lock file count.
std::vector<std::string> processFolders();
// Takes the lock of another process's folder when that process has ended:
// the descriptor holding it, or -1 while the folder is in use.
int lockEndedFolder(const std::string& folder);
// Removes a folder of an ended process when nothing but its lock is left.
void removeIfOnlyLock(const std::string& folder);
// The names of the plain files of a process folder, hidden ones included,
// its lock left out; in name order, numbers by their value ("Take9.note"
// before "Take10.note").
std::vector<std::string> plainFiles(const std::string& folder);

// What a process folder keeps for the next start: the takes, and the notes
// of takes written elsewhere (which that start mends, then deletes).
bool keptForNextStart(const std::string& name);

}  // namespace detail
}  // namespace hfile
