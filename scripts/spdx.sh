#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project starts with its licence identifier:
#   // SPDX-License-Identifier: GPL-3.0-or-later   C and C++ sources and headers
#   # SPDX-License-Identifier: GPL-3.0-or-later    CMake files, shell and Python scripts
# A script's "#!" line stays first (and a Python coding line right after it).
# Data, translations, .ui/.qrc XML, help pages and Markdown carry none.
# The files looked at are those git knows or would add (build folders and
# other ignored files are left out).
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

missing=0
while IFS= read -r -d '' file; do
  # Test data stands as the tests need it, line for line.
  [[ "$file" == tests/data/* ]] && continue
  comment_of "$file"
  [[ -n "$mark" && -f "$file" ]] || continue
  has_tag "$file" && continue
  if $check; then
    echo "$file"
    missing=$((missing + 1))
  else
    add_tag "$file" "$mark $tag"
    echo "added: $file"
  fi
done < <(git ls-files -z --cached --others --exclude-standard)

if $check && ((missing > 0)); then
  echo "$missing source file(s) without \"$tag\" (scripts/spdx.sh adds it)" >&2
  exit 1
fi
exit 0
