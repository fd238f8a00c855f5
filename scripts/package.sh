#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the program in build-deb/ as Debian's own tools
# would, and prints its path:
# - Debian's build flags (dpkg-buildflags, every hardening option on) and no
#   optimisation of ours on top of them; debug information (-g) kept;
# - the program stripped as dh_strip strips it, its debug symbols in the
#   package ruvo-dbgsym beside it (/usr/lib/debug/.build-id/, a .ddeb);
# - the control files made by dpkg-gencontrol from packaging/control, with
#   the libraries' packages found by dpkg-shlibdeps and the version of the
#   JUCE modules compiled into the program (Built-Using);
# - reproducible: SOURCE_DATE_EPOCH (when not set, the time of the last
#   commit, or in a release tree without .git the newest time of its
#   sources) stands for every time in the package (file times, the compiler's
#   __DATE__, the help collection, the dates of the changelog, the manual
#   page and the metainfo) and the name of the checkout's folder leaves no
#   trace, so that two clean checkouts of one commit, or a checkout and a
#   release tree of it (`git archive`, with a used build/), give identical
#   packages, and a rebuild in a used build-deb/ after a new commit gives the
#   package of a clean checkout (what records the time is made again when it
#   changes). A commit time ahead of the build machine's clock is no
#   exception. The versions of the installed build dependencies (those of
#   packaging/control's Build-Depends and of build-essential, with all they
#   depend on) are recorded in build-deb/build-dependencies.txt: when one
#   has changed since (a system update), build-deb/ is built afresh, as
#   make would keep what it compiled against the old headers, and so it is
#   after a build that did not end (killed), as make would keep what a
#   killed compiler or linker half wrote: what package builds left there
#   (build-deb/build-files.list; in a folder of the previous release, which
#   kept no list, everything) is removed, nothing else.
#   build-deb may be a link to a folder elsewhere: the link stays and the
#   build goes there. A build-deb that holds anything else, or that is no
#   folder, is refused with its name (scripts/package-folder.sh).
#   tests/packaging/reproducible.sh checks these, and
#   tests/packaging/build_folder.sh the choice of what is removed.
#   scripts/package.sh   build-deb/ruvo_<version>_<arch>.deb and
#                        build-deb/ruvo-dbgsym_<version>_<arch>.ddeb
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel build jobs (default:
# the number of processors). Install the package with
# `apt-get install ./build-deb/ruvo_*.deb`. When lintian is installed, its
# findings on the packages (pedantic ones too) are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/deps.sh
build=build-deb

# The installed versions of the build dependencies and of everything they
# depend on, one "package version" a line.
build_dependencies() {
  local names
  # Build-Depends without versions, architectures and alternatives' bars.
  names=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
               on && /^[ \t]/ { print; next } { on = 0 }' packaging/control \
            | tr ',|' '\n\n' | sed 's/[[(<].*//; s/:any//' | awk 'NF { print $1 }')
  [[ -n "$names" ]] || { echo "packaging/control: no Build-Depends" >&2; return 1; }
  # shellcheck disable=SC2086
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances build-essential libc6-dev gcc g++ make dpkg-dev $names \
    | grep -v -e '^ ' -e '^<' | LC_ALL=C sort -u \
    | xargs dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' 2> /dev/null \
    | awk '$1 == "ii" { print $2, $3 }' || true
}
dependencies=$(build_dependencies)
[[ -n "$dependencies" ]] || { echo "no build dependency is installed" >&2; exit 1; }
# build-deb/ may be a link to a folder elsewhere (another disk): the link
# stays, the build goes there, and a build afresh removes there only what
# package builds left (scripts/package-folder.sh).
source scripts/package-folder.sh
package_folder_prepare "$build" "$dependencies" || exit 1
# What this build leaves is recorded when it ends, however it ends; a build
# killed before (SIGKILL) leaves the record that it runs.
trap 'package_folder_note "$build"' EXIT
# CMake gets the folder by its own name, links resolved: the paths it makes
# relative between the build and the source (the generated sources'
# includes) then lead where they should wherever the folder is.
cmake_build=$(cd -- "$build" && pwd -P)

# The time of the release (scripts/source-files.sh --time): the last
# commit's, however the checkout is reached, or outside a git checkout (a
# release tarball, `git archive`) the newest time of the files a checkout
# would hold, so that the build folders (build/ of the tests, build-deb/
# itself) and the other files .gitignore leaves out (recordings at the top,
# an IDE's *.user files) leave no trace. `git archive` gives every file the
# commit's time: its tree packages as a checkout of that commit does.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH=$(scripts/source-files.sh --time)
fi
export SOURCE_DATE_EPOCH

# dpkg-buildflags: the compiler and linker flags Debian builds its packages
# with (-g -O2, the hardening options). Its map of this folder's name to "."
# (-ffile-prefix-map=<folder>=.) is left out: dpkg-buildflags drops it for a
# folder whose name has a space or another character a shell would need
# quoted, and in CMake's flags a space would split it. The build maps the
# source folder itself (RUVO_FILE_PREFIX_MAP), as one option, whatever its
# name, and the build folder too, wherever a build-deb link puts it.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not the preprocessor's CPPFLAGS.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The build type adds only -DNDEBUG to Debian's flags (Release would append
# -O3). Flags given explicitly, so that a changed flag reaches an existing
# build folder.
cmake -S . -B "$cmake_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DRUVO_FILE_PREFIX_MAP=ON \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO=-DNDEBUG -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-DNDEBUG
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$cmake_build"

# The folder Debian's tools work in: debian/ holds what they read (control,
# changelog, substvars) and the packages' trees, ruvo (the installation) and
# ruvo-dbgsym.
src=$top/$build/package
pkg=$src/debian/ruvo
dbg=$src/debian/ruvo-dbgsym
rm -rf "$src"
mkdir -p "$src/debian"
DESTDIR=$pkg cmake --install "$cmake_build" --prefix /usr > "$src/install.log"

# The doc folder: Debian's "copyright" (it points to the licence text in
# /usr/share/common-licenses/GPL-3, so LICENSE stays out) and the changelog.
# The copyright file is the source's (packaging/copyright) followed by the
# notice of what the build compiles in from other sources, the JUCE modules
# (packaging/copyright-compiled-in).
doc=$pkg/usr/share/doc/ruvo
rm "$doc/LICENSE"
{ cat packaging/copyright; echo; cat packaging/copyright-compiled-in; } > "$doc/copyright"
gzip -9nc "$build/packaging/changelog" > "$doc/changelog.gz"

# The program's debug symbols into the debug package, named by its build id;
# the program stripped (and without the compiler's .comment and .note
# sections), pointing to them.
program=$pkg/usr/bin/ruvo
build_id=$(LC_ALL=C readelf -n "$program" | sed -n 's/^ *Build ID: *\([0-9a-f]\+\)$/\1/p')
[[ -n "$build_id" ]] || { echo "no build id in $program" >&2; exit 1; }
debug=$dbg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
mkdir -p "$(dirname "$debug")" "$dbg/usr/share/doc"
objcopy --only-keep-debug --compress-debug-sections "$program" "$debug"
strip --remove-section=.comment --remove-section=.note "$program"
objcopy --add-gnu-debuglink="$debug" "$program"
ln -s ruvo "$dbg/usr/share/doc/ruvo-dbgsym"
# Modes as a packager's umask gives them, whatever the local one.
chmod -R u=rwX,go=rX "$pkg" "$dbg"
chmod 0644 "$debug"

# The control files.
cp packaging/control "$src/debian/control"
cp "$build/packaging/changelog" "$src/debian/changelog"
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' juce-modules-source)
mkdir -p "$pkg/DEBIAN" "$dbg/DEBIAN"
(
  cd "$src"
  dpkg-shlibdeps -Tdebian/ruvo.substvars debian/ruvo/usr/bin/ruvo
  echo "misc:Depends=" >> debian/ruvo.substvars
  echo "misc:Built-Using=$built_using" >> debian/ruvo.substvars
  dpkg-gencontrol -pruvo -P"$pkg" -Tdebian/ruvo.substvars -fdebian/files
  dpkg-gencontrol -pruvo -P"$dbg" -Tdebian/ruvo.substvars -fdebian/files \
    -DPackage=ruvo-dbgsym -DPackage-Type=ddeb -DSection=debug -DPriority=optional \
    "-DDepends=ruvo (= $version)" "-DDescription=debug symbols for ruvo" \
    -DAuto-Built-Package=debug-symbols "-DBuild-Ids=$build_id" \
    -UPre-Depends -URecommends -USuggests -UEnhances -UProvides -UConflicts -UReplaces -UBreaks \
    -UBuilt-Using -UHomepage
)
for tree in "$pkg" "$dbg"; do
  (cd "$tree" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z \
     | xargs -0 -r md5sum > DEBIAN/md5sums)
  chmod 0755 "$tree/DEBIAN"
  chmod 0644 "$tree"/DEBIAN/*
done
# Every time in both trees (the folders themselves, DEBIAN/ and the control
# files included) the release's: dpkg-deb only lowers newer times to
# SOURCE_DATE_EPOCH, so that with a release time ahead of the clock the time
# of the build would stay; and files from the checkout keep the checkout's.
find "$pkg" "$dbg" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# The packages: owned by root, every time clamped to SOURCE_DATE_EPOCH.
rm -f "$build"/ruvo_*.deb "$build"/ruvo-dbgsym_*.ddeb
deb=$build/ruvo_${version}_${arch}.deb
ddeb=$build/ruvo-dbgsym_${version}_${arch}.ddeb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" > /dev/null
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$ddeb" > /dev/null

# Debian's package checker, when installed, lists what it finds.
if command -v lintian > /dev/null; then
  lintian --pedantic --info "$deb" "$ddeb" || true
fi
echo "$deb"
