#!/usr/bin/env bash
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
