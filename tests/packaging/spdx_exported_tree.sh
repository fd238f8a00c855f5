#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence-identifier check (scripts/spdx.sh --check) works on a source
# tree without .git, as a release tarball or `git archive` gives it: on a
# copy of the source without .git and the build folders it passes; with a
# source file added without the line it fails and names that file (and not
# one in a build folder).
#   spdx_exported_tree.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/spdx.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tree=$root/exported
mkdir -p "$tree"
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$tree"
[[ ! -e "$tree/.git" ]] || fail "the copy has a .git"

"$tree/scripts/spdx.sh" --check > "$root/clean.log" 2>&1 || { cat "$root/clean.log" >&2; fail "the exported tree as it is"; }

# A source file without the line, and one in a build folder, which is left out.
printf 'int unlicensed();\n' > "$tree/foundation/unlicensed.h"
mkdir -p "$tree/build-x"
printf 'int generated();\n' > "$tree/build-x/generated.cpp"
if "$tree/scripts/spdx.sh" --check > "$root/missing.log" 2>&1; then
  cat "$root/missing.log" >&2
  fail "passes with foundation/unlicensed.h, which has no licence identifier"
fi
grep -qx "foundation/unlicensed.h" "$root/missing.log" || { cat "$root/missing.log" >&2; fail "foundation/unlicensed.h not named"; }
! grep -q "generated.cpp" "$root/missing.log" || fail "a file of a build folder was looked at"
echo "the licence-identifier check works on a tree without .git"
