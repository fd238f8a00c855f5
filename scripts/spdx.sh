#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project starts with its licence identifier:
#   // SPDX-License-Identifier: GPL-3.0-or-later   C and C++ sources and headers
#   # SPDX-License-Identifier: GPL-3.0-or-later    CMake files, shell and Python scripts
# A script's "#!" line stays first (and a Python coding line right after it).
# Data, translations, .ui/.qrc XML, help pages and Markdown carry none.
# The files looked at are those scripts/source-files.sh lists: in a git
# checkout those git knows or would add, in a tree without .git (a release)
# those a checkout would hold (every file that .gitignore and the build
# folders leave). No source file found fails the check.
#   scripts/spdx.sh           adds the line to every source file without it
#   scripts/spdx.sh --check   lists the files without it; exits 1 when any
set -euo pipefail
cd "$(dirname "$0")/.."

tag="SPDX-License-Identifier: GPL-3.0-or-later"

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: scripts/spdx.sh [--check]" >&2; exit 2 ;;
esac

# Bash built-ins only per file: the check runs under CTest on a busy machine,
# where every started process costs.

# The comment mark of a source file (into `mark`), empty for any other file.
comment_of() {
  case "$1" in
    *.cpp|*.cc|*.cxx|*.c|*.h|*.hpp) mark="//" ;;
    CMakeLists.txt|*/CMakeLists.txt|*.cmake|*.sh|*.py) mark="#" ;;
    *) mark="" ;;
  esac
}

coding_line='^#.*coding[:=]'

# True when the identifier is among the first three lines (after a "#!" line
# and a Python coding line).
has_tag() {
  local line n=0
  while ((n < 3)) && IFS= read -r line; do
    [[ "$line" == *"$tag"* ]] && return 0
    n=$((n + 1))
  done < "$1"
  return 1
}

# Rewrites the file in place (its mode stays) with the line after a "#!" line
# and a coding line (PEP 263 wants it on line 1 or 2), else first.
add_tag() {
  local file=$1 line=$2 keep=0 lines
  mapfile -t lines < "$file"
  if [[ "${lines[0]:-}" == "#!"* ]]; then
    keep=1
    [[ "${lines[1]:-}" =~ $coding_line ]] && keep=2
  elif [[ "${lines[0]:-}" =~ $coding_line ]]; then
    keep=1
  fi
  {
    ((keep > 0)) && printf '%s\n' "${lines[@]:0:keep}"
    printf '%s\n' "$line"
    ((${#lines[@]} > keep)) && printf '%s\n' "${lines[@]:keep}"
    true
  } > "$file"
}

# The list through a file, so that a failure to make it fails the script.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
scripts/source-files.sh > "$list"

missing=0
looked_at=0
while IFS= read -r -d '' file; do
  # Test data stands as the tests need it, line for line.
  [[ "$file" == tests/data/* ]] && continue
  comment_of "$file"
  [[ -n "$mark" && -f "$file" ]] || continue
  looked_at=$((looked_at + 1))
  has_tag "$file" && continue
  if $check; then
    echo "$file"
    missing=$((missing + 1))
  else
    add_tag "$file" "$mark $tag"
    echo "added: $file"
  fi
done < "$list"

if ((looked_at == 0)); then
  echo "no source file to look at (scripts/source-files.sh)" >&2
  exit 1
fi

if $check && ((missing > 0)); then
  echo "$missing source file(s) without \"$tag\" (scripts/spdx.sh adds it)" >&2
  exit 1
fi
exit 0
