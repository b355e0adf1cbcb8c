#!/usr/bin/env bash
# Stages the installation tree DEST from the build BUILD_DIR, over whatever DEST already holds:
#   tools/stage.sh BUILD_DIR DEST
#
# DEST is where someone works: its label files, notes, settings and edited tables are theirs.
# So staging replaces only the programs (prg/); every file of the build's stage (pdata/, data/,
# print/ of BUILD_DIR/stage, written by mkpdata) is written only where DEST lacks it or still
# holds exactly the bytes an earlier staging put there. DEST/.staged-manifest records those
# bytes (a sha256 per relative path). A file that differs from its record is the user's and
# stays, said in one line on stderr. Nothing is ever removed from DEST.
#
# A table and its companions (the .dbf/.vxw/.frx, its memo .fpt/.dbt/.frt and its index .cdx
# of the same base name) are one unit: they are updated together or not at all, since a new
# table next to an old memo or index is a damaged table. A member DEST holds that this build
# does not write (an index the program built, one an older build shipped) keeps the unit too.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: tools/stage.sh BUILD_DIR DEST" >&2
  exit 2
fi
build="$1"
dest="$2"
stage="$build/stage"
[ -d "$stage" ] || { echo "stage: $stage is missing (build first)" >&2; exit 1; }
[ -f "$stage/programs.txt" ] || { echo "stage: $stage/programs.txt is missing (configure first)" >&2; exit 1; }

manifest="$dest/.staged-manifest"
companions=" dbf vxw frx fpt dbt frt cdx "

mkdir -p "$dest/prg" "$dest/pdata" "$dest/print" "$dest/data"

# Temporary files beside their targets, so that the final rename is atomic and a running
# program keeps its old file; any left by a failure are removed on the way out.
temps=()
cleanup() { [ ${#temps[@]} -eq 0 ] || rm -f "${temps[@]}"; }
trap cleanup EXIT

# put SOURCE TARGET: TARGET becomes a copy of SOURCE with its permissions.
put() {
  local tmp
  mkdir -p "$(dirname "$2")"
  tmp="$(mktemp "$(dirname "$2")/.staging.XXXXXX")"
  temps+=("$tmp")
  cp "$1" "$tmp"
  chmod --reference="$1" "$tmp"
  mv -f "$tmp" "$2"
}

hash_of() { sha256sum <"$1" | cut -d' ' -f1; }

# --- The programs: always this build's. ---
while IFS= read -r exe; do
  [ -n "$exe" ] || continue
  [ -f "$exe" ] || { echo "stage: $exe is missing (build first)" >&2; exit 1; }
  put "$exe" "$dest/prg/$(basename "$exe")"
done <"$stage/programs.txt"

# --- What the last staging installed. ---
declare -A installed=()
if [ -f "$manifest" ]; then
  while read -r h p; do
    [ -n "$p" ] && installed["$p"]="$h"
  done <"$manifest"
fi

# --- The build's files, grouped into units. ---
# A unit's key is its directory and, for a table's companions, the base name in lower case
# (the program finds files whatever their letter case); any other file is a unit of its own.
declare -A out_hash=() unit_members=() unit_dir=() unit_stem=()
unit_order=()
while IFS= read -r rel; do
  out_hash["$rel"]="$(hash_of "$stage/$rel")"
  dir="$(dirname "$rel")"
  name="$(basename "$rel")"
  ext="${name##*.}"; ext="${ext,,}"
  if [ "$name" != "${name%.*}" ] && [[ "$companions" == *" $ext "* ]]; then
    stem="${name%.*}"; stem="${stem,,}"
    key="$dir/$stem.*"
  else
    stem=""
    key="$rel"
  fi
  if [ -z "${unit_members[$key]+x}" ]; then
    unit_order+=("$key")
    unit_members["$key"]=""
    unit_dir["$key"]="$dir"
    unit_stem["$key"]="$stem"
  fi
  unit_members["$key"]+="$rel"$'\n'
done < <(cd "$stage" && find pdata data print -type f | LC_ALL=C sort)

# present KEY: the files of the unit DEST holds now, relative to DEST, one a line.
present() {
  local key="$1" dir="${unit_dir[$1]}" stem="${unit_stem[$1]}" f name base ext
  if [ -z "$stem" ]; then
    if [ -e "$dest/$key" ] || [ -L "$dest/$key" ]; then printf '%s\n' "$key"; fi
    return 0
  fi
  [ -d "$dest/$dir" ] || return 0
  for f in "$dest/$dir"/*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    name="${f##*/}"
    base="${name%.*}"
    [ "$name" != "$base" ] && [ "${base,,}" = "$stem" ] || continue
    ext="${name##*.}"
    [[ "$companions" == *" ${ext,,} "* ]] && printf '%s\n' "$dir/$name"
  done
  return 0
}

for key in "${unit_order[@]}"; do
  mapfile -t members < <(printf '%s' "${unit_members[$key]}")
  # The unit's files in DEST, those this build writes first, so that a kept table is named by
  # its own change before that of an index beside it.
  mapfile -t found < <(present "$key")
  here=()
  for rel in "${members[@]}"; do
    for f in "${found[@]}"; do [ "$f" = "$rel" ] && here+=("$rel"); done
  done
  for f in "${found[@]}"; do
    [ -n "${out_hash[$f]+x}" ] || here+=("$f")
  done

  # Nothing to write when DEST holds the build's files already, whatever lies beside them.
  current=1
  for rel in "${members[@]}"; do
    if [ -L "$dest/$rel" ] || [ ! -f "$dest/$rel" ] || [ "$(hash_of "$dest/$rel")" != "${out_hash[$rel]}" ]; then
      current=0
      break
    fi
  done
  if [ "$current" -eq 1 ]; then
    for rel in "${members[@]}"; do installed["$rel"]="${out_hash[$rel]}"; done
    continue
  fi

  # Why the unit must stay as it is, if it must: the first member DEST holds that is neither
  # what the last staging installed nor already what this build writes.
  why=""
  for rel in "${here[@]}"; do
    if [ -L "$dest/$rel" ] || [ ! -f "$dest/$rel" ]; then
      why="not a plain file"
    else
      h="$(hash_of "$dest/$rel")"
      if [ "${installed[$rel]-}" = "$h" ]; then
        [ -n "${out_hash[$rel]+x}" ] && continue
        why="installed by an earlier build, not by this one"
      elif [ "${out_hash[$rel]-}" = "$h" ]; then
        continue
      elif [ -n "${installed[$rel]+x}" ]; then
        why="changed since it was installed"
      else
        why="not installed by staging"
      fi
    fi
    culprit="$rel"
    break
  done

  if [ -n "$why" ]; then
    others=""
    for rel in "${here[@]}"; do
      [ "$rel" = "$culprit" ] || others+="${others:+, }$rel"
    done
    echo "vx: kept $culprit ($why)${others:+ with $others}" >&2
    continue
  fi

  for rel in "${members[@]}"; do
    if [ ! -f "$dest/$rel" ] || [ "$(hash_of "$dest/$rel")" != "${out_hash[$rel]}" ]; then
      put "$stage/$rel" "$dest/$rel"
    fi
    installed["$rel"]="${out_hash[$rel]}"
  done
done

# --- The record for the next staging: what was installed now, and every earlier record of a
# file left alone. ---
tmp="$(mktemp "$dest/.staging.XXXXXX")"
temps+=("$tmp")
for rel in "${!installed[@]}"; do
  printf '%s  %s\n' "${installed[$rel]}" "$rel"
done | LC_ALL=C sort -k2 >"$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$manifest"
