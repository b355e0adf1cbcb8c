#!/usr/bin/env bash
# A bulk import that meets a full disk once its records are staged, while the merged index is
# being written beside the open one: the label file lies on a small tmpfs this test mounts,
# and a filler leaves room for the records and memos but not for the whole new index. Each run
# must fail, say that nothing was appended, and leave the label file, its memo file and its
# index byte for byte as they were, with no temporary file; with room again the same import
# succeeds and its index is what a fresh build gives, byte for byte.
#
# The mount needs root; without it the test says why it skipped and passes.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
stage="$VX_BIN/stage"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/small_tmpfs.bash"
unset HOMEPATH || true
data="$small/data"

# herb: 2000 records, every ninth marked deleted; the import brings 1500 more.
master="$tmp/master"
mkdir -p "$master/data" "$tmp/in"
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 2000 base "$tmp/in/base.txt"
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 1500 imp "$tmp/in/imp.txt"
"$vxtool" new herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null
"$vxtool" import "$tmp/in/base.txt" --file herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null
"$py" - "$master/data/herb.vxw" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as f:
    h = f.read(12); n = int.from_bytes(h[4:8], "little")
    hl = int.from_bytes(h[8:10], "little"); rl = int.from_bytes(h[10:12], "little")
    for i in range(0, n, 9):
        f.seek(hl + i * rl); f.write(b"*")
EOF
"$vxtool" open --file herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null

fail=0
problem() { echo "FAIL $*"; fail=1; }
sums() { (cd "$small" && find . -type f ! -name filler -print0 | sort -z | xargs -0 -r md5sum); }
reset() {   # FREE kilobytes left free (none given: all the room there is)
  rm -rf "${small:?}"/*
  cp -r "$master/data" "$small/"
  if [ -n "${1:-}" ]; then
    local avail
    avail="$(df --output=avail -k "$small" | tail -1 | tr -d ' ')"
    [ "$avail" -gt "$1" ] && fallocate -l "$(((avail - $1) * 1024))" "$small/filler"
  fi
  true
}
import() {
  set +e
  "$vxtool" import "$tmp/in/imp.txt" --file herb --base "$inst/" --data "$data/" >"$tmp/out" 2>&1 </dev/null
  rc=$?
  set -e
}
kb() { echo $((($(stat -c %s "$1") + 1023) / 1024)); }

reset
sums >"$tmp/before.sums"
before_vxw="$(kb "$data/herb.vxw")" before_fpt="$(kb "$data/herb.fpt")"
import
[ "$rc" -eq 0 ] || { echo "FAIL the import with room enough exited $rc: $(cat "$tmp/out")"; exit 1; }
# Its index is the one a fresh build writes.
cp "$data/herb.cdx" "$tmp/merged.cdx"
"$vxtool" reindex "$data/herb.vxw" >/dev/null
cmp -s "$tmp/merged.cdx" "$data/herb.cdx" || problem "the merged index is not the one a fresh build writes"
staged=$(($(kb "$data/herb.vxw") - before_vxw + $(kb "$data/herb.fpt") - before_fpt))
index="$(kb "$data/herb.cdx")"

# Room for the staged records and memos and for a part of the new index.
for part in 8 4 2 1.33; do
  free="$("$py" -c "print(int($staged + 64 + $index / $part))")"
  what="with ${free}k free (${staged}k staged, the new index ${index}k)"
  reset "$free"
  import
  rm -f "$small/filler"
  if [ "$rc" -eq 0 ]; then
    problem "$what: the import did not run out of space"
    continue
  fi
  grep -q "Nothing was appended" "$tmp/out" || problem "$what: the message does not say nothing was appended: $(cat "$tmp/out")"
  grep -q "herb.cdx" "$tmp/out" || problem "$what: it ran out of space before the index: $(head -3 "$tmp/out" | tr '\n' ' ')"
  sums | cmp -s - "$tmp/before.sums" || problem "$what: files changed: $(sums | diff "$tmp/before.sums" - | head -4 | tr '\n' ' ')"
  [ -z "${VX_VERBOSE:-}" ] || echo "$what: $(tr "\n" " " <"$tmp/out")"
  left="$(find "$small" -name '*.rebuild' -printf '%P ')"
  [ -z "$left" ] || problem "$what: temporary files left: $left"
done

# With the room given back the same import goes in whole.
import
[ "$rc" -eq 0 ] || problem "the import with the room given back exited $rc: $(cat "$tmp/out")"
differences="$("$vxtool" check --json "$data/herb.vxw" | "$py" -c 'import json,sys; print(json.load(sys.stdin)["differences"])')"
[ "$differences" = 0 ] || problem "the index differs from a fresh build ($differences)"

exit $fail
