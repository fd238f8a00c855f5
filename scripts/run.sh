#!/usr/bin/env bash
# Installs what is needed, builds the program into build/ and starts it with
# the given files. Until the application shell lands, the program transcribes
# each audio file named into FILE.mid beside it (without files it reports its
# version and audio devices).
set -euo pipefail
files=()
for f in "$@"; do files+=("$(realpath -- "$f")"); done
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ruvo
exec build/bin/ruvo "${files[@]}"
