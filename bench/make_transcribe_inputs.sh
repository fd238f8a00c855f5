#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the inputs of the transcription benchmark with sox and lame:
# polyphonic music-like audio (four plucked voices changing every half second,
# over a faint noise floor), 44.1 kHz stereo, as WAV and as MP3:
#   poly60.wav poly60.mp3    60 seconds
#   poly300.wav poly300.mp3  5 minutes (the late-selection case)
#   poly60_22k.wav           the 60-second piece already at 22050 Hz mono, so
#                            that loading costs next to nothing
# Seeded: the same files every time.
#   bench/make_transcribe_inputs.sh [OUTDIR]   (default build/bench/inputs)
set -euo pipefail
out=${1:-build/bench/inputs}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

names=(C D E F G A B)
note() {  # a random pitch name between octaves $1 and $2
  local o=$(( $1 + RANDOM % ($2 - $1 + 1) ))
  echo "${names[RANDOM % 7]}$o"
}

# A pool of 24 half-second chords, strung together in a seeded random order.
RANDOM=4711
pool=()
for ((i = 0; i < 24; i++)); do
  seg="$tmp/seg$i.wav"
  sox -r 44100 -c 5 -n -c 2 -b 16 "$seg" synth 0.5 \
    pluck "$(note 2 3)" pluck "$(note 3 4)" pluck "$(note 4 4)" pluck "$(note 4 5)" whitenoise \
    remix 1v0.25,2v0.2,3v0.2,4v0.2,5v0.0005 1v0.25,2v0.2,3v0.2,4v0.2,5v0.0005
  pool+=("$seg")
done

make_piece() {  # seconds, file
  local n=$(( $1 * 2 )) list=()
  for ((i = 0; i < n; i++)); do list+=("${pool[RANDOM % 24]}"); done
  sox "${list[@]}" -b 16 -e signed-integer "$2"
}

make_piece 60 "$out/poly60.wav"
make_piece 300 "$out/poly300.wav"
sox "$out/poly60.wav" -r 22050 -c 1 -b 16 "$out/poly60_22k.wav"
lame --quiet -b 192 "$out/poly60.wav" "$out/poly60.mp3"
lame --quiet -b 192 "$out/poly300.wav" "$out/poly300.mp3"
ls -l "$out"
