#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, checks the layout (only the
# program in bin/, its data in share/ruvo/, its documents with the JUCE
# modules' notice in share/doc/ruvo/, the software centres' entry)
# and starts the installed program under Xvfb with one of its samples: it
# passes when the sample's audio window is shown and the program has seeded
# the user's settings folder from the installed data.
#   install_and_start.sh CMAKE BUILD_DIR
# Runs under CTest in the headless environment (tests/headless.env) but on a
# real X server of its own (xvfb-run), with its own home and settings folders.
set -euo pipefail
cmake=$1
build=$2

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/install-test.XXXXXX")
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix=$root/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$root/install.log" || { cat "$root/install.log"; fail "install"; }

# The layout.
[[ "$(ls -A "$prefix/bin")" == "ruvo" ]] || fail "bin/ holds more than the program: $(ls -A "$prefix/bin")"
data=$prefix/share/ruvo
sample="$data/Resources/Samples/C major scale.wav"
for f in "$data/Help/ruvo.qhc" "$data/Help/ruvo.qch" "$data/Resources/Localizations/German.qm" \
         "$data/Resources/Recognition Settings/Default.rvset" "$data/Resources/Equalizer Presets/Flat.rveqp" \
         "$data/Resources/tapping.wav" "$sample" \
         "$prefix/share/doc/ruvo/THIRD-PARTY.md" "$prefix/share/doc/ruvo/LICENSE" \
         "$prefix/share/applications/ruvo.desktop" "$prefix/share/icons/hicolor/48x48/apps/ruvo.png" \
         "$prefix/share/metainfo/example.kelandra.ruvo.metainfo.xml"; do
  [[ -f "$f" ]] || fail "not installed: ${f#"$prefix"/}"
done
# The notice of the JUCE modules compiled into the program comes with it.
grep -qF "Copyright (c) 2022 - Raw Material Software Limited" "$prefix/share/doc/ruvo/THIRD-PARTY.md" \
  || fail "share/doc/ruvo/THIRD-PARTY.md lacks the copyright notice of the JUCE modules"
grep -qF "<launchable type=\"desktop-id\">ruvo.desktop</launchable>" \
  "$prefix/share/metainfo/example.kelandra.ruvo.metainfo.xml" \
  || fail "the metainfo does not name the desktop entry ruvo.desktop"

# The installed program, started as a user would, on a display of its own.
mkdir -p "$root/home" "$root/config" "$root/tmp"
export HOME=$root/home XDG_CONFIG_HOME=$root/config TMPDIR=$root/tmp
unset QT_QPA_PLATFORM XDG_RUNTIME_DIR
export RUVO_PREFIX=$prefix RUVO_SAMPLE=$sample RUVO_ROOT=$root
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  "$RUVO_PREFIX/bin/ruvo" "$RUVO_SAMPLE" > "$RUVO_ROOT/ruvo.log" 2>&1 &
  pid=$!
  # The audio window is titled with the recording'"'"'s path; it counts once it
  # is mapped. The presets and translations are copied from the installed
  # data into the user'"'"'s settings folder at start-up.
  shown() {
    local id
    id=$(xwininfo -root -tree | grep -F "\"$RUVO_SAMPLE\":" | awk "{print \$1}" | head -n 1)
    [[ -n "$id" ]] && xwininfo -id "$id" | grep -q "Map State: IsViewable"
  }
  seeded() {
    local preset qm
    preset=$(find "$XDG_CONFIG_HOME" -path "*/Recognition Settings/Default.rvset" | head -n 1)
    qm=$(find "$XDG_CONFIG_HOME" -path "*/Localizations/German.qm" | head -n 1)
    [[ -n "$preset" && -n "$qm" ]] \
      && cmp -s "$preset" "$RUVO_PREFIX/share/ruvo/Resources/Recognition Settings/Default.rvset" \
      && cmp -s "$qm" "$RUVO_PREFIX/share/ruvo/Resources/Localizations/German.qm"
  }
  # Bounded only against a hang: each round waits for the program, not a time.
  for ((i = 0; i < 1000; i++)); do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$RUVO_ROOT/ruvo.log" >&2; exit 1; }
    shown && seeded && { kill "$pid"; wait "$pid"; exit 0; }
    sleep 0.2
  done
  echo "no audio window for the sample, or no seeded settings" >&2
  xwininfo -root -tree >&2
  kill "$pid"; exit 1
' || fail "the installed program did not open its sample"
echo "installed into a temporary prefix; the installed program opened its sample"
