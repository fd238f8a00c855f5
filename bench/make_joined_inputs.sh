#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Files joined from many parts for the load benchmark (bench/ruvo_bench_load).
#
#   bench/make_joined_inputs.sh OUTDIR
#
# writes into OUTDIR, from tones made by sox:
#   chained.ogg  200 Ogg Vorbis files of 3 s joined (oggenc), 44.1 kHz stereo
#                and 22.05 kHz mono in turn: 10 minutes, every other link
#                converted
#   joined.mp3   200 MP3s of 3 s joined (lame), 44.1 kHz stereo and 48 kHz
#                mono in turn: 10 minutes, every other part converted
#
# Their load time and peak memory: build/bench/ruvo_bench_load OUTDIR/NAME
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 2 -b 16 "$tmp/a.wav" synth 3 sine 440 sine 550 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$tmp/b.wav" synth 3 sine 330 vol 0.5
sox -n -r 48000 -c 1 -b 16 "$tmp/c.wav" synth 3 sine 660 vol 0.5
oggenc -Q -o "$tmp/a.ogg" "$tmp/a.wav"
oggenc -Q -o "$tmp/b.ogg" "$tmp/b.wav"
lame --quiet "$tmp/a.wav" "$tmp/a.mp3"
lame --quiet "$tmp/c.wav" "$tmp/c.mp3"
: >"$out/chained.ogg"
: >"$out/joined.mp3"
for _ in $(seq 100); do
  cat "$tmp/a.ogg" "$tmp/b.ogg" >>"$out/chained.ogg"
  cat "$tmp/a.mp3" "$tmp/c.mp3" >>"$out/joined.mp3"
done
