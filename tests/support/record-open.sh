#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in for xdg-open in tests: records each target, one a line, in the
# file named by RUVO_OPEN_LOG (or $TMPDIR/ruvo-open.log), and opens nothing.
log="${RUVO_OPEN_LOG:-${TMPDIR:-/tmp}/ruvo-open.log}"
for a in "$@"; do printf '%s\n' "$a" >> "$log"; done
exit 0
