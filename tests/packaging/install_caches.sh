#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installation into its place updates the prefix's desktop database, so
# that file managers offer the program in "Open with" for every type its
# desktop entry names, and its icon cache; a staged installation (DESTDIR,
# as the Debian package's build makes) leaves both alone, in the staging
# folder and in the prefix.
#   install_caches.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/install-caches.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

command -v update-desktop-database > /dev/null || fail "update-desktop-database is not installed (scripts/deps.sh installs it)"

prefix=$root/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$root/install.log" 2>&1 || { cat "$root/install.log" >&2; fail "install"; }
cache=$prefix/share/applications/mimeinfo.cache
[[ -f "$cache" ]] || { cat "$root/install.log" >&2; fail "no share/applications/mimeinfo.cache after the installation"; }
types=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/ruvo.desktop" | tr ';' '\n' | sed '/^$/d')
[[ -n "$types" ]] || fail "the desktop entry names no MimeType"
while IFS= read -r type; do
  grep -qE "^${type//+/\\+}=(.*;)?ruvo\.desktop;" "$cache" || fail "mimeinfo.cache does not offer ruvo.desktop for $type"
done <<< "$types"
if command -v gtk-update-icon-cache > /dev/null; then
  [[ -f "$prefix/share/icons/hicolor/icon-theme.cache" ]] || fail "no icon cache in share/icons/hicolor"
fi

stage=$root/stage
staged_prefix=$root/staged-prefix
DESTDIR=$stage "$cmake" --install "$build" --prefix "$staged_prefix" > "$root/staged.log" 2>&1 \
  || { cat "$root/staged.log" >&2; fail "staged install"; }
[[ -f "$stage$staged_prefix/share/applications/ruvo.desktop" ]] || fail "the staged installation has no desktop entry"
found=$(find "$stage" "$staged_prefix" \( -name mimeinfo.cache -o -name icon-theme.cache \) 2> /dev/null || true)
[[ -z "$found" ]] || fail "a staged installation made caches: $found"
[[ ! -e "$staged_prefix" ]] || fail "a staged installation wrote into its prefix"
echo "an installation updates its desktop database and icon cache, a staged one does not"
