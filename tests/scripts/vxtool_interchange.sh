#!/usr/bin/env bash
# vxtool convert, export and import end to end on an installation tree: a FoxPro 2.x DOS file
# (written here byte by byte) converted into a label file, the result read back with Debian's
# python3-dbfread, then exported to text, imported into a new file and exported again: the two
# texts must be the same, byte for byte.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
"$py" -c 'import dbfread' 2>/dev/null || { echo "python3-dbfread is not installed (./vx installs it)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/base/data"
cp -r "$VX_BIN/stage/pdata" "$tmp/base/pdata"
chmod -R u+w "$tmp/base/pdata"
opts=(--base "$tmp/base/" --data "$tmp/base/data/")
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi; }

# The DOS file: version 0xF5, ASCII memo pointers, an FPT of 64-byte blocks; record 2 deleted.
"$py" - "$tmp/base/data/old.vxb" <<'PY'
import struct, sys
path = sys.argv[1]
fields = [("GENUS", "C", 22), ("SPECIES", "C", 22), ("INFRAINFO", "C", 60), ("LOCACOORD", "C", 30),
          ("ELEVSTR", "C", 12), ("COLLECTOR", "C", 40), ("COLLNO", "C", 12), ("SHEETS", "N", 2),
          ("PROOFED", "L", 1), ("HABITAT", "M", 10)]
rows = [(" ", ["Quercus", "alba", "var. latiloba Sarg.", "N29.5 W82.3", "  500 1000m ",
               "John Smith, Jr.", "17", " 2", "T", "Sandy\r\nridge"]),
        ("*", ["Gone", "", "", "", "", "", "18", "", "F", ""]),
        (" ", ["Acer", "rubrum", "", "T10S R20E S14", "  800     m ", "K. D. Smith", "19", " 1",
               "F", "Swamp"])]
memo = bytearray(512)
nxt = 8
def add_memo(text):
    global memo, nxt
    data = struct.pack(">II", 1, len(text)) + text
    blocks = (len(data) + 63) // 64
    memo += data + bytes(blocks * 64 - len(data))
    at, nxt = nxt, nxt + blocks
    return at
recs = b""
for flag, values in rows:
    rec = flag.encode()
    for (name, t, n), v in zip(fields, values):
        if t == "M":
            cell = (str(add_memo(v.encode("cp1252"))).rjust(10) if v else " " * 10).encode()
        else:
            cell = v.encode("cp1252").ljust(n)[:n]
        rec += cell
    recs += rec
struct.pack_into(">I", memo, 0, nxt)
struct.pack_into(">H", memo, 6, 64)
hlen = 32 + 32 * len(fields) + 1
rlen = 1 + sum(f[2] for f in fields)
head = struct.pack("<B3BIHH20x", 0xF5, 95, 6, 30, len(rows), hlen, rlen)
desc = b"".join(name.encode().ljust(11, b"\0") + t.encode() + bytes(4) + bytes([n, 0]) + bytes(14)
                for name, t, n in fields)
open(path, "wb").write(head + desc + b"\r" + recs + b"\x1a")
open(path[:-4] + ".fpt", "wb").write(bytes(memo))
PY

out="$("$vxtool" convert "$tmp/base/data/old.vxb" --new herb "${opts[@]}")"
check "convert report" "3 records read, 2 written, 1 skipped (marked deleted)" "$(sed -n 1p <<<"$out")"
check "convert file" "$tmp/base/data/herb.vxw" "$(sed -n 2p <<<"$out")"
check "active file" "active file: $tmp/base/data/herb.vxw" "$(sed -n 3p <<<"$out")"

# The converted records as an independent reader sees them.
got="$("$py" - "$tmp/base/data/herb.vxw" <<'PY'
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict")
for r in t:
    print("|".join(str(r[f]).strip() for f in
          ("GENUS", "RANK1", "INFRA1", "INFRA1AUTH", "LATCOORD", "LATNS", "LONGCOORD", "LONGEW",
           "STR", "ELEVSTR", "COLL_FIRST", "COLL_LAST", "SHEETS", "PROOFED", "HABITAT", "PHOTOS")))
