#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts/package.sh does with the folder it builds in before a build
# (scripts/package-folder.sh), without a build: a few files stand for what a
# build leaves.
# - build-deb a link to an empty folder elsewhere, then to that folder after
#   a build against other dependencies: the build goes there, the link stays
#   a link, and a build afresh removes what the builds left there, not what
#   links in it point to;
# - a folder holding what no build left (beside an older build, or only
#   other files): refused with its name, every file kept; with unchanged
#   dependencies the build goes on beside such a file and never counts it as
#   its own;
# - build-deb a file, a named pipe, a device, a link to a pipe, a link into
#   a folder that does not exist, and a record that is a pipe: refused
#   without waiting on the pipe, each left as it is;
# - a folder the previous release's script left (a record, no list): built
#   on, all of it the builds', built afresh once a dependency changed;
# - a build killed with SIGKILL: the next built afresh, what was beside the
#   build before it still no build's;
# - the user's files named as the records begin: kept, named in a refusal.
#   build_folder.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/build-folder.XXXXXX")
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Prepares build-deb in the tree for dependencies $2, as scripts/package.sh
# does, and when that is accepted makes what a build would; the messages go
# to $root/said.
build() {
  local tree=$1 dependencies=$2
  (
    cd "$tree"
    # shellcheck source=scripts/package-folder.sh
    source "$source_dir/scripts/package-folder.sh"
    package_folder_prepare build-deb "$dependencies" || exit 1
    # As a build in a used folder, only what is missing.
    mkdir -p build-deb/app/CMakeFiles build-deb/package/debian
    [[ -e build-deb/CMakeCache.txt ]] || echo "cache" > build-deb/CMakeCache.txt
    [[ -e build-deb/app/CMakeFiles/main.o ]] || echo "object" > build-deb/app/CMakeFiles/main.o
    echo "deb" > build-deb/ruvo_1_amd64.deb
    ln -sfn "$root/outside" build-deb/package/outside
    package_folder_note build-deb
  ) 2> "$root/said"
}
said() { cat "$root/said"; }
# A build against dependencies $3 is refused, and the refusal names $4.
expect_refused_with() {
  local what=$1 tree=$2 dependencies=$3 name=$4
  if build "$tree" "$dependencies"; then
    fail "$what: accepted"
  elif ! grep -qF "$name" "$root/said"; then
    fail "$what: the refusal does not name $name: $(said)"
  fi
}
# ... against dependencies no build here was made with.
expect_refused() {
  expect_refused_with "$1" "$2" "other dependencies" "$3"
}

mkdir "$root/outside"
echo "kept" > "$root/outside/file"

# A link to an empty folder elsewhere.
tree=$root/tree
mkdir -p "$tree" "$root/disk/deb"
ln -s "$root/disk/deb" "$tree/build-deb"
build "$tree" "dependencies 1" || fail "a link to an empty folder: refused: $(said)"
[[ -L "$tree/build-deb" ]] || fail "a link to an empty folder: the link is gone"
[[ -f "$root/disk/deb/ruvo_1_amd64.deb" ]] || fail "a link to an empty folder: not built where it points"
[[ "$(cat "$root/disk/deb/build-dependencies.txt")" == "dependencies 1" ]] \
  || fail "a link to an empty folder: no record"

# Unchanged dependencies: what is there stays.
echo "used" > "$root/disk/deb/CMakeCache.txt"
echo "mine" > "$root/disk/deb/notes.txt"
build "$tree" "dependencies 1" || fail "unchanged dependencies: refused: $(said)"
[[ "$(cat "$root/disk/deb/CMakeCache.txt")" == "used" ]] || fail "unchanged dependencies: the build was removed"
[[ -f "$root/disk/deb/notes.txt" ]] || fail "unchanged dependencies: another file was removed"
# ... and the file beside the build is never the build's own.
expect_refused "a changed dependency beside another file" "$tree" "notes.txt"
grep -qF "$(cd "$tree" && pwd -P)/build-deb (a link to $root/disk/deb)" "$root/said" || fail "the refusal does not name the folder: $(said)"
for file in notes.txt CMakeCache.txt app/CMakeFiles/main.o ruvo_1_amd64.deb; do
  [[ -f "$root/disk/deb/$file" ]] || fail "a refused folder lost $file"
done
rm "$root/disk/deb/notes.txt"

# A folder of an older build: what the build left goes, the link stays and
# the file a link in it points to stays.
build "$tree" "dependencies 2" || fail "an older build: refused: $(said)"
grep -qF "building afresh" "$root/said" || fail "an older build: not said: $(said)"
[[ -L "$tree/build-deb" ]] || fail "an older build: the link is gone"
[[ "$(cat "$root/disk/deb/CMakeCache.txt")" == "cache" ]] || fail "an older build: its files were kept"
[[ "$(cat "$root/disk/deb/build-dependencies.txt")" == "dependencies 2" ]] || fail "an older build: the old record"
[[ -f "$root/outside/file" ]] || fail "an older build: the file a link in it points to was removed"
# Something put deep into a build's folder is not the build's.
echo "mine" > "$root/disk/deb/app/CMakeFiles/notes.txt"
expect_refused "another file inside a build's folder" "$tree" "app/CMakeFiles/notes.txt"
[[ -f "$root/disk/deb/app/CMakeFiles/main.o" ]] || fail "a refused folder lost the build's files"

