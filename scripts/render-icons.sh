#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's drawn pictures (SVG sources under */icons/src/) into
# the PNG files the resource files list, at 1x and 2x. Run by hand after
# changing a drawing; the PNGs are committed. Needs rsvg-convert
# (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (apt-get install librsvg2-bin)"; exit 1; }

# render SVG OUT.png SIZE: OUT.png at SIZE and OUT@2x.png at twice SIZE.
render() {
  rsvg-convert -w "$3" -h "$3" "$1" -o "$2.png"
  rsvg-convert -w $(($3 * 2)) -h $(($3 * 2)) "$1" -o "$2@2x.png"
}

# The wave recorder's tool bar.
for p in "mixer 0" "pause 1" "record 3" "stop 4"; do
  set -- $p
  render dialogs/icons/src/rec-$1.svg dialogs/icons/iRecordWave/24/$2 24
done

# The about box's background, 650 x 366.
rsvg-convert -w 650 -h 366 dialogs/icons/src/about.svg -o dialogs/icons/iAbout/about.png
