#!/usr/bin/env bash
# Bad input that must cost little and be named plainly: names of nothing but dots are no label
# file; a directory where the memo file should be fails the opening; a header line of many
# megabytes is refused at once; thousands of unknown columns are named by a few.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
stage="$VX_BIN/stage"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/vxwin/prg"
cp -r "$stage/pdata" "$stage/data" "$stage/print" "$tmp/vxwin/"
data="$tmp/vxwin/data"
opts=(--base "$tmp/vxwin/" --data "$data/")
fail() { echo "FAIL: $*"; exit 1; }
# fails EXPECTED COMMAND...: exit status not 0 and the output says EXPECTED.
fails() {
  local expected="$1"; shift
  set +e
  "$@" >"$tmp/out" 2>&1 </dev/null
  local rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "'$*' exited 0: $(head -c 2000 "$tmp/out")"
  grep -qF -- "$expected" "$tmp/out" || fail "'$*' does not say '$expected': $(head -c 2000 "$tmp/out")"
}

for name in . .. ... ..vxw; do
  fails "nothing but dots" "$vxtool" new "$name" --force "${opts[@]}"
done
[ -z "$(find "$data" -name '.*')" ] || fail "new made $(find "$data" -name '.*')"

"$vxtool" open "${opts[@]}" --file sample >/dev/null </dev/null || fail "the sample does not open"

# 100 MB of one header line: refused, quickly, with a short message.
python3 -c 'import sys; sys.stdout.write("x" * 100_000_000 + "\nAster\n")' >"$tmp/wide.txt"
cp "$data/sample.vxw" "$tmp/before.vxw"
fails "longer than 64 KB" timeout 20 "$vxtool" import "$tmp/wide.txt" "${opts[@]}" --file sample
[ "$(wc -c <"$tmp/out")" -lt 2000 ] || fail "the refusal is $(wc -c <"$tmp/out") bytes long"
cmp -s "$data/sample.vxw" "$tmp/before.vxw" || fail "the refused import changed the label file"

# 3000 unknown columns and one known: five are named, the rest counted.
python3 - "$tmp/cols.txt" <<'PY'
import sys
names = ["nosuch%d" % i for i in range(3000)] + ["genus"]
open(sys.argv[1], "w").write("\t".join(names) + "\n" + "\t" * 3000 + "Aster\n")
PY
"$vxtool" import "$tmp/cols.txt" "${opts[@]}" --file sample >"$tmp/out" 2>&1 </dev/null \
  || fail "import of many columns: $(head -c 2000 "$tmp/out")"
grep -qF "columns ignored (no such field): nosuch0, nosuch1, nosuch2, nosuch3, nosuch4 and 2995 more" "$tmp/out" \
  || fail "ignored columns: $(head -c 2000 "$tmp/out")"

# The memo file's name taken by a directory.
mv "$data/sample.fpt" "$tmp/sample.fpt"
mkdir "$data/sample.fpt"
fails "sample.fpt: not a file" "$vxtool" open "${opts[@]}" --file sample
fails "sample.fpt: not a file" "$vxtool" info "$data/sample.vxw"
echo "bad input refused"
