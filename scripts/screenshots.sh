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
# Each picture in a process of its own: every window starts from fresh
# settings and no maker depends on what an earlier one left behind.
names=("$@")
[[ ${#names[@]} -gt 0 ]] || mapfile -t names < <(QT_QPA_PLATFORM=offscreen build/bin/ruvo_screenshots --list)
failed=0
for name in "${names[@]}"; do
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" build/bin/ruvo_screenshots docs/screenshots "$name" || failed=1
done
exit $failed
