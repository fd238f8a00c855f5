#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package is the same bytes whatever the source's folder is
# called, whether it is a git checkout or a release tree, however often its
# build folders were used and whatever the build machine's clock says:
# - "first", a checkout of the source (the files of scripts/source-files.sh,
#   as they are now, so also of a source tree without .git, committed with
#   a fixed time): a build of the package killed with SIGKILL (with every
#   process it started) once it has compiled a file, then the package built
#   (afresh, as the killed build never ended); then a new commit (no file
#   changed, only its time, two days ahead of the clock), build-deb/ made
#   what the previous release's script left (which wrote no
#   build-files.list) and the package built again in it: the build goes on
#   there and counts all of it as its own;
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
#   built again: with the user's files named as the records begin
#   (build-dependencies.txt.before-upgrade, build-files.list.orig) in the
#   folder it is refused, naming them, and they stay; moved away, it must be
#   the clean build's package, built through the link, which stays; then
#   build-deb made a link to a folder of other files: the package script
#   refuses it, naming it, and leaves the files.
# How the time is chosen (a checkout reached through a symbolic link, a
# release tree's files that .gitignore leaves out) tests/packaging/
# source_time.sh checks without a build.
# A difference is shown by diffoscope when it is installed, else by the
# files that differ. When lintian is installed, it must find nothing in
# them (pedantic findings included). Takes a build killed midway, three full
# builds of the program and a rebuild (CMAKE_BUILD_PARALLEL_LEVEL jobs);
# without a compiler cache,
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
# A build killed with SIGKILL, every process of it, once it has compiled a
# file of the program (not one of CMake's tests of the compiler), while the
# compiler writes others: nothing of it runs again, its end is not recorded.
# It runs in a process group of its own (job control).
set -m
"$first/scripts/package.sh" > "$root/first-killed.log" 2>&1 &
killed=$!
set +m
until [[ -n "$(find "$first/build-deb" -path '*/CMakeFiles/ruvo*.dir/*' -name '*.o' -print -quit 2> /dev/null)" ]]; do
  kill -0 "$killed" 2> /dev/null || { tail -n 50 "$root/first-killed.log" >&2; fail "the build to kill ended first"; }
  sleep 0.5
done
kill -KILL -- "-$killed"
wait "$killed" && fail "the build to kill was not killed"
# Until no process of it is left to write into build-deb/ (a zombie is
# reaped by whoever adopted it).
while ps -eo pgid=,stat= | awk -v g="$killed" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; do
  sleep 0.2
done
package "$first" "$root/first-1.log"
grep -qF "did not end: building afresh" "$root/first-1.log" || fail "the build after a killed one was not built afresh"
# Two days ahead of the clock.
later=$(($(date +%s) + 2 * 86400))
commit "$first" "$later" "Later"
# build-deb/ as the previous release's script left it: the same files, as
# its build was the same, with the record of the dependencies and no list.
rm "$first/build-deb/build-files.list"
package "$first" "$root/first-2.log"
! grep -qF "afresh" "$root/first-2.log" || fail "the previous release's build-deb/ was built afresh"
# ... now listed whole: all of it is the builds'.
diff <(cd "$first/build-deb" && find . -mindepth 1 -printf '%P\n' | grep -vx -e build-files.list -e build-dependencies.txt | LC_ALL=C sort) \
     <(tr '\0' '\n' < "$first/build-deb/build-files.list" | LC_ALL=C sort) >&2 \
  || fail "the previous release's build-deb/ is not listed whole as the builds' (< not listed, > listed)"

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
# The user's files named as the records begin: refused with their names,
# kept.
user_files=(build-dependencies.txt.before-upgrade build-files.list.orig)
cp "$record" "$release/build-deb/${user_files[0]}"
echo "mine" > "$release/build-deb/${user_files[1]}"
if "$release/scripts/package.sh" > "$root/named.log" 2>&1; then
  fail "a build-deb holding the user's files named like the records was built in afresh"
fi
for file in "${user_files[@]}"; do
  grep -qF "$file" "$root/named.log" || { cat "$root/named.log" >&2; fail "the refusal does not name $file"; }
  [[ -f "$release/build-deb/$file" ]] || fail "the user's $file was removed"
  mv "$release/build-deb/$file" "$root/"
done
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
echo "a build after a killed one, a rebuild after a new commit ahead of the clock in the previous release's folder,"
echo "a clean build of its release in a folder named with a space after the tests ran there and a rebuild after a"
echo "changed build dependency give identical packages"
