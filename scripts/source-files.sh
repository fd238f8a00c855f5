#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the files of the source tree, each path relative to its top and
# ended by a NUL byte:
# - in a git checkout of the project, the files git knows or would add (the
#   build folders and other ignored files are left out);
# - in a tree without its own .git (a release tarball, `git archive`, a
#   Debian source package), every file but those of the build folders
#   (build/, build-*/), as .gitignore would leave them out.
# With --time, prints instead the time of the source (seconds since 1970),
# the time scripts/package.sh gives the package: in a git checkout the time
# of its last commit, else the newest time of the files listed.
# Exits non-zero when it finds no file, so that a check reading the list
# never passes on nothing.
#   scripts/source-files.sh
#   scripts/source-files.sh --time
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
time=0
if [[ "${1:-}" == "--time" ]]; then
  time=1
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/source-files.sh [--time]" >&2
  exit 2
fi

checkout=0
[[ "$(git rev-parse --show-toplevel 2> /dev/null)" == "$top" ]] && checkout=1
if [[ $checkout -eq 1 && $time -eq 1 ]]; then
  git log -1 --format=%ct
  exit
fi

if [[ $checkout -eq 1 ]]; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  list() {
    find . -mindepth 1 \( -path ./.git -o -path ./build -o -path './build-*' \) -prune \
      -o \( -type f -o -type l \) -printf '%P\0'
  }
fi
# Through a file, so that a failure of the lister is seen.
files=$(mktemp)
trap 'rm -f "$files"' EXIT
list > "$files"
if [[ ! -s "$files" ]]; then
  echo "scripts/source-files.sh: no source files found in $top" >&2
  exit 1
fi
if [[ $time -eq 1 ]]; then
  xargs -0 stat -c %Y -- < "$files" | sort -n | tail -n 1
else
  cat "$files"
fi
