#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the files of the source tree, each path relative to its top and
# ended by a NUL byte:
# - in a git checkout of the project, however its folder is reached (a
#   symbolic link on the way), the files git knows or would add (the build
#   folders and other ignored files are left out);
# - in a tree without its own .git (a release tarball, `git archive`, a
#   Debian source package), the files a checkout of it would hold: every
#   file but those its .gitignore files leave out (read by git through a
#   temporary empty repository, without the user's or the system's git
#   settings and ignore files: only the tree's own rules count) and the
#   build folders (build, build-*) in any case, whether folders or symbolic
#   links to folders elsewhere.
# With --time, prints instead the time of the source (seconds since 1970),
# the time scripts/package.sh gives the package: in a git checkout the time
# of its last commit, else the newest time of the files listed.
# Needs git, also in a tree without .git. Exits non-zero when it finds no
# file, so that a check reading the list never passes on nothing.
#   scripts/source-files.sh
#   scripts/source-files.sh --time
set -euo pipefail
cd "$(dirname "$0")/.."
# Physical paths, as git gives its checkout's top.
top=$(pwd -P)
time=0
if [[ "${1:-}" == "--time" ]]; then
  time=1
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/source-files.sh [--time]" >&2
  exit 2
fi

command -v git > /dev/null || { echo "scripts/source-files.sh needs git (scripts/deps.sh installs it)" >&2; exit 1; }
checkout=0
git_top=$(git rev-parse --show-toplevel 2> /dev/null) || true
[[ -n "$git_top" && "$(cd "$git_top" && pwd -P)" == "$top" ]] && checkout=1
if [[ $checkout -eq 1 && $time -eq 1 ]]; then
  git log -1 --format=%ct
  exit
fi

if [[ $checkout -eq 1 ]]; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  list() {
    local -x GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
    unset GIT_INDEX_FILE
    git init -q --bare --template= "$scratch/git"
    # Without a global configuration git still reads the user's ignore file
    # ($XDG_CONFIG_HOME/git/ignore or ~/.config/git/ignore) unless
    # core.excludesFile names another: an empty one here. The patterns
    # without a trailing slash match a build link as well as a folder.
    : > "$scratch/no-excludes"
    git -c core.excludesFile="$scratch/no-excludes" --git-dir="$scratch/git" --work-tree=. \
      ls-files -z --others --exclude-standard -x /build -x '/build-*'
  }
fi
# Through a file, so that a failure of the lister is seen.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
files=$scratch/files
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
