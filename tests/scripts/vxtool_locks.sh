#!/usr/bin/env bash
# Exclusive use between programs: two vxtool writers on one label file, and a writer with a
# reader. The second is refused at once with "<file> is in use by another program.", the first
# completes, nothing is lost, and the index equals a fresh build (vxtool check). Readers share
# the file with each other (a shared lock held by flock(1) stands in for a second reader).
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
command -v flock >/dev/null || { echo "flock(1) is not installed (util-linux; ./vx installs it)" >&2; exit 1; }
tmp="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/base/data"
cp -r "$VX_BIN/stage/pdata" "$tmp/base/pdata"
chmod -R u+w "$tmp/base/pdata"
opts=(--base "$tmp/base/" --data "$tmp/base/data/")
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi; }
herb="$tmp/base/data/herb.vxw"
count() { "$py" -c "from dbfread import DBF; import sys; print(len(DBF(sys.argv[1])))" "$herb"; }
differences() { "$vxtool" check --json "$herb" | "$py" -c "import json,sys; print(json.load(sys.stdin)['differences'])"; }

"$vxtool" new herb "${opts[@]}" >/dev/null
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 40000 big "$tmp/big.txt"
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 10 small "$tmp/small.txt"

# Waits until the background writer holds herb.vxw. It looks in /proc/locks rather than trying
# the lock itself: a probe holding even a shared lock for a moment would be what refuses the
# writer it waits for.
wait_for_lock() {
  for _ in $(seq 1 1000); do
    local inode
    inode="$(stat -c %i "$herb" 2>/dev/null || echo none)"
    if grep -q "FLOCK .* WRITE .*:$inode " /proc/locks 2>/dev/null; then return 0; fi
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

# --- Two writers. ---
"$vxtool" import "$tmp/big.txt" --file herb "${opts[@]}" >"$tmp/first.out" 2>&1 &
first=$!; pids+=("$first")
if wait_for_lock "$first"; then
  if "$vxtool" import "$tmp/small.txt" --file herb "${opts[@]}" >"$tmp/second.out" 2>&1; then
    echo "FAIL a second import ran beside the first"; fail=1
  fi
  grep -q "herb.vxw is in use by another program." "$tmp/second.out" ||
    { echo "FAIL the second import's message:"; cat "$tmp/second.out"; fail=1; }
  # Purge and a second instance's new file are writers too.
  if "$vxtool" purge --file herb --yes "${opts[@]}" >"$tmp/purge.out" 2>&1; then
    echo "FAIL a purge ran beside the import"; fail=1
  fi
  grep -q "is in use by another program." "$tmp/purge.out" ||
    { echo "FAIL the purge's message:"; cat "$tmp/purge.out"; fail=1; }
else
  echo "FAIL the first import never held the file"; fail=1
fi
wait "$first" || { echo "FAIL the first import:"; cat "$tmp/first.out"; fail=1; }
check "records after two writers" "40000" "$(count)"
check "index after two writers" "0" "$(differences)"

# --- A writer and a reader: the export is refused and writes nothing. ---
"$vxtool" import "$tmp/big.txt" --file herb "${opts[@]}" >"$tmp/third.out" 2>&1 &
third=$!; pids+=("$third")
if wait_for_lock "$third"; then
  if "$vxtool" export "$tmp/out.txt" --file herb "${opts[@]}" >"$tmp/export.out" 2>&1; then
    echo "FAIL an export ran beside the import"; fail=1
  fi
  grep -q "herb.vxw is in use by another program." "$tmp/export.out" ||
    { echo "FAIL the export's message:"; cat "$tmp/export.out"; fail=1; }
  [ ! -e "$tmp/out.txt" ] || { echo "FAIL the refused export wrote its file"; fail=1; }
  if "$vxtool" print --yes --file herb "${opts[@]}" >"$tmp/print.out" 2>&1; then
    echo "FAIL a print ran beside the import"; fail=1
  fi
else
  echo "FAIL the second import never held the file"; fail=1
fi
wait "$third" || { echo "FAIL the import beside the reader:"; cat "$tmp/third.out"; fail=1; }
check "records after writer and reader" "80000" "$(count)"
check "index after writer and reader" "0" "$(differences)"

# --- A reader beside a reader: shared. A writer beside a reader: refused. ---
flock -s "$herb" sleep 30 &
holder=$!; pids+=("$holder")
inode="$(stat -c %i "$herb")"
for _ in $(seq 1 500); do grep -q "FLOCK .* READ .*:$inode " /proc/locks && break; sleep 0.02; done
"$vxtool" export "$tmp/shared.txt" --file herb "${opts[@]}" >/dev/null 2>&1 ||
  { echo "FAIL an export beside another reader"; fail=1; }
check "exported lines" "80001" "$(wc -l <"$tmp/shared.txt" | tr -d ' ')"
if "$vxtool" import "$tmp/small.txt" --file herb "${opts[@]}" >"$tmp/fourth.out" 2>&1; then
  echo "FAIL an import beside a reader"; fail=1
fi
grep -q "herb.vxw is in use by another program." "$tmp/fourth.out" ||
  { echo "FAIL the import's message beside a reader:"; cat "$tmp/fourth.out"; fail=1; }
kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true

# --- A reader never writes: an export from a read-only directory works. ---
chmod a-w "$tmp/base/data"
for f in "$tmp/base/data"/*; do chmod a-w "$f"; done
if [ "$(id -u)" -ne 0 ]; then
  "$vxtool" export "$tmp/ro.txt" --file herb "${opts[@]}" >/dev/null 2>"$tmp/ro.err" ||
    { echo "FAIL an export from a read-only directory:"; cat "$tmp/ro.err"; fail=1; }
fi
chmod -R u+w "$tmp/base/data"

exit $fail
