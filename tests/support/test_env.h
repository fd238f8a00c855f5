// SPDX-License-Identifier: GPL-3.0-or-later
// Isolation of a test process: the headless environment and private folders.
#pragma once

#include <string>

namespace ruvo::test {

// Applies tests/headless.env (variables already set win) and points
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, HOME and
// TMPDIR at fresh folders below one private temporary folder of this process,
// removed again at exit (kept when RUVO_KEEP_TEST_DIR is set). Call first in
// main, before any Qt or program object exists.
void prepareEnvironment();

// The process's private folder, with a trailing '/'. Tests may write anything
// below it.
const std::string& processDir();

}  // namespace ruvo::test
