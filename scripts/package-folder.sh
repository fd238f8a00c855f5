# SPDX-License-Identifier: GPL-3.0-or-later
# The folder scripts/package.sh builds in: build-deb/ itself, or the folder a
# link of that name points to (a bigger disk), which stays a link. Two
# records in the folder, and only these two names, say what the package
# builds left there and which versions of the build dependencies they were
# built against (build-dependencies.txt). The list (build-files.list, names
# NUL-separated) holds, once a build has ended, every file, link and folder
# below the folder but the records; while a build runs it holds an empty
# name first and then what was there before the build and no build had left,
# so that a build killed before its end (SIGKILL: nothing of it runs again)
# leaves a list that says so. The records are written anew beside
# themselves (NAME.new-XXXXXX) and then take their own places, never written
# into. A build afresh removes exactly what builds left; a folder that holds
# anything else (a record that is not a plain file too) is refused with its
# name and nothing in it is removed. Anything but a folder under the name (a
# file, a named pipe, a device, a link to one of them) is refused as it is.
# A folder is built afresh when its record is not of the dependencies
# installed, and when its last build did not end: a compiler or a linker
# killed while writing leaves a file newer than its sources, which make
# would take for made. A folder with a record and no list is one of the
# previous release, whose script recorded only the dependencies and removed
# the whole folder for a build afresh: all of it is the builds'.
# Sourced by scripts/package.sh (and its test); defines functions only:
#   package_folder_prepare FOLDER DEPENDENCIES
#       makes FOLDER ready for a build against DEPENDENCIES (the text to
#       record): keeps it when its record holds the same text and its last
#       build ended, else removes what earlier builds left; records that a
#       build runs; returns non-zero, saying why on stderr, when it refuses
#       the folder
#   package_folder_note FOLDER
#       records that the build ended, and what is below FOLDER now, except
#       what was there before package_folder_prepare that no build had left

package_folder_record_name=build-dependencies.txt
package_folder_list_name=build-files.list
# Paths below the folder that were there before this build and that no
# package build left, each as "/" and the path relative to the folder (a key
# never reads as a subscript of its own, such as "@").
declare -A package_folder_foreign=()

# The whole name, followed by " (a link to TARGET)" for a link.
package_folder_shown() {
  local name
  name=$(realpath -s -- "$1")
  if [[ -L "$1" ]]; then
    printf '%s (a link to %s)' "$name" "$(readlink -- "$1")"
  else
    printf '%s' "$name"
  fi
}

# Whether a path below the folder is one of the records.
package_folder_is_record() {
  [[ "$1" == "$package_folder_record_name" || "$1" == "$package_folder_list_name" ]]
}

# Whether a path below the folder is a record's new version that a build
# killed while writing it left (see package_folder_write): the builds' own,
# though no list may name it yet.
package_folder_is_new_record() {
  [[ "$1" =~ ^(.*)\.new-[A-Za-z0-9]{6}$ ]] && package_folder_is_record "${BASH_REMATCH[1]}"
}

# Writes stdin into the record $2 of the folder $1: into a new file beside it
# that then takes its place, so that nothing is written into what was there.
package_folder_write() {
  local new
  new=$(mktemp -- "$1/$2.new-XXXXXX") || return 1
  cat > "$new" && chmod 0644 -- "$new" && mv -f -T -- "$new" "$1/$2"
}

