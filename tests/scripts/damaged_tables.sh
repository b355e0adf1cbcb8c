#!/usr/bin/env bash
# A label file whose header disagrees with itself or with the file's size is damaged: vxtool
# open, import and purge refuse it, name the file and what disagrees, exit 1 and leave the
# table, its memo and its index byte for byte as they were. info and dump refuse it too, or
# say it is damaged and exit 1. Whole records past the count that the index does not list
# are an unfinished append: the file opens, the user is told, and the next import cuts them
# away before it appends.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
stage="$VX_BIN/stage"
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/vxwin/prg"
cp -r "$stage/pdata" "$stage/data" "$stage/print" "$tmp/vxwin/"
data="$tmp/vxwin/data"
opts=(--base "$tmp/vxwin/" --data "$data/" --file sample)
fail() { echo "FAIL: $*"; exit 1; }

# The first opening builds the index; from then on the sound file is left as it is.
"$vxtool" open "${opts[@]}" >/dev/null </dev/null || fail "the sound sample does not open"
mkdir "$tmp/sound"
cp "$data"/sample.* "$tmp/sound/"
read -r count hlen rlen size < <("$py" -c '
import struct,sys; b=open(sys.argv[1],"rb").read(); c,h,r=struct.unpack("<IHH",b[4:12]); print(c,h,r,len(b))' "$data/sample.vxw")
[ "$hlen" = 2120 ] && [ "$count" -gt 2 ] || fail "the sample is not what these cases expect: $hlen $count"
# The 0x0D that ends the 57 descriptors of the staged sample.
term=$((32 + 32 * 57))

# patch OFFSET HEXBYTES: overwrite bytes of the damaged copy. le16/le32 VALUE: hex bytes.
patch() { "$py" -c '
import sys; p=sys.argv[1]; b=bytearray(open(p,"rb").read()); o=int(sys.argv[2]); d=bytes.fromhex(sys.argv[3])
b[o:o+len(d)]=d; open(p,"wb").write(b)' "$data/sample.vxw" "$1" "$2"; }
le16() { "$py" -c 'import sys,struct; print(struct.pack("<H",int(sys.argv[1])).hex())' "$1"; }
le32() { "$py" -c 'import sys,struct; print(struct.pack("<I",int(sys.argv[1])).hex())' "$1"; }
# trail HEXBYTES: bytes added at the end.
trail() { "$py" -c 'import sys; open(sys.argv[1],"ab").write(bytes.fromhex(sys.argv[2]))' "$data/sample.vxw" "$1"; }
# a copy of the last record's bytes, then the end-of-file mark, past the count (no 0x1A between).
lastRecordAgain() { "$py" -c '
import sys; p=sys.argv[1]; h,r,c=int(sys.argv[2]),int(sys.argv[3]),int(sys.argv[4]); b=open(p,"rb").read()
rec=b[h+(c-1)*r:h+c*r]; open(p,"wb").write(b[:h+c*r]+rec+b"\x1a")' "$data/sample.vxw" "$hlen" "$rlen" "$count"; }

printf 'genus\tspecies\nAster\tnovae-angliae\n' >"$tmp/two.txt"

unchanged() {   # CASE WHAT: the three files are still those the damage left
  for f in vxw fpt cdx; do
    cmp -s "$data/sample.$f" "$tmp/damaged.$f" || fail "$1: $2 changed sample.$f"
  done
}
refused() {     # CASE EXPECTED OUTPUT-FILE COMMAND...: exit 1, the message, nothing written
  local what="$1" expected="$2" out="$3"; shift 3
  set +e
  "$@" >"$out" 2>&1 </dev/null
  local rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "$what: '$*' exited 0: $(cat "$out")"
  grep -qF -- "$expected" "$out" || fail "$what: '$*' does not say '$expected': $(cat "$out")"
}

# name | damage | the message (after "sample.vxw is damaged: ")
cases=(
  "header length short|patch 8 $(le16 2088)|the header says 2088 bytes but its field descriptors end at byte 2120"
  "header length far too short|patch 8 $(le16 100)|the header says 100 bytes but its field descriptors end at byte 2120"
  "header length long|patch 8 $(le16 2152)|the header says 2152 bytes but its field descriptors end at byte 2120"
  "no terminator, header short|patch $term 58; patch 8 $(le16 2088)|the header says 2088 bytes but its field descriptors end at byte 2120"
  "no terminator, header long|patch $term 58; patch 8 $(le16 2152)|the header says 2152 bytes but its field descriptors end at byte 2120"
  "record count 0|patch 4 $(le32 0)|$count whole records follow the 0 records the header counts, and its index sample.cdx lists record $count: the record count is too small"
  "record count one short|patch 4 $(le32 $((count - 1)))|1 whole record follows the $((count - 1)) records the header counts, and its index sample.cdx lists record $count"
  "record count long|patch 4 $(le32 $((count + 1)))|record count $((count + 1)) does not fit the file size $size"
  "record length long|patch 10 $(le16 $((rlen + 1)))|the fields need $rlen bytes but the record length is $((rlen + 1))"
  "record length short|patch 10 $(le16 $((rlen - 1)))|the fields need $rlen bytes but the record length is $((rlen - 1))"
  "bytes after the end mark|trail 78787878|5 bytes follow the $count records the header counts: more than the end-of-file mark, and not whole records of $rlen bytes"
  "half a record past the count|trail $("$py" -c "print('20'*($rlen//2))")|$((rlen / 2 + 1)) bytes follow the $count records"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name damage expected <<<"$c"
  cp "$tmp/sound"/sample.* "$data/"
  eval "$damage"
  for f in vxw fpt cdx; do cp "$data/sample.$f" "$tmp/damaged.$f"; done
  message="sample.vxw is damaged: $expected"
  refused "$name" "$message" "$tmp/out" "$vxtool" open "${opts[@]}"
  unchanged "$name" "open"
  refused "$name" "$message" "$tmp/out" "$vxtool" import "$tmp/two.txt" "${opts[@]}"
  unchanged "$name" "import"
  refused "$name" "$message" "$tmp/out" "$vxtool" purge --yes "${opts[@]}"
  unchanged "$name" "purge"
  # Reading: refused, or shown with the damage named and exit 1.
  refused "$name" "$message" "$tmp/out" "$vxtool" info "$data/sample.vxw"
  refused "$name" "$message" "$tmp/out" "$vxtool" dump --json "$data/sample.vxw"
  unchanged "$name" "info and dump"
done

# --- An append killed after writing its record and before counting it ---
cp "$tmp/sound"/sample.* "$data/"
lastRecordAgain
cp "$data/sample.vxw" "$tmp/leftover.vxw"
"$vxtool" open "${opts[@]}" >"$tmp/out" 2>&1 </dev/null || fail "unfinished append: open failed: $(cat "$tmp/out")"
grep -qF "1 record after the $count its header counts was left there by an append that did not finish" "$tmp/out" \
  || fail "unfinished append: open does not tell: $(cat "$tmp/out")"
cmp -s "$data/sample.vxw" "$tmp/leftover.vxw" || fail "unfinished append: open changed the table"
"$vxtool" import "$tmp/two.txt" "${opts[@]}" >"$tmp/out" 2>&1 </dev/null \
  || fail "unfinished append: import failed: $(cat "$tmp/out")"
read -r after asize < <("$py" -c '
import struct,sys; b=open(sys.argv[1],"rb").read(); print(struct.unpack("<I",b[4:8])[0], len(b))' "$data/sample.vxw")
[ "$after" = $((count + 1)) ] && [ "$asize" = $((hlen + (count + 1) * rlen + 1)) ] \
  || fail "unfinished append: after the import $after records in $asize bytes"
"$py" - "$data/sample.vxw" "$tmp/sound/sample.vxw" "$hlen" "$rlen" "$count" <<'EOF' || fail "unfinished append: the import did not cut the leftover away"
import sys
new, old = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
h, r, c = map(int, sys.argv[3:6])
assert new[h:h + c * r] == old[h:h + c * r], "counted records changed"
assert b"Aster" in new[h + c * r:h + (c + 1) * r], "the imported record is not where the leftover was"
EOF

echo "damaged tables: ${#cases[@]} cases refused and left unchanged; an unfinished append cut away"
