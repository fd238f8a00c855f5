#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the program into build/ and starts it with
# its main window, opening the files named (audio or MIDI). Without a display
# (no DISPLAY or WAYLAND_DISPLAY) the program says so and exits.
set -euo pipefail
files=()
for f in "$@"; do files+=("$(realpath -- "$f")"); done
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, unset one per processor.
: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ruvo
exec build/bin/ruvo "${files[@]}"
