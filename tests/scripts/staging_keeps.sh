#!/usr/bin/env bash
# tools/stage.sh over a tree someone works in: what they changed or added stays byte for byte
# (a table with its companions), what they left alone follows the build, the programs are
# always replaced, and nothing is removed. Everything happens in a temporary directory.
set -euo pipefail
stage_sh="$VX_SOURCE_DIR/tools/stage.sh"
build="$VX_BIN"
out="$build/stage"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/vxwin"
fail=0

bad() { echo "FAIL $*"; fail=1; }
# same WHAT FILE EXPECTED: FILE holds exactly the bytes of EXPECTED.
same() { cmp -s "$2" "$3" || bad "$1: $2 differs from $3"; }
# poke FILE [BYTE]: one byte of FILE changed in place (to BYTE, else to Q or R): of a table,
# the first byte of its first record, of any other file the middle one.
poke() {
  local at=$(( $(stat -c %s "$1") / 2 )) new="${2:-Q}"
  case "$1" in *.dbf|*.vxw|*.frx) at=$(( $(od -An -tu2 -j8 -N2 "$1" | tr -d ' ') + 1 )) ;; esac
  if [ "$(od -An -c -j"$at" -N1 "$1" | tr -d ' ')" = "$new" ]; then new=R; fi
  printf '%s' "$new" | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}
# staging SOURCE_BUILD: stages the tree, its stderr into $tmp/err.
staging() { "$stage_sh" "$1" "$tree" 2>"$tmp/err" || { bad "stage.sh failed: $(cat "$tmp/err")"; exit 1; }; }
kept_lines() { grep -c '^vx: kept ' "$tmp/err" || true; }

mapfile -t installed < <(cd "$out" && find pdata data print -type f | LC_ALL=C sort)
mapfile -t programs < "$out/programs.txt"
[ ${#installed[@]} -gt 10 ] || { echo "FAIL the build's stage holds only: ${installed[*]}"; exit 1; }

# --- A fresh tree is the build's output, and staging it again changes nothing. ---
staging "$build"
for rel in "${installed[@]}"; do same "fresh" "$tree/$rel" "$out/$rel"; done
for exe in "${programs[@]}"; do same "fresh program" "$tree/prg/$(basename "$exe")" "$exe"; done
[ -s "$tree/.staged-manifest" ] || bad "no manifest in the staged tree"
staging "$build"
[ ! -s "$tmp/err" ] || bad "restaging an untouched tree said: $(cat "$tmp/err")"

# --- The user works: a record of the sample label file and of the taxa table changed, a label
# file of their own, an index the program built, settings, a deleted table; an old program. ---
poke "$tree/data/sample.vxw" u
poke "$tree/pdata/vxtaxa.dbf" u
printf 'their labels' >"$tree/data/Herbarium2020.vxw"
printf 'their memos' >"$tree/data/Herbarium2020.fpt"
printf 'index' >"$tree/pdata/vxtitles.cdx"
printf 'settings' >"$tree/pdata/VXMain.mem"
rm "$tree/pdata/vxgenera.dbf"
printf 'an older vxtool' >"$tree/prg/vxtool"
mkdir "$tmp/theirs"
for rel in data/sample.vxw pdata/vxtaxa.dbf data/Herbarium2020.vxw data/Herbarium2020.fpt \
           pdata/vxtitles.cdx pdata/VXMain.mem; do
  cp "$tree/$rel" "$tmp/theirs/$(basename "$rel")"
done

staging "$build"
for rel in data/sample.vxw pdata/vxtaxa.dbf data/Herbarium2020.vxw data/Herbarium2020.fpt \
           pdata/vxtitles.cdx pdata/VXMain.mem; do
  same "user's file" "$tree/$rel" "$tmp/theirs/$(basename "$rel")"
done
for rel in "${installed[@]}"; do
  case "$rel" in data/sample.vxw|pdata/vxtaxa.dbf) continue ;; esac
  same "untouched installed file" "$tree/$rel" "$out/$rel"
done
for exe in "${programs[@]}"; do same "program replaced" "$tree/prg/$(basename "$exe")" "$exe"; done
[ -x "$tree/prg/vxtool" ] || bad "prg/vxtool lost its execute permission"
grep -qx 'vx: kept data/sample.vxw (changed since it was installed) with data/sample.fpt' "$tmp/err" \
  || bad "no word of the kept sample label file: $(cat "$tmp/err")"
grep -qx 'vx: kept pdata/vxtaxa.dbf (changed since it was installed) with pdata/vxtaxa.fpt' "$tmp/err" \
  || bad "no word of the kept taxa table: $(cat "$tmp/err")"
[ "$(kept_lines)" = 2 ] || bad "kept more than the two changed tables: $(cat "$tmp/err")"

# --- A new build: every installed file changed, one added, one gone. A file still as it was
# installed follows; a changed table keeps its companions even where only they changed; a
# table beside an index the build does not write stays with it; the gone file stays. ---
new="$tmp/build2"
mkdir "$new"
cp -r "$out" "$new/stage"
for rel in "${installed[@]}"; do poke "$new/stage/$rel"; done
printf 'new report' >"$new/stage/print/labels2.frx"
rm "$new/stage/pdata/PROVENANCE.md"
cp "$tree/pdata/PROVENANCE.md" "$tmp/provenance-before"

staging "$new"
for rel in "${installed[@]}"; do
  case "$rel" in
    data/sample.vxw|pdata/vxtaxa.dbf|pdata/vxtitles.dbf|pdata/PROVENANCE.md) ;;
    data/sample.fpt|pdata/vxtaxa.fpt|pdata/vxtitles.fpt) same "companion of a kept table" "$tree/$rel" "$out/$rel" ;;
    *) same "untouched file follows the new build" "$tree/$rel" "$new/stage/$rel" ;;
  esac
done
same "user's label file" "$tree/data/sample.vxw" "$tmp/theirs/sample.vxw"
same "user's taxa table" "$tree/pdata/vxtaxa.dbf" "$tmp/theirs/vxtaxa.dbf"
same "table beside an index of the program's" "$tree/pdata/vxtitles.dbf" "$out/pdata/vxtitles.dbf"
same "new file of the build" "$tree/print/labels2.frx" "$new/stage/print/labels2.frx"
same "file the build no longer writes" "$tree/pdata/PROVENANCE.md" "$tmp/provenance-before"
grep -qx 'vx: kept pdata/vxtitles.cdx (not installed by staging) with pdata/vxtitles.dbf, pdata/vxtitles.fpt' "$tmp/err" \
  || bad "no word of the table kept for its index: $(cat "$tmp/err")"
[ "$(kept_lines)" = 3 ] || bad "kept lines after the new build: $(cat "$tmp/err")"

# --- Back to the first build: what the new build installed is again unchanged since it was
# installed, so it follows; the user's files still stay. ---
rm "$tree/pdata/vxtitles.cdx"
staging "$build"
for rel in "${installed[@]}"; do
  case "$rel" in
    data/sample.vxw|pdata/vxtaxa.dbf) same "user's file" "$tree/$rel" "$tmp/theirs/$(basename "$rel")" ;;
    pdata/PROVENANCE.md) same "file the new build did not write" "$tree/$rel" "$out/$rel" ;;
    *) same "back to the first build" "$tree/$rel" "$out/$rel" ;;
  esac
done
same "file only the new build wrote" "$tree/print/labels2.frx" "$new/stage/print/labels2.frx"
[ "$(kept_lines)" = 2 ] || bad "kept lines back on the first build: $(cat "$tmp/err")"

[ "$fail" -eq 0 ] && echo "staging_keeps: all checks passed"
exit "$fail"
