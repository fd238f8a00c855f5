#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package is the same bytes whatever the source's folder is
# called, whether it is a git checkout or a release tree, however often its
# build folders were used and whatever the build machine's clock says:
# - "first", a checkout of the source (the files of scripts/source-files.sh,
#   as they are now, so also of a source tree without .git, committed with
#   a fixed time): the package is built, then a new commit (no file changed,
#   only its time, two days ahead of the clock) and the package built again
#   in the used build-deb/;
# - "release tree", a release of that new commit as a distributor makes it
#   (`git archive`, unpacked into a folder whose name has a space) in which
#   the tests have run (build/ and build-asan/ hold files newer than the
#   release), the package built clean through a build-deb link to an empty
#   folder elsewhere, which stays a link; the .deb and .ddeb of the rebuild in
#   "first" and of the release tree must be identical (a time of the build
#   or of the build folders left in either, where the commit's belongs,
#   differs between the two);
# - in "release tree" again, after a build dependency changed (its version
#   in the recorded build-deb/build-dependencies.txt made another) and with
#   a file of the build changed as a build against the old dependency could
#   have made it (Localizations/German.qm, its time kept), the package is
#   built again: it must be the clean build's package, built through the
#   link, which stays; then build-deb made a link to a folder of other
#   files: the package script refuses it, naming it, and leaves the files.
# How the time is chosen (a checkout reached through a symbolic link, a
# release tree's files that .gitignore leaves out) tests/packaging/
# source_time.sh checks without a build.
# A difference is shown by diffoscope when it is installed, else by the
# files that differ. When lintian is installed, it must find nothing in
# them (pedantic findings included). Takes three full builds of the program
# and a rebuild (CMAKE_BUILD_PARALLEL_LEVEL jobs); without a compiler cache,
# which could hand one tree the other's objects. Installs what it needs
# first (scripts/deps.sh: git, which a release tree's machine may lack).
#   reproducible.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/reproducible.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$source_dir/scripts/deps.sh"
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER SOURCE_DATE_EPOCH
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid

# A checkout of the source as it is, committed at a fixed time.
checkout() {
  local dir=$1
  mkdir -p "$dir"
  "$source_dir/scripts/source-files.sh" \
    | (cd "$source_dir" && while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done) \
    | (cd "$source_dir" && tar --null --no-recursion -T - -cf -) \
    | tar -xf - -C "$dir"
  git -C "$dir" init -q
  git -C "$dir" add -A
  commit "$dir" 1700000000 "The source"
}
# A commit at the given time; with nothing changed, only the time is new.
commit() {
  GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$2 +0000" \
    git -C "$1" commit -q --allow-empty -m "$3"
}
# Builds the package in a checkout; its log goes beside the checkout.
package() {
  local dir=$1 log=$2
  "$dir/scripts/package.sh" > "$log" 2>&1 || { tail -n 50 "$log" >&2; fail "scripts/package.sh in \"$dir\""; }
}

