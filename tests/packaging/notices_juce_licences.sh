#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The notices check (check_notices.py) holds the JUCE files a build compiled
# against the package's copyright file (packaging/copyright followed by
# packaging/copyright-compiled-in): in a build folder whose dependency file
# names juce_core's table of MIME types (not under the ISC licence), the
# check fails and names both of its files while the copyright file calls
# them ISC, and passes them once a stanza of their own gives their terms; a
# build of ISC files only passes. The copyright files and what else the check reads
# are copies of the source's.
#   notices_juce_licences.sh PYTHON SOURCE_DIR JUCE_MODULES_DIR
set -euo pipefail
python=$1
source_dir=$(cd "$2" && pwd)
modules=$3

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/notices.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tree=$root/source
for f in dialogs/aboutbox.cpp packaging/copyright packaging/copyright-compiled-in packaging/control packaging/changelog.in packaging/ruvo.1.in \
         THIRD-PARTY.md platform/CMakeLists.txt platform/softsynth.cpp foundation/version.cpp \
         resources/desktop/ruvo.metainfo.xml.in; do
  mkdir -p "$tree/$(dirname "$f")"
  cp "$source_dir/$f" "$tree/$f"
done

# A build folder whose one object was compiled from the given files.
build_of() {
  local build=$root/$1
  shift
  mkdir -p "$build/platform/CMakeFiles/ruvo_juce.dir"
  echo "JUCE_MODULES_DIR:INTERNAL=$modules" > "$build/CMakeCache.txt"
  {
    echo "platform/CMakeFiles/ruvo_juce.dir/juce_core.cpp.o: \\"
    for f in "$@"; do echo " $modules/$f \\"; done
    echo " /usr/include/stdio.h"
  } > "$build/platform/CMakeFiles/ruvo_juce.dir/juce_core.cpp.o.d"
  echo "$build"
}
# The check's findings on the JUCE files (its other findings are the
# source's, checked by package_notices).
juce_faults() {
  "$python" "$source_dir/tests/packaging/check_notices.py" "$tree" "$1" 2>&1 | grep -F "modules/juce_" || true
}

isc=(juce_core/juce_core.h juce_core/text/juce_String.cpp juce_core/native/../files/juce_File.cpp)
mime=(juce_core/files/juce_common_MimeTypes.h juce_core/files/juce_common_MimeTypes.cpp)

out=$(juce_faults "$(build_of isc "${isc[@]}")")
[[ -z "$out" ]] || fail "ISC files only, yet: $out"

out=$(juce_faults "$(build_of mime "${isc[@]}" "${mime[@]}")")
for f in "${mime[@]}"; do
  grep -qF "modules/$f is compiled in" <<<"$out" || fail "the check does not name modules/$f: ${out:-nothing found}"
done
[[ $(grep -c . <<<"$out") -eq 2 ]] || fail "the check names more than the two files: $out"

cat >> "$tree/packaging/copyright-compiled-in" <<'EOF'

Files: modules/juce_core/files/juce_common_MimeTypes.*
Copyright: 2020, 2022 Raw Material Software Limited
License: GPL-3
EOF
out=$(juce_faults "$root/mime")
[[ -z "$out" ]] || fail "the files have a stanza of their own, yet: $out"
echo "the notices check names the compiled JUCE files that are not under the ISC licence"
