#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the program (CPack) in build-deb/, with
# Debian's build flags (hardening included), and prints its path. Its
# dependencies are the Debian packages the program needs at run time.
#   scripts/package.sh           build-deb/ruvo_<version>_<arch>.deb
# Install it with `apt-get install ./build-deb/ruvo_*.deb`. When lintian is
# installed, its findings on the package are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build-deb
# dpkg-buildflags: the compiler and linker flags Debian builds its packages
# with, every hardening option on (bindnow too).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not the preprocessor's CPPFLAGS.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# Given explicitly, so that a changed flag reaches an existing build folder.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/ruvo_*.deb
(cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/ruvo_*.deb)
# Debian's package checker, when installed, lists what it finds.
if command -v lintian > /dev/null; then
  lintian --info "$deb" || true
fi
echo "$deb"
