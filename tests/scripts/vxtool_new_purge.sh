#!/usr/bin/env bash
# vxtool new and vxtool purge on a copy of the staged installation tree: a new file ends up in
# the full layout with its index; an existing file is replaced only after Yes (or --force); the
# purge asks per table on the terminal, removes only what was answered Yes, keeps the order
# of the other records and the memo texts of the kept ones only; a purge that cannot write
# its new table says so, leaves the table whole and exits 1. Python's dbfread reads the result.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
stage="$VX_BIN/stage"
py=/usr/bin/python3
"$py" -c 'import dbfread' 2>/dev/null || { echo "python3-dbfread is not installed (./vx installs it)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/vxwin/prg"
cp -r "$stage/pdata" "$stage/data" "$stage/print" "$tmp/vxwin/"
data="$tmp/vxwin/data"
opts=(--base "$tmp/vxwin/" --data "$data/")
fail() { echo "FAIL: $*"; exit 1; }

# open FILE: the JSON of vxtool open on FILE.
open() { "$vxtool" open --json "${opts[@]}" --file "$1"; }
# get JSON ALIAS KEY: one member of one table of vxtool open's JSON.
get() {
  "$py" -c 'import json,sys; r=json.loads(sys.argv[1]); print([t for t in r["tables"] if t["alias"]==sys.argv[2]][0][sys.argv[3]])' "$@"
}

# --- new ---
"$vxtool" new "Herb2020.VXW" "${opts[@]}" </dev/null >/dev/null
[ -f "$data/Herb2020.vxw" ] && [ -f "$data/Herb2020.cdx" ] && [ -f "$data/Herb2020.fpt" ] \
  || fail "new: files of Herb2020 missing: $(ls "$data")"
out="$(open herb2020)"
[ "$(get "$out" labels fields)" = 57 ] && [ "$(get "$out" labels records)" = 0 ] \
  || fail "new: $out"

records() { get "$(open sample)" labels records; }
n="$(records)"
[ "$n" -gt 10 ] || fail "sample has $n records"
set +e
echo n | "$vxtool" new sample "${opts[@]}" >/dev/null 2>"$tmp/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "new over an existing file answered No: exit $status"
grep -q "already exists" "$tmp/err" || fail "new asked nothing: $(cat "$tmp/err")"
[ "$(records)" = "$n" ] || fail "new answered No changed the file"
cp "$data/sample.vxw" "$data/copy.vxw"
cp "$data/sample.fpt" "$data/copy.fpt"
echo y | "$vxtool" new copy "${opts[@]}" >/dev/null 2>&1
[ "$(get "$(open copy)" labels records)" = 0 ] || fail "new answered Yes kept the records"
"$vxtool" new sample2 "${opts[@]}" </dev/null >/dev/null
cp "$data/sample.vxw" "$data/sample2.vxw"
cp "$data/sample.fpt" "$data/sample2.fpt"
rm -f "$data/sample2.cdx"
"$vxtool" new sample2 --force "${opts[@]}" </dev/null >/dev/null 2>&1
[ "$(get "$(open sample2)" labels records)" = 0 ] || fail "new --force kept the records"

# --- purge ---
# Marks records 2 and 5 of the label file and record 2 of the titles deleted (the flag byte
# of a record, as any xBase program sets it), and remembers the label file's records.
"$py" - "$data/sample.vxw" "$tmp/vxwin/pdata/vxtitles.dbf" <<'PY'
import struct, sys
def mark(path, recnos):
    with open(path, "r+b") as f:
        head = f.read(32)
        count, hlen, rlen = struct.unpack("<IHH", head[4:12])
        for r in recnos:
            assert r <= count
            f.seek(hlen + (r - 1) * rlen)
            f.write(b"*")
mark(sys.argv[1], [2, 5])
mark(sys.argv[2], [2])
PY
"$py" - "$data/sample.vxw" "$tmp/before.json" <<'PY'
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict", load=True)
rows = [{k: str(v) for k, v in r.items()} for r in t.records]
json.dump({"live": rows, "deleted": [{k: str(v) for k, v in r.items()} for r in t.deleted]},
          open(sys.argv[2], "w"))
PY

# --no: nothing changes, every question is still asked.
"$vxtool" purge --no "${opts[@]}" --file sample >/dev/null 2>"$tmp/err"
grep -q "Purge 2 records marked for deletion in sample?" "$tmp/err" || fail "purge --no: $(cat "$tmp/err")"
grep -q "Purge 1 records marked for deletion in Titles file?" "$tmp/err" || fail "purge --no: $(cat "$tmp/err")"
[ "$(records)" = "$n" ] || fail "purge --no removed records"

# On the terminal: Yes for the label file, No for the titles.
printf 'y\nn\n' | "$vxtool" purge "${opts[@]}" --file sample >"$tmp/out" 2>"$tmp/err"
[ "$(records)" = "$((n - 2))" ] || fail "purge: $(cat "$tmp/out" "$tmp/err")"
[ "$(get "$(open sample)" titles records)" = "$("$py" -c 'import dbfread,sys; print(len(dbfread.DBF(sys.argv[1], load=True).records) + 1)' "$tmp/vxwin/pdata/vxtitles.dbf")" ] \
  || fail "titles answered No lost a record"
"$py" - "$data/sample.vxw" "$data/sample.fpt" "$tmp/before.json" <<'PY'
import dbfread, json, sys
before = json.load(open(sys.argv[3]))
t = dbfread.DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict", load=True)
assert len(t.deleted) == 0, t.deleted
after = [{k: str(v) for k, v in r.items()} for r in t.records]
assert after == before["live"], "the kept records changed or moved"
memo = open(sys.argv[2], "rb").read()
# Texts found only in the purged records are gone from the memo file.
kept = {v for r in before["live"] for v in r.values()}
gone = 0
for r in before["deleted"]:
    for k, v in r.items():
        if k in ("LOCALITY", "HABITAT", "NOTE", "PLTDESC", "ORIGIN") and len(v) > 20 and v not in kept:
            assert v.encode("cp1252") not in memo, (k, v)
            gone += 1
assert gone > 0, "the purged records had no memo texts of their own"
for r in before["live"]:
    for k in ("LOCALITY", "HABITAT", "NOTE"):
        if r[k] not in ("None", ""):
            assert r[k].encode("cp1252") in memo, (k, r[k])
PY

# A purge that cannot write its new table: told, table whole, exit 1.
"$py" - "$data/sample.vxw" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    count, hlen, rlen = struct.unpack("<IHH", f.read(12)[4:12])
    f.seek(hlen)
    f.write(b"*")
PY
mkdir "$data/sample.vxw.vxtmp"
touch "$data/sample.vxw.vxtmp/keep"
set +e
"$vxtool" purge --yes "${opts[@]}" --file sample >/dev/null 2>"$tmp/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "failed purge: exit $status"
grep -q "The marked records could not be purged" "$tmp/err" || fail "failed purge: $(cat "$tmp/err")"
rm -rf "$data/sample.vxw.vxtmp"
[ "$(records)" = "$((n - 2))" ] || fail "failed purge changed the table"
echo "vxtool_new_purge: ok"
