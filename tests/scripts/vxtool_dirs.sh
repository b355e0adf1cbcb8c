#!/usr/bin/env bash
# vxtool dirs on real directory trees: BaseDir from vxtool's own location, the data directory
# found in the documents folder, beside the installation or inside it, and the overrides.
set -euo pipefail

vxtool="$VX_STAGE_DIR/prg/vxtool"
[ -x "$vxtool" ] || { echo "no staged vxtool at $vxtool"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tmp="$(cd "$tmp" && pwd -P)"
fail=0

# get JSON KEY: one member of the JSON object on standard input.
get() { python3 -c 'import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print("null" if v is None else v)' "$1"; }
check() {   # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi
}

# An installation vxwin2 with a data directory beside it under the first installation's name;
# a home without a Documents folder.
mkdir -p "$tmp/vxwin2/prg" "$tmp/vxwin_data" "$tmp/vxwin2/data" "$tmp/home"
cp "$vxtool" "$tmp/vxwin2/prg/vxtool"
export HOME="$tmp/home"
unset HOMEPATH || true
out="$("$tmp/vxwin2/prg/vxtool" dirs --json)"
check "BaseDir" "$tmp/vxwin2/" "$(get BaseDir <<<"$out")"
check "BasePrgDir" "$tmp/vxwin2/prg/" "$(get BasePrgDir <<<"$out")"
check "BasePDataDir" "$tmp/vxwin2/pdata/" "$(get BasePDataDir <<<"$out")"
check "BasePrtDir" "$tmp/vxwin2/print/" "$(get BasePrtDir <<<"$out")"
check "vxwin2 shares vxwin_data" "$tmp/vxwin_data/" "$(get BaseDataDir <<<"$out")"
check "RTF directory falls back to BaseDir" "$tmp/vxwin2/" "$(get BasePrintRTFDir <<<"$out")"
check "no active file" "null" "$(get activeFile <<<"$out")"

# The documents folder wins.
mkdir -p "$tmp/home/Documents/vxwin_data" "$tmp/home/Documents/vxwin_printrtf"
out="$("$tmp/vxwin2/prg/vxtool" dirs --json)"
check "documents folder" "$tmp/home/Documents/vxwin_data/" "$(get BaseDataDir <<<"$out")"
check "documents RTF" "$tmp/home/Documents/vxwin_printrtf/" "$(get BasePrintRTFDir <<<"$out")"

# --base without a separator, relative; --data relative; --file as a path to a .vxw.
mkdir -p "$tmp/herb" "$tmp/x"
touch "$tmp/x/MyLabels.VXW"
out="$(cd "$tmp" && "$tmp/vxwin2/prg/vxtool" dirs --json --base herb --data x)"
check "--base" "$tmp/herb/" "$(get BaseDir <<<"$out")"
check "--data" "$tmp/x/" "$(get BaseDataDir <<<"$out")"
out="$("$tmp/vxwin2/prg/vxtool" dirs --json --file "$tmp/x/MyLabels.VXW")"
check "--file directory" "$tmp/x/" "$(get BaseDataDir <<<"$out")"
check "--file name" "mylabels" "$(get MnVelloxFile <<<"$out")"
check "--file found in its own letter case" "$tmp/x/MyLabels.VXW" "$(get activeFile <<<"$out")"
check "--file exists" "True" "$(get activeFileExists <<<"$out")"

# Text output names every value.
text="$("$tmp/vxwin2/prg/vxtool" dirs --file gone)"
grep -q "^MnVelloxFile    gone$" <<<"$text" || { echo "FAIL text output: $text"; fail=1; }
grep -q "gone.vxw (does not exist)$" <<<"$text" || { echo "FAIL text active file: $text"; fail=1; }

# A bad command line is a usage error.
set +e
"$tmp/vxwin2/prg/vxtool" dirs --base "" >/dev/null 2>&1
status=$?
set -e
check "empty --base" "2" "$status"

exit $fail
