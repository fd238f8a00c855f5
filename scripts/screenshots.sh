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
# A picture that takes longer than this (seconds) is stopped and counted as
# failed, so that one stalled window cannot hold up the others.
limit=${RUVO_SHOT_TIMEOUT:-120}
failed=()
for name in "${names[@]}"; do
  status=0
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    timeout -k 10 "$limit" build/bin/ruvo_screenshots docs/screenshots "$name" || status=$?
  if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "$name: stopped after ${limit} s" >&2
    failed+=("$name")
  elif [[ $status -ne 0 ]]; then
    echo "$name: failed (exit status $status)" >&2
    failed+=("$name")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "pictures that failed: ${failed[*]}" >&2
  exit 1
fi