# The packages of two build folders are identical (named by what was built
# in each).
compare() {
  local first_dir=$1 first_what=$2 second_dir=$3 second_what=$4 differs=0 pattern a b
  for pattern in 'ruvo_*.deb' 'ruvo-dbgsym_*.ddeb'; do
    # shellcheck disable=SC2206
    a=("$first_dir"/$pattern) b=("$second_dir"/$pattern)
    [[ ${#a[@]} -eq 1 && -f "${a[0]}" && ${#b[@]} -eq 1 && -f "${b[0]}" ]] || fail "no single $pattern in both build folders"
    [[ "$(basename "${a[0]}")" == "$(basename "${b[0]}")" ]] || fail "names differ: ${a[0]##*/} and ${b[0]##*/}"
    if ! cmp -s "${a[0]}" "${b[0]}"; then
      differs=1
      echo "differs: ${a[0]##*/} ($first_what, $second_what)" >&2
      if command -v diffoscope > /dev/null; then
        diffoscope --no-progress --text - "${a[0]}" "${b[0]}" | head -n 200 >&2 || true
      else
        rm -rf "$root/a" "$root/b"
        dpkg-deb -R "${a[0]}" "$root/a"
        dpkg-deb -R "${b[0]}" "$root/b"
        diff -rq "$root/a" "$root/b" >&2 || true
      fi
    fi
  done
  [[ $differs -eq 0 ]] || fail "the packages differ ($first_what, $second_what)"
}

first=$root/first
checkout "$first"
package "$first" "$root/first-1.log"
# Two days ahead of the clock.
later=$(($(date +%s) + 2 * 86400))
commit "$first" "$later" "Later"
package "$first" "$root/first-2.log"

# The release of the new commit, every file with the commit's time, after
# the tests ran in it: files of the build folders newer than the release.
release="$root/release tree"
mkdir "$release"
git -C "$first" archive --format=tar HEAD | tar --warning=no-timestamp -xf - -C "$release"
[[ -f "$release/scripts/package.sh" && ! -e "$release/.git" ]] || fail "no release tree of \"first\""
mkdir -p "$release/build/Testing/Temporary" "$release/build-asan"
touch --date="@$((later + 3600))" "$release/build/Testing/Temporary/LastTestsDisabled.log" \
  "$release/build-asan/CMakeCache.txt"
# Its build-deb a link to an empty folder on another disk.
mkdir -p "$root/disk/deb"
ln -s "$root/disk/deb" "$release/build-deb"
package "$release" "$root/release.log"
[[ -L "$release/build-deb" ]] || fail "the link build-deb in \"release tree\" is gone"
compare "$first/build-deb" "a rebuild in first/" "$release/build-deb" "a clean build in \"release tree\"/"
mkdir "$root/clean"
cp "$release"/build-deb/ruvo_*.deb "$release"/build-deb/ruvo-dbgsym_*.ddeb "$root/clean/"

# A build dependency changed since the build, and a file of the build that
# was made with the old one.
record="$release/build-deb/build-dependencies.txt"
[[ -s "$record" ]] || fail "no recorded build dependencies in \"release tree\"/build-deb/"
sed -i '1s/ [^ ]*$/ 0~changed/' "$record"
qm="$release/build-deb/share/ruvo/Resources/Localizations/German.qm"
[[ -f "$qm" ]] || fail "no $qm"
cp -p "$qm" "$root/German.qm"
printf 'made with the old dependency' >> "$qm"
touch -r "$root/German.qm" "$qm"
package "$release" "$root/release-2.log"
[[ -L "$release/build-deb" ]] || fail "the link build-deb in \"release tree\" is gone after a build afresh"
compare "$release/build-deb" "a rebuild in \"release tree\"/ after a build dependency changed" \
        "$root/clean" "its clean build"
# A link to a folder of other files: refused with its name, the files kept.
mkdir "$root/photos"
echo "photo" > "$root/photos/a.jpg"
ln -sfn "$root/photos" "$release/build-deb"
if "$release/scripts/package.sh" > "$root/refused.log" 2>&1; then
  fail "a build-deb link to a folder of other files was built in"
fi
grep -qF "$root/photos" "$root/refused.log" || { cat "$root/refused.log" >&2; fail "the refusal does not name the folder"; }
[[ "$(ls -A "$root/photos")" == "a.jpg" ]] || fail "the folder of other files was changed: $(ls -A "$root/photos")"
packages=("$root"/clean/ruvo_*.deb "$root"/clean/ruvo-dbgsym_*.ddeb)

if command -v lintian > /dev/null; then
  lintian --display-info --pedantic --fail-on error,warning,info,pedantic "${packages[@]}" || fail "lintian's findings above"
fi
echo "a rebuild after a new commit ahead of the clock, a clean build of its release in a folder named with a"
echo "space after the tests ran there and a rebuild after a changed build dependency give identical packages"