PY
)"
want="Quercus|var.|latiloba|Sarg.|29.5|N|82.3|W||500-1,000 m.|John|Smith, Jr.|2|T|Sandy
ridge|False
Acer||||||||T10S R20E S14|800 m.|K. D.|Smith|1||Swamp|False"
check "converted records" "$want" "$(tr -d '\r' <<<"$got")"

# A second conversion into the same file appends after the records it holds.
out="$("$vxtool" convert "$tmp/base/data/old.vxb" --into herb --json "${opts[@]}")"
check "convert --into" '{"ok":true,"read":3,"written":2,"skipped":1,"file":"'"$tmp/base/data/herb.vxw"'","error":null}' "$out"

# Export, import into a new file, export again.
"$vxtool" export "$tmp/one.txt" --file herb "${opts[@]}" >/dev/null 2>&1
"$vxtool" new copy "${opts[@]}" >/dev/null
out="$("$vxtool" import "$tmp/one.txt" --file copy "${opts[@]}" 2>/dev/null)"
check "import report" "4 records read, 4 written, 0 skipped" "$(sed -n 1p <<<"$out")"
"$vxtool" export "$tmp/two.txt" --file copy "${opts[@]}" >/dev/null 2>&1
cmp -s "$tmp/one.txt" "$tmp/two.txt" || { echo "FAIL the text export of the imported copy differs"; diff "$tmp/one.txt" "$tmp/two.txt" | head; fail=1; }
check "lines" "5" "$(wc -l <"$tmp/one.txt" | tr -d ' ')"

# The label-file format with criteria: records 2 to 3 only; then imported back.
out="$("$vxtool" export "$tmp/base/data/part.vxw" --recno-from 2 --recno-to 3 --file herb "${opts[@]}" 2>/dev/null)"
check "export vxw" "4 records read, 2 written, 2 skipped (not meeting the criteria)" "$(sed -n 1p <<<"$out")"
check "exported records" "Acer Quercus" "$("$py" -c "
from dbfread import DBF; import sys
print(' '.join(r['GENUS'].strip() for r in DBF(sys.argv[1])))" "$tmp/base/data/part.vxw")"
[ -f "$tmp/base/data/part.cdx" ] || { echo "FAIL no index file beside part.vxw"; fail=1; }
"$vxtool" new back "${opts[@]}" >/dev/null
out="$("$vxtool" import "$tmp/base/data/part.vxw" --file back "${opts[@]}" 2>/dev/null)"
check "import vxw" "2 records read, 2 written, 0 skipped" "$(sed -n 1p <<<"$out")"
check "imported records" "Acer Quercus" "$("$py" -c "
from dbfread import DBF; import sys
print(' '.join(r['GENUS'].strip() for r in DBF(sys.argv[1])))" "$tmp/base/data/back.vxw")"

# Refusals: the open label file, an existing file without --yes, a missing import file.
if "$vxtool" export "$tmp/base/data/HERB.VXW" --file herb "${opts[@]}" >/dev/null 2>&1; then
  echo "FAIL export over the open label file"; fail=1; fi
if "$vxtool" export "$tmp/one.txt" --file herb "${opts[@]}" </dev/null >/dev/null 2>&1; then
  echo "FAIL export replaced a file without Yes"; fail=1; fi
if "$vxtool" import "$tmp/none.txt" --file herb "${opts[@]}" >/dev/null 2>&1; then
  echo "FAIL import of a missing file"; fail=1; fi
if "$vxtool" convert "$tmp/base/data/old.vxb" "${opts[@]}" >/dev/null 2>&1; then
  echo "FAIL convert without --into or --new"; fail=1; fi
# A DOS file name of no file: the run stops, the label file keeps its records, and vxtool says why.
if err="$("$vxtool" convert "$tmp/base/data/none.vxb" --into herb "${opts[@]}" 2>&1 >/dev/null)"; then
  echo "FAIL convert of a missing DOS file"; fail=1; fi
check "missing DOS file" "vxtool convert: The DOS file chosen does not exist." "$err"
check "records kept" "4" "$("$py" -c "
from dbfread import DBF; import sys
print(len(DBF(sys.argv[1])))" "$tmp/base/data/herb.vxw")"

exit $fail
