#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# packaging/copyright is a right copyright file for a Debian source package
# made from the source: a source package (dpkg-source -b, format
# "3.0 (native)") of the files scripts/source-files.sh lists, its debian/
# made from packaging/ (control, copyright, the changelog with the given
# version), on which lintian's checks of the copyright file (the
# machine-readable format, its Files patterns against the source's files,
# the licence paragraphs) find nothing, pedantic findings included; and all
# of lintian's checks (pedantic and experimental ones too) find no error in
# it. So that the check cannot pass on a lintian that no longer looks, the
# same copyright file in a source package of one file must make lintian name
# the patterns that match nothing there, and a help page of one long line
# (as a minified, generated file has) beside it an error: its source is
# missing.
#   source_copyright.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$(cd "$1" && pwd)
version=$2

root=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/source-copyright.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

checks=debian/copyright,debian/copyright/dep5,debian/copyright/dep5/components,debian/copyright/apache-notice

# A source package of the tree in DIR (its files already there) with
# debian/ from packaging/; prints the path of its .dsc.
source_package() {
  local dir=$1
  mkdir -p "$dir/debian/source"
  cp "$source_dir/packaging/control" "$source_dir/packaging/copyright" "$dir/debian/"
  sed -e "s/@VERSION@/$version/" -e 's/@DATE@/Thu, 01 Jan 2026 00:00:00 +0000/' \
    "$source_dir/packaging/changelog.in" > "$dir/debian/changelog"
  echo "3.0 (native)" > "$dir/debian/source/format"
  (cd "$(dirname "$dir")" && dpkg-source -b "$(basename "$dir")" > /dev/null) \
    || fail "dpkg-source -b in $dir"
  echo "$(dirname "$dir")/ruvo_$version.dsc"
}
# lintian's findings on the copyright file of a source package.
findings() {
  lintian --pedantic --display-info --check-part "$checks" --fail-on none "$1" 2> "$root/lintian.err" \
    || { cat "$root/lintian.err" >&2; fail "lintian on $1"; }
}
# lintian's errors on a source package, all its checks run.
errors() {
  lintian --pedantic --display-info --display-experimental --fail-on none "$1" > "$root/lintian.out" \
    2> "$root/lintian.err" || { cat "$root/lintian.err" >&2; fail "lintian on $1"; }
  grep '^E: ' "$root/lintian.out" || true
}

# The source.
tree=$root/tree/ruvo-$version
mkdir -p "$tree"
"$source_dir/scripts/source-files.sh" \
  | (cd "$source_dir" && while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done) \
  | (cd "$source_dir" && tar --null --no-recursion -T - -cf -) \
  | tar -xf - -C "$tree"
[[ ! -e "$tree/debian" ]] || fail "the source has a debian/ of its own"
dsc=$(source_package "$tree")
out=$(findings "$dsc")
[[ -z "$out" ]] || { echo "$out" >&2; fail "lintian's findings on the copyright file above"; }
out=$(errors "$dsc")
[[ -z "$out" ]] || { echo "$out" >&2; fail "lintian's errors on the source package above"; }

# A source package of one file: the stanzas of the source's other files
# match nothing in it.
small=$root/small/ruvo-$version
mkdir -p "$small"
cp "$source_dir/README.md" "$small/"
mkdir -p "$small/resources/help/HTML"
{ printf '<!DOCTYPE html><html><head><title>Page</title></head><body>'
  for _ in $(seq 60); do printf '<p>A paragraph of the page.</p>'; done
  printf '</body></html>\n'; } > "$small/resources/help/HTML/page.htm"
dsc=$(source_package "$small")
out=$(findings "$dsc")
grep -q "superfluous-file-pattern tests/data/midi/\*" <<<"$out" \
  || { echo "${out:-(nothing)}" >&2; fail "lintian does not name a pattern that matches nothing"; }
out=$(errors "$dsc")
grep -q "source-is-missing \[resources/help/HTML/page.htm\]" <<<"$out" \
  || { echo "${out:-(nothing)}" >&2; fail "lintian does not name a help page of one long line without its source"; }
echo "lintian finds nothing in the copyright file of a source package of the source, and no error in the package"
