#!/usr/bin/env bash
# Builds the program and writes pictures of its windows and dialogs into
# docs/screenshots/NAME.png, on the real X11 platform under xvfb-run (a fixed
# 1280x800 screen, no window manager).
#   scripts/screenshots.sh [NAME...]   only the named pictures
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ruvo_screenshots

export QT_QPA_PLATFORM=xcb
export RUVO_TEST_TMP_ROOT
RUVO_TEST_TMP_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-shots.XXXXXX")
trap 'rm -rf "$RUVO_TEST_TMP_ROOT"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" build/bin/ruvo_screenshots docs/screenshots "$@"
