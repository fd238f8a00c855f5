#!/usr/bin/env bash
# Renders the program's drawn pictures (SVG sources under */icons/src/) into
# the PNG files the resource files list. Run by hand after changing a
# drawing; the PNGs are committed. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (apt-get install librsvg2-bin)"; exit 1; }

# The about box's background, 650 x 366.
rsvg-convert -w 650 -h 366 dialogs/icons/src/about.svg -o dialogs/icons/iAbout/about.png
