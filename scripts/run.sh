#!/usr/bin/env bash
# Installs what is needed, builds into build/ and transcribes the given audio
# file into FILE.mid (with the transcription benchmark program, until the
# application shell exists).
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: scripts/run.sh AUDIOFILE   (writes AUDIOFILE.mid)" >&2
  exit 2
fi
file=$(realpath -- "$1")
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target ruvo_bench_transcribe
exec build/bench/ruvo_bench_transcribe --out "$file.mid" "$file"
