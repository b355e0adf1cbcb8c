#!/usr/bin/env bash
# vxtool compose and print on the staged installation and its sample label file: what compose
# writes is what the print run puts into RichText_File.rtf; the questions answered from the
# command line or, without a terminal, with their safe answers; the failures.
set -euo pipefail

[ -x "$VX_STAGE_DIR/prg/vxtool" ] || { echo "no staged vxtool in $VX_STAGE_DIR"; exit 1; }
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tmp="$(cd "$tmp" && pwd -P)"
fail=0

# A copy of the installation, with the RTF directory inside it and a home of its own, so the
# documents folder of whoever runs the tests is left alone.
inst="$tmp/vxwin"
cp -r "$VX_STAGE_DIR" "$inst"
mkdir -p "$inst/printrtf" "$tmp/home"
export HOME="$tmp/home"
unset HOMEPATH || true
rtf="$inst/printrtf/RichText_File.rtf"
vx() { "$inst/prg/vxtool" "$@" --file sample </dev/null; }

get() { $py -c 'import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print("null" if v is None else v)' "$1"; }
check() {   # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi
}
field() {   # field RECNO NAME: a field of the sample label file, read by dbfread
  $py -c 'import dbfread,sys; r=list(dbfread.DBF(sys.argv[1], encoding="cp1252"))[int(sys.argv[2])-1]; print(r[sys.argv[3]])' \
    "$inst/data/sample.vxw" "$1" "$2"
}
records="$($py -c 'import dbfread,sys; print(len(dbfread.DBF(sys.argv[1])))' "$inst/data/sample.vxw")"

# Every record once, in record order.
out="$(vx print --yes --order none --json 2>"$tmp/err")"
check "type" "RICHTEXT_FILE" "$(get type <<<"$out")"
check "labels" "$records" "$(get labels <<<"$out")"
check "file" "$rtf" "$(get file <<<"$out")"
grep -q "^The next routine will print $records labels. OK$" "$tmp/err" || { echo "FAIL count question: $(cat "$tmp/err")"; fail=1; }

# compose writes the very label the print run stored (less "\ri3480"), for the first and the
# last record.
for n in 1 "$records"; do
  vx compose --record "$n" >"$tmp/label$n.rtf"
  $py - "$rtf" "$tmp/label$n.rtf" "$n" <<'EOF' || fail=1
import sys
doc = open(sys.argv[1], "rb").read()
label = open(sys.argv[2], "rb").read()
n = int(sys.argv[3])
head = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        b"\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n"
        b"\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 ")
sep = b"\r\n{\\pard\\sa80 \\par }\r\n"
assert doc.startswith(head) and doc.endswith(sep + b"}"), "frame of the two-column file"
labels = doc[len(head):-1].split(sep)[:-1]
want = label.replace(b"\\ri3480", b"").strip(b" ")
if labels[n - 1] != want:
    print("FAIL record %d: compose gives %r, the file holds %r" % (n, want[:200], labels[n - 1][:200]))
    sys.exit(1)
assert label.endswith(b"\r\n") and b"\\ri3480" in label
EOF
done

# The current record alone, full set: as many labels as its sheets.
out="$(vx print --yes --current 1 --full --json 2>/dev/null)"
check "full current" "$(field 1 SHEETS)" "$(get labels <<<"$out")"

# Without a terminal the count question is cancelled: nothing is written.
rm -f "$rtf"
set +e
vx print >/dev/null 2>"$tmp/err"
status=$?
set -e
check "cancelled status" 1 "$status"
[ ! -e "$rtf" ] || { echo "FAIL a cancelled run wrote $rtf"; fail=1; }
grep -q "cancelled" "$tmp/err" || { echo "FAIL no word of the cancel: $(cat "$tmp/err")"; fail=1; }

# The proof code: records marked "P" printed, then marked "D" on --mark-done.
marked="$($py -c 'import dbfread,sys; print(sum(r["PROOFED"]=="P" for r in dbfread.DBF(sys.argv[1])))' "$inst/data/sample.vxw")"
out="$(vx print --yes --proof p --no-mark-done --json 2>/dev/null)"
check "proof p selects P" "$marked" "$(get labels <<<"$out")"
check "not marked" 0 "$(get marked <<<"$out")"
out="$(vx print --yes --proof p --mark-done --json 2>/dev/null)"
check "only exactly p is marked" 0 "$(get marked <<<"$out")"
out="$(vx print --yes --proof P --mark-done --json 2>/dev/null)"
check "P marked" "$marked" "$(get marked <<<"$out")"
left="$($py -c 'import dbfread,sys; print(sum(r["PROOFED"]=="P" for r in dbfread.DBF(sys.argv[1])))' "$inst/data/sample.vxw")"
check "no P left" 0 "$left"

# Usage errors and a missing report definition.
set +e
vx print --layout headings=999 >/dev/null 2>&1; check "bad --layout" 2 "$?"
vx print --current 1 --set A >/dev/null 2>&1; check "--current with criteria" 2 "$?"
vx compose --record 0 >/dev/null 2>&1; check "bad --record" 2 "$?"
mv "$inst/print/richtext_file.frx" "$tmp/"
out="$(vx print --yes 2>&1)"; status=$?
set -e
check "no report status" 1 "$status"
grep -q "You must specify a report format file to print!" <<<"$out" || { echo "FAIL no report message: $out"; fail=1; }

[ "$fail" -eq 0 ] && echo "vxtool print: all checks passed"
exit "$fail"
