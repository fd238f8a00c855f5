#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the program, its tests and benchmarks need.
# Idempotent: asks apt only when something is missing. Run as root (or with
# sudo available) on Debian 12.
#   scripts/deps.sh          what the build, tests and benchmarks need
#   scripts/deps.sh --fuzz   also clang with its sanitizer and libFuzzer
#                            runtimes (scripts/fuzz.sh)
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5sql5-sqlite libqt5help5
  libtinyxml-dev libasound2-dev libsndfile1-dev libmpg123-dev libflac-dev libvorbis-dev libsamplerate0-dev libsoxr-dev
  libfluidsynth-dev libfftw3-dev juce-modules-source zlib1g-dev
  librtmidi-dev libjack-jackd2-dev
  # run (qtwayland5: Qt's Wayland plugin, without which Qt cannot start in a
  # Wayland session that it picks for itself)
  timgm6mb-soundfont fluid-soundfont-gm rubberband-cli xdg-utils qtwayland5
  # Qt's own texts (shortcut names, file dialogs) in the interface language
  qttranslations5-l10n
  # tests, fixtures and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sox libsox-fmt-mp3 lame mpg123 flac vorbis-tools xvfb
  # xvfb-run (scripts/screenshots.sh) needs xauth, only a recommendation of xvfb
  xauth
  # xwininfo: the test of the installed program looks for its windows
  x11-utils
  # a window manager on the virtual screen: the dialog placement test and
  # the pictures of frames (title bars) need one, as on a user's desktop
  openbox
  # keys pressed on the virtual screen's server (XTEST), held as a person
  # holds them: the tests of held keys in the real windows
  libx11-dev libxtst-dev
  # the translation files: scripts/translations.py (lupdate, lrelease above)
  python3
  # a JACK server with its dummy backend: real MIDI and audio without a sound card
  jackd2
  # drawings: resources/images/make.sh renders the SVG sources into PNGs
  librsvg2-bin
  # the Debian package (scripts/package.sh): dpkg-buildflags, dpkg-shlibdeps,
  # dpkg-gencontrol; its tests: git (the package test builds in checkouts of
  # the source, also from a release tree, which has no git of its own) and
  # lintian (the package's findings, the source package's copyright file)
  dpkg-dev git lintian
  # appstreamcli: the test of the software centres' entry (AppStream metainfo)
  appstream
  # mandoc: the test of the manual page (mandoc -T lint)
  mandoc
  # update-desktop-database: an installation into its place updates the
  # desktop database (cmake/RuvoInstallCaches.cmake), and its test needs it
  desktop-file-utils
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# Without --no-install-recommends, juce-modules-source pulls about 1 GB of
# GTK and WebKit development packages.
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