# Records in the folder $1 that a build runs: the list names, after an empty
# name, what no build left there.
package_folder_note_running() {
  local path foreign=()
  for path in "${!package_folder_foreign[@]}"; do
    [[ -e "$1$path" || -L "$1$path" ]] && foreign+=("${path#/}")
  done
  {
    printf '\0'
    ((${#foreign[@]} == 0)) || printf '%s\0' "${foreign[@]}"
  } | package_folder_write "$1" "$package_folder_list_name"
}

# Whether the record $1 is one a build wrote: a plain file of lines
# "package version".
package_folder_is_builds_record() {
  [[ -f "$1" && ! -L "$1" ]] && awk 'NF != 2 { bad = 1 } END { exit bad || NR == 0 }' "$1"
}

# What a path that is not a folder is, in words.
package_folder_kind() {
  if [[ -p "$1" ]]; then echo "a named pipe"
  elif [[ -S "$1" ]]; then echo "a socket"
  elif [[ -c "$1" || -b "$1" ]]; then echo "a device"
  elif [[ -f "$1" ]]; then echo "a file"
  else echo "not a folder"
  fi
}

# Every path below the folder, relative, children before their folder.
package_folder_paths() {
  find "$1" -mindepth 1 -depth -printf '%P\0'
}

package_folder_prepare() {
  local folder=$1 dependencies=$2 place path recorded=
  package_folder_foreign=()
  place=$folder
  if [[ -L "$folder" ]]; then
    # The folder it names, made when only its last part is missing (a link
    # into a disk that is not there stays unresolved: nothing is made).
    if ! place=$(readlink -f -- "$folder") || [[ -z "$place" ]]; then
      echo "$(package_folder_shown "$folder") leads to no folder: nothing was built." >&2
      return 1
    fi
    if [[ ! -e "$place" && ! -L "$place" ]] && ! mkdir -- "$place"; then
      echo "$(package_folder_shown "$folder") leads to no folder that can be made: nothing was built." >&2
      return 1
    fi
  elif [[ ! -e "$folder" ]]; then
    mkdir -- "$folder" || return 1
  fi
  if [[ ! -d "$place" ]]; then
    echo "$(package_folder_shown "$folder") is $(package_folder_kind "$place"), not a folder: nothing was built." >&2
    return 1
  fi

  # What earlier builds left, as they recorded it: named by the list of a
  # build that ended, all but what the list of a build that did not end names,
  # everything in a folder of the previous release (a record, no list). The
  # records are the builds' own only as plain files: anything else under
  # their names (a pipe would never end) is foreign, and the folder is
  # refused.
  local record=$place/$package_folder_record_name list=$place/$package_folder_list_name
  local state=none
  declare -A named=()
  if [[ -f "$list" && ! -L "$list" ]]; then
    state=ended
    local first=1
    while IFS= read -r -d '' path; do
      if ((first)) && [[ -z "$path" ]]; then
        state=running
      else
        named[/$path]=1
      fi
      first=0
    done < "$list"
  elif [[ ! -e "$list" && ! -L "$list" ]] && package_folder_is_builds_record "$record"; then
    state=previous
  fi
  local paths=() odd_record=0 own
  mapfile -d '' paths < <(package_folder_paths "$place")
  for path in "${paths[@]}"; do
    if package_folder_is_record "$path"; then
      if [[ ! -f "$place/$path" || -L "$place/$path" ]]; then
        package_folder_foreign[/$path]=1
        odd_record=1
      fi
      continue
    fi
    package_folder_is_new_record "$path" && continue
    case $state in
      ended) [[ -n "${named[/$path]+x}" ]] && own=1 || own=0 ;;
      running) [[ -n "${named[/$path]+x}" ]] && own=0 || own=1 ;;
      previous) own=1 ;;
      *) own=0 ;;
    esac
    ((own)) || package_folder_foreign[/$path]=1
  done
  if [[ -f "$record" && ! -L "$record" ]]; then
    recorded=$(cat -- "$record")
  fi
  if ((odd_record == 0)) && [[ "$state" != running && -n "$recorded" && "$recorded" == "$dependencies" ]]; then
    package_folder_note_running "$place" || return 1
    return 0
  fi

  if ((${#package_folder_foreign[@]} > 0)); then
    local shown=() count=0
    for path in "${paths[@]}"; do
      [[ -n "${package_folder_foreign[/$path]+x}" ]] || continue
      count=$((count + 1))
      ((count <= 5)) && shown+=("$path")
    done
    {
      echo "$(package_folder_shown "$folder") holds what no package build left there, so it is not emptied"
      echo "for a build afresh (nothing in it was removed):"
      printf '  %s\n' "${shown[@]}"
      ((count <= 5)) || echo "  and $((count - 5)) more"
      echo "Move these away, or let $folder name an empty folder."
    } >&2
    return 1
  fi
  if [[ "$state" == running ]]; then
    echo "The last build in $folder/ did not end: building afresh." >&2
  elif ((${#paths[@]} > 0)); then
    echo "The build dependencies are not those $folder/ was built with: building afresh." >&2
  fi
  # Children before their folders: each listed folder is empty when its turn
  # comes. A link is removed, never what it points to. The records go last,
  # the list after the record: a build killed on the way leaves a folder
  # still to be built afresh, whose every path is the builds'.
  for path in "${paths[@]}"; do
    package_folder_is_record "$path" && continue
    if [[ -d "$place/$path" && ! -L "$place/$path" ]]; then
      rmdir -- "$place/$path" || return 1
    else
      rm -f -- "$place/$path" || return 1
    fi
  done
  rm -f -- "$record" "$list" || return 1
  printf '%s\n' "$dependencies" | package_folder_write "$place" "$package_folder_record_name" || return 1
  package_folder_note_running "$place"
}

package_folder_note() {
  local place path paths=() kept=()
  place=$(readlink -f -- "$1") || return 1
  mapfile -d '' paths < <(package_folder_paths "$place")
  for path in "${paths[@]}"; do
    package_folder_is_record "$path" && continue
    [[ -n "${package_folder_foreign[/$path]+x}" ]] || kept+=("$path")
  done
  if ((${#kept[@]} > 0)); then
    printf '%s\0' "${kept[@]}" | package_folder_write "$place" "$package_folder_list_name"
  else
    package_folder_write "$place" "$package_folder_list_name" < /dev/null
  fi
}
