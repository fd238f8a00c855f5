#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and writes pictures of its windows and dialogs into
# docs/screenshots/NAME.png, on the real X11 platform under xvfb-run (a fixed
# 1280x800 screen, no window manager), and the same pictures on a 120 dpi
# screen (125 % text), in English into docs/screenshots/en-120dpi/NAME.png and
# in German into docs/screenshots/de-120dpi/NAME.png, where text that does not
# fit shows.
#   scripts/screenshots.sh [NAME...]   only the named pictures
set -euo pipefail
cd "$(dirname "$0")/.."

# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, unset one per processor.
: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ruvo_screenshots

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
# shoot OUTDIR DPI [VAR=value...]: every named picture, each in a process of
# its own.
shoot() {
  local out=$1 dpi=$2 name status
  shift 2
  for name in "${names[@]}"; do
    status=0
    env "$@" xvfb-run -a -s "-screen 0 1280x800x24 -dpi $dpi" \
      timeout -k 10 "$limit" build/bin/ruvo_screenshots "$out" "$name" || status=$?
    if [[ $status -eq 124 || $status -eq 137 ]]; then
      echo "$out/$name: stopped after ${limit} s" >&2
      failed+=("$out/$name")
    elif [[ $status -ne 0 ]]; then
      echo "$out/$name: failed (exit status $status)" >&2
      failed+=("$out/$name")
    fi
  done
}
shoot docs/screenshots 96
shoot docs/screenshots/en-120dpi 120 QT_FONT_DPI=120
shoot docs/screenshots/de-120dpi 120 RUVO_SHOT_LANGUAGE=German QT_FONT_DPI=120
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "pictures that failed: ${failed[*]}" >&2
  exit 1
fi
