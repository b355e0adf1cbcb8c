#!/usr/bin/env bash
# vxtool on names outside the ANSI code page: an installation in a folder named
# "Herbário São Paulo" with the label file "Płock.vxw" opens, prints its labels into
# RichText_File.rtf and exports as text and as a label file, and what vxtool says names those
# files as they are spelt. On Windows this is the wide-character path from the command line
# to the file system and back (run under Wine by the cross-build's suite).
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
stage="$VX_BIN/stage"
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

inst="$tmp/Herbário São Paulo/vxwin"
mkdir -p "$inst/prg" "$inst/printrtf" "$tmp/home"
cp -r "$stage/pdata" "$stage/data" "$stage/print" "$inst/"
for f in "$inst/data"/sample.*; do mv "$f" "$inst/data/Płock.${f##*.}"; done
export HOME="$tmp/home"
unset HOMEPATH || true
opts=(--base "$inst/" --data "$inst/data/" --file "Płock")
# json KEY: a member of the JSON on standard input.
json() { "$py" -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }
# ends WHAT TEXT SUFFIX: TEXT ends with the Windows or the POSIX spelling of SUFFIX.
ends() {
  case "$2" in *"$3"|*"${3//\//\\}") ;; *) fail "$1: '$2' does not end with '$3'" ;; esac
}

records="$("$py" -c 'import dbfread,sys; print(len(dbfread.DBF(sys.argv[1])))' "$inst/data/Płock.vxw")"

out="$("$vxtool" open --json "${opts[@]}" </dev/null)" || fail "open: $out"
labels="$(printf '%s' "$out" | "$py" -c '
import json,sys
t=[t for t in json.load(sys.stdin)["tables"] if t["alias"]=="labels"][0]
print(t["records"], t["file"])')"
[ "${labels%% *}" = "$records" ] || fail "open: $labels"
ends "open" "$labels" "Herbário São Paulo/vxwin/data/Płock.vxw"

out="$("$vxtool" print --yes --order none --json "${opts[@]}" </dev/null 2>"$tmp/err")" ||
  fail "print: $(cat "$tmp/err")"
[ "$(printf '%s' "$out" | json labels)" = "$records" ] || fail "print: $out"
ends "print" "$(printf '%s' "$out" | json file)" "Herbário São Paulo/vxwin/printrtf/RichText_File.rtf"
[ -s "$inst/printrtf/RichText_File.rtf" ] || fail "print wrote no RichText_File.rtf"

# The exports beside the label file: the text formats and a label file with its memo and index.
cd "$inst/data"
for target in "Płock full.txt" "Płock summary.txt:summary" "Kraków.vxw"; do
  name="${target%%:*}"
  format=()
  [ "$name" != "$target" ] && format=(--format "${target#*:}")
  "$vxtool" export "$name" "${format[@]}" "${opts[@]}" </dev/null >"$tmp/out" 2>&1 ||
    fail "export $name: $(cat "$tmp/out")"
  [ -s "$inst/data/$name" ] || fail "export wrote no '$name': $(ls "$inst/data")"
done
[ -s "$inst/data/Kraków.cdx" ] && [ -s "$inst/data/Kraków.fpt" ] ||
  fail "the exported label file has no index or memo: $(ls "$inst/data")"
[ "$("$py" -c 'import dbfread,sys; print(len(dbfread.DBF(sys.argv[1])))' "$inst/data/Kraków.vxw")" = "$records" ] ||
  fail "the exported label file lost records"
grep -c . "$inst/data/Płock full.txt" >/dev/null || fail "the text export is empty"
echo "ok"
