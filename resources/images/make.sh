#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's drawings (src/*.svg) into the PNG files the program
# and its desktop entry use. Run after changing a drawing; the PNGs are kept
# in the repository so that building needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (package librsvg2-bin)"; exit 1; }
for n in 0 1 2 3 4 5 6 7 9; do
  for size in 24 32; do
    mkdir -p iMain/$size
    rsvg-convert -w $size -h $size src/$n.svg -o iMain/$size/$n.png
    rsvg-convert -w $((size * 2)) -h $((size * 2)) src/$n.svg -o iMain/$size/$n@2x.png
  done
done
rsvg-convert -w 20 -h 20 src/ruvo.svg -o iMain/iMain20.png
rsvg-convert -w 40 -h 40 src/ruvo.svg -o iMain/iMain20@2x.png
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p icons/$size
  rsvg-convert -w $size -h $size src/ruvo.svg -o icons/$size/ruvo.png
done
rsvg-convert -w 420 -h 200 src/logo.svg -o logo.png
# The audio window's commands and window icon (src/childw).
mkdir -p iChildW/24
for n in 0 1 2 3 4 5 6 7 8 9 10 12; do
  rsvg-convert -w 24 -h 24 src/childw/$n.svg -o iChildW/24/$n.png
  rsvg-convert -w 48 -h 48 src/childw/$n.svg -o iChildW/24/$n@2x.png
done
rsvg-convert -w 20 -h 20 src/childw/window.svg -o iChildW/iChildW20.png
rsvg-convert -w 40 -h 40 src/childw/window.svg -o iChildW/iChildW20@2x.png
mkdir -p iChildM/24
for n in 0 1 2 3 4 5 7 8 17 18 20 21 23; do
  rsvg-convert -w 24 -h 24 src/childm/$n.svg -o iChildM/24/$n.png
done
rsvg-convert -w 16 -h 16 src/childm/window.svg -o iChildM/iChildM16.png