# A link to a folder of other files.
other=$root/tree-other
mkdir -p "$other" "$root/photos"
echo "photo" > "$root/photos/a.jpg"
ln -s "$root/photos" "$other/build-deb"
expect_refused "a folder of other files" "$other" "a.jpg"
[[ -L "$other/build-deb" && -f "$root/photos/a.jpg" ]] || fail "a folder of other files: changed"
[[ ! -e "$root/photos/build-dependencies.txt" ]] || fail "a folder of other files: written into"

# No folder under the name.
odd=$root/tree-odd
mkdir -p "$odd"
check_odd() {
  local what=$1 kind=$2
  expect_refused "$what" "$odd" "build-deb"
  grep -qF "$kind" "$root/said" || fail "$what: not said to be $kind: $(said)"
}
echo "text" > "$odd/build-deb"
check_odd "a file" "a file"
[[ "$(cat "$odd/build-deb")" == "text" ]] || fail "a file: changed"
rm "$odd/build-deb"
mkfifo "$odd/build-deb"
check_odd "a named pipe" "a named pipe"
[[ -p "$odd/build-deb" ]] || fail "a named pipe: changed"
rm "$odd/build-deb"
mkfifo "$root/pipe"
ln -s "$root/pipe" "$odd/build-deb"
check_odd "a link to a named pipe" "a named pipe"
[[ -L "$odd/build-deb" && -p "$root/pipe" ]] || fail "a link to a named pipe: changed"
rm "$odd/build-deb"
if mknod "$odd/build-deb" c 1 3 2> /dev/null; then
  check_odd "a device" "a device"
  [[ -c "$odd/build-deb" ]] || fail "a device: changed"
  rm "$odd/build-deb"
else
  echo "(no device made: not allowed here)"
fi
ln -s "$root/unplugged/disk/deb" "$odd/build-deb"
check_odd "a link into a folder that does not exist" "unplugged"
[[ -L "$odd/build-deb" && ! -e "$root/unplugged" ]] || fail "a link into a folder that does not exist: changed"
rm "$odd/build-deb"
# A link to a folder not made yet, on a disk that is there: it is made.
ln -s "$root/disk/new" "$odd/build-deb"
build "$odd" "dependencies 1" || fail "a link to a folder to make: refused: $(said)"
[[ -L "$odd/build-deb" && -f "$root/disk/new/ruvo_1_amd64.deb" ]] || fail "a link to a folder to make: not built there"
# A record that is a pipe is no record, and is not the build's.
rm "$root/disk/new/build-dependencies.txt"
mkfifo "$root/disk/new/build-dependencies.txt"
expect_refused "a record that is a pipe" "$odd" "build-dependencies.txt"
[[ -p "$root/disk/new/build-dependencies.txt" ]] || fail "a record that is a pipe: changed"

# A list that is a pipe is refused even with unchanged dependencies: the
# build would write its new list where the pipe is.
piped=$root/tree-piped
mkdir -p "$piped"
build "$piped" "dependencies 1" || fail "a folder to pipe: refused: $(said)"
rm "$piped/build-deb/build-files.list"
mkfifo "$piped/build-deb/build-files.list"
if build "$piped" "dependencies 1"; then
  fail "a list that is a pipe: accepted"
elif ! grep -qF "build-files.list" "$root/said"; then
  fail "a list that is a pipe: not named: $(said)"
fi
[[ -p "$piped/build-deb/build-files.list" ]] || fail "a list that is a pipe: changed"

# A folder the previous release's script left: it wrote the record (as
# below, its own lines) and no list, and removed the whole folder for a build
# afresh. Everything in it is the builds': with unchanged dependencies the
# build goes on there and counts it all as its own, so that a changed
# dependency later has it built afresh; a changed dependency at once does
# the same.
previous_build() {
  local tree=$1 dependencies=$2
  (
    cd "$tree"
    build=build-deb
    record=$build/build-dependencies.txt
    if [[ -d "$build" ]] && [[ "$(cat "$record" 2> /dev/null)" != "$dependencies" ]]; then
      rm -rf "$build"
    fi
    mkdir -p "$build"
    printf '%s\n' "$dependencies" > "$record"
    mkdir -p build-deb/app/CMakeFiles build-deb/package/debian
    echo "used" > build-deb/CMakeCache.txt
    echo "object" > build-deb/app/CMakeFiles/main.o
    echo "deb" > build-deb/ruvo_1_amd64.deb
  )
}
previous=$root/tree-previous
mkdir -p "$previous"
previous_build "$previous" "dependencies 1"
build "$previous" "dependencies 1" || fail "the previous release's folder: refused: $(said)"
[[ "$(cat "$previous/build-deb/CMakeCache.txt")" == "used" ]] || fail "the previous release's folder: not built on"
build "$previous" "dependencies 2" || fail "the previous release's folder after a changed dependency: refused: $(said)"
grep -qF "building afresh" "$root/said" || fail "the previous release's folder after a changed dependency: not said: $(said)"
[[ "$(cat "$previous/build-deb/CMakeCache.txt")" == "cache" ]] \
  || fail "the previous release's folder after a changed dependency: its files were kept"
