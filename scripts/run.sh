#!/usr/bin/env bash
# Installs what is needed, builds the program into build/ and starts it with
# the given files.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target ruvo
exec build/bin/ruvo "$@"
