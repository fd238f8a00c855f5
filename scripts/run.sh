#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the program into build/ and starts it with
# its main window, opening the files named (audio or MIDI). Without a display
# (no DISPLAY or WAYLAND_DISPLAY) the program says so and exits.
set -euo pipefail
files=()
for f in "$@"; do files+=("$(realpath -- "$f")"); done
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ruvo
exec build/bin/ruvo "${files[@]}"