rm -rf "$previous/build-deb"
previous_build "$previous" "dependencies 1"
build "$previous" "dependencies 2" || fail "the previous release's folder, a dependency changed since: refused: $(said)"
[[ "$(cat "$previous/build-deb/CMakeCache.txt")" == "cache" ]] \
  || fail "the previous release's folder, a dependency changed since: its files were kept"

# A build killed with SIGKILL: its end is never recorded, and a compiler or
# linker killed while writing leaves a file newer than its sources that make
# would take for made. The next build, dependencies unchanged, is built
# afresh; what was beside the build before it stays what no build left.
killed_build() {
  local tree=$1 dependencies=$2 status=0
  (
    cd "$tree"
    # shellcheck disable=SC2016
    bash -c 'source "$1/scripts/package-folder.sh"
             package_folder_prepare build-deb "$2" || exit 1
             trap "package_folder_note build-deb" EXIT
             mkdir -p build-deb/app/CMakeFiles
             echo "cache" > build-deb/CMakeCache.txt
             : > build-deb/app/CMakeFiles/half.o
             kill -9 $BASHPID' killed "$source_dir" "$dependencies"
    # Not the last command, so that this shell waits for it and says it was
    # killed into the messages, and its status is the killed build's.
    status=$?
    exit $status
  ) 2> "$root/said" || status=$?
  ((status == 137)) || fail "a build to kill in $tree: ended with $status: $(said)"
}
killed=$root/tree-killed
mkdir -p "$killed"
killed_build "$killed" "dependencies 1"
build "$killed" "dependencies 1" || fail "a first build killed: the next refused: $(said)"
grep -qF "building afresh" "$root/said" || fail "a first build killed: the next not built afresh: $(said)"
[[ ! -e "$killed/build-deb/app/CMakeFiles/half.o" ]] || fail "a first build killed: what it half made was kept"
killed_build "$killed" "dependencies 1"
build "$killed" "dependencies 1" || fail "a rebuild killed: the next refused: $(said)"
[[ ! -e "$killed/build-deb/app/CMakeFiles/half.o" ]] || fail "a rebuild killed: what it half made was kept"
echo "mine" > "$killed/build-deb/notes.txt"
build "$killed" "dependencies 1" || fail "a build beside another file: refused: $(said)"
killed_build "$killed" "dependencies 1"
expect_refused_with "a killed build beside another file" "$killed" "dependencies 1" "notes.txt"
[[ -f "$killed/build-deb/notes.txt" && -f "$killed/build-deb/app/CMakeFiles/half.o" ]] \
  || fail "a killed build beside another file: the refused folder changed"
rm "$killed/build-deb/notes.txt"
build "$killed" "dependencies 1" || fail "a killed build, the other file moved away: refused: $(said)"

# Files named as the records begin are the user's: kept beside a build, and
# named when they have a build afresh refused.
named=$root/tree-named
mkdir -p "$named"
build "$named" "dependencies 1" || fail "a folder to name files in: refused: $(said)"
cp "$named/build-deb/build-dependencies.txt" "$named/build-deb/build-dependencies.txt.before-upgrade"
echo "mine" > "$named/build-deb/build-files.list.orig"
build "$named" "dependencies 1" || fail "files named like the records: refused: $(said)"
expect_refused "files named like the records" "$named" "build-dependencies.txt.before-upgrade"
grep -qF "build-files.list.orig" "$root/said" || fail "files named like the records: not both named: $(said)"
[[ -f "$named/build-deb/build-dependencies.txt.before-upgrade" && -f "$named/build-deb/build-files.list.orig" ]] \
  || fail "files named like the records: removed"

# A plain folder: made, and built afresh the same way.
plain=$root/tree-plain
mkdir -p "$plain"
build "$plain" "dependencies 1" || fail "a plain folder: refused: $(said)"
build "$plain" "dependencies 2" || fail "a plain folder of an older build: refused: $(said)"
[[ -d "$plain/build-deb" && ! -L "$plain/build-deb" && -f "$plain/build-deb/ruvo_1_amd64.deb" ]] \
  || fail "a plain folder: not built in"

if ((failures > 0)); then
  exit 1
fi
echo "the build folder: built through links, built afresh removing only what builds left, refused when it holds" \
  "anything else or is no folder"
