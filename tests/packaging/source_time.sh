#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The time scripts/package.sh gives the package (scripts/source-files.sh
# --time) is the commit's, however the source of the commit is reached, in a
# small source of this project's scripts/source-files.sh and .gitignore
# committed at a fixed time:
# - a clone of it, its files as new as the clone, built through a symbolic
#   link to its parent folder as through its own path;
# - its release tree (`git archive`, every file with the commit's time) with
#   a newer file that .gitignore leaves out (a recording at the top, a
#   *.user file, compile_commands.json, files of the build folders); the
#   files listed there are those of the clone; a newer build folder kept
#   elsewhere and reached through a symbolic link (build, build-deb) leaves
#   the time too. A newer file that a checkout would hold (a recording below
#   the top, a changed source) does date the release tree, so that the check
#   cannot pass on a time that no file gives, whatever the user's own git
#   ignore file leaves out.
#   source_time.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/source-time.XXXXXX")
trap 'rm -rf "$root"' EXIT
failures=0
check() {
  local what=$1 want=$2 got=$3
  if [[ "$got" != "$want" ]]; then
    echo "FAILED: $what: $got, not $want" >&2
    failures=$((failures + 1))
  fi
}
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
# The tester's own git settings (a global excludes file) play no part.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

# The source, committed at a fixed time.
commit_time=1700000000
origin=$root/origin
mkdir -p "$origin/scripts" "$origin/resources"
cp "$source_dir/scripts/source-files.sh" "$origin/scripts/"
cp "$source_dir/.gitignore" "$source_dir/README.md" "$origin/"
echo "sound" > "$origin/resources/example.wav"
git -C "$origin" init -q
git -C "$origin" add -A
GIT_AUTHOR_DATE="@$commit_time +0000" GIT_COMMITTER_DATE="@$commit_time +0000" \
  git -C "$origin" commit -q -m "The source"
later=$((commit_time + 3600))

# A clone, its files with the time of the clone, in real/ and reached
# through link/ too.
mkdir "$root/real"
git clone -q "$origin" "$root/real/src"
ln -s real "$root/link"
check "the clone's time" "$commit_time" "$("$root/real/src/scripts/source-files.sh" --time)"
check "the clone's time through a symbolic link" "$commit_time" \
  "$("$root/link/src/scripts/source-files.sh" --time)"
check "the clone's time from within it through a symbolic link" "$commit_time" \
  "$(cd "$root/link/src" && scripts/source-files.sh --time)"
clone_files=$("$root/real/src/scripts/source-files.sh" | tr '\0' '\n' | LC_ALL=C sort | paste -sd ' ')
check "the files of the clone through a symbolic link" "$clone_files" \
  "$("$root/link/src/scripts/source-files.sh" | tr '\0' '\n' | LC_ALL=C sort | paste -sd ' ')"

# A user whose own ignore file leaves out what the project tracks: git reads
# it even without a global configuration. The release tree's time and files
# must not.
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config
mkdir -p "$XDG_CONFIG_HOME/git"
printf '*.md\n*.wav\n' > "$XDG_CONFIG_HOME/git/ignore"

# The release tree, each newer file in turn: "ignored" ones leave the
# commit's time, "source" ones give theirs.
release="$root/release tree"
mkdir "$release"
git -C "$origin" archive --format=tar HEAD | tar -xf - -C "$release"
[[ ! -e "$release/.git" ]] || { echo "FAILED: the release tree has a .git" >&2; exit 1; }
check "the release tree's time" "$commit_time" "$("$release/scripts/source-files.sh" --time)"
mkdir "$root/elsewhere"
while read -r kind file; do
  mkdir -p "$(dirname "$release/$file")"
  if [[ $kind == link ]]; then
    # A build folder on another disk: a link made after the commit, in place
    # of the (empty) folder the cases before left.
    rm -rf "$release/$file"
    ln -s "$root/elsewhere" "$release/$file"
    touch -h --date="@$later" "$release/$file"
  else
    [[ -e "$release/$file" ]] && cp -p "$release/$file" "$root/kept"
    echo "newer" >> "$release/$file"
    touch --date="@$later" "$release/$file"
  fi
  if [[ $kind == ignored || $kind == link ]]; then
    check "the release tree's time with a newer $file" "$commit_time" \
      "$("$release/scripts/source-files.sh" --time)"
    check "the files of the release tree with a newer $file" "$clone_files" \
      "$("$release/scripts/source-files.sh" | tr '\0' '\n' | LC_ALL=C sort | paste -sd ' ')"
    # Through a symbolic link to the tree as well.
    ln -sfn "$release" "$root/release-link"
    check "the release tree's time through a symbolic link with a newer $file" "$commit_time" \
      "$("$root/release-link/scripts/source-files.sh" --time)"
    rm "$release/$file"
  else
    check "the release tree's time with a newer $file" "$later" \
      "$("$release/scripts/source-files.sh" --time)"
    mv "$root/kept" "$release/$file"
  fi
done <<'EOF'
ignored take.wav
ignored Ruvo.pro.user
ignored scripts/ruvo.creator.user
ignored compile_commands.json
ignored build/compile_commands.json
ignored build/Testing/Temporary/LastTest.log
ignored build-deb/package/install.log
link build
link build-deb
source resources/example.wav
source README.md
EOF

[[ $failures -eq 0 ]] || exit 1
echo "a clone reached through a symbolic link and a release tree with newer ignored files or build links take the commit's time"
