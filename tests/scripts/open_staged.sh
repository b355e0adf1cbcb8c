#!/usr/bin/env bash
# vxtool open on a copy of the staged installation tree: every table opens; with vxgenera.dbf
# gone it stops at the genus table with its message, after the first three tables.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
stage="$VX_BIN/stage"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/vxwin/prg"
cp -r "$stage/pdata" "$stage/data" "$stage/print" "$tmp/vxwin/"

py=/usr/bin/python3
out="$("$vxtool" open --json --base "$tmp/vxwin/" --data "$tmp/vxwin/data/" --file sample)"
"$py" - "$out" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
assert r["result"] == "", r
aliases = [t["alias"] for t in r["tables"]]
assert aliases == ["labels", "templabels", "taxa", "genera", "families", "countries", "regions",
                   "prtconfig", "headings", "titles", "footingspr", "footingsin"], aliases
labels = r["tables"][0]
assert labels["fields"] == 57 and labels["order"] == "" and labels["recno"] == labels["records"], labels
PY

rm "$tmp/vxwin/pdata/vxgenera.dbf"
set +e
out="$("$vxtool" open --json --base "$tmp/vxwin/" --data "$tmp/vxwin/data/" --file sample)"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status"; exit 1; }
"$py" - "$out" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
assert r["result"] == "Failed to open genus file.", r
assert [t["alias"] for t in r["tables"]] == ["labels", "templabels", "taxa"], r
PY
echo "open_staged: ok"
