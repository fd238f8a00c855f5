// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of files and folder trees with their metadata.
#pragma once

#include <string>

namespace pal {

// Copies the regular file `source` to `destination` (UTF-8 paths) with its
// data, permission bits, owner and group (when the process may set them),
// access and modification times, and extended attributes, which on Linux
// include the access-control lists (system.posix_acl_*). Attributes that the
// destination's file system cannot hold or the process may not set are
// skipped.
//
// The copy is written to a new, exclusively created file beside the
// destination and then renamed over it, so an existing destination is
// replaced whole (a symbolic link there is replaced, never written through)
// and a failed copy leaves the destination as it was. True on success.
bool copyFile(const std::string& destination, const std::string& source);

// Copies the folder `source` into the folder `destination`, which is made
// (with its missing parents) when it does not exist: every file and folder below `source` lands at the
// same relative place below `destination`, with the metadata of copyFile.
// Files already in `destination` with the same name are replaced, others are
// left alone. Symbolic links are copied as links (never followed). Stops at
// the first failure and returns false; what was copied so far stays.
bool copyTree(const std::string& destination, const std::string& source);

}  // namespace pal
