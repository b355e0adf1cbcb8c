#!/usr/bin/env bash
# The Windows vxtool under Wine and the Linux vxtool, each on its own copy of one installation
# tree, open the sample label file, print the full set and export it as a label file, as
# tab-delimited text and as the summary: every file they write is the same, byte for byte
# (RichText_File.rtf, the print work table, the text exports, the exported label file with
# its memo and index), and the sample itself is left the same by both.
# With a fourth argument, the installed tables mkpdata.exe wrote under Wine (the Windows
# build's stage/) are compared with those of the Linux build's stage/ too.
#   tests/windows/same_output.sh LINUX_VXTOOL WINDOWS_VXTOOL_EXE STAGED_TREE [LINUX_STAGE WINDOWS_STAGE]
set -euo pipefail
linux="$(realpath "$1")"; windows="$(realpath "$2")"; tree="$(realpath "$3")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine="$here/../../tools/windows/wine.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

run() {   # run OS COMMAND...: the OS's vxtool on its copy, nothing asked
  local os="$1"; shift
  local base="$tmp/$os/vxwin"
  if [ "$os" = linux ]; then
    HOME="$tmp/$os/home" "$linux" "$@" --base "$base/" --file sample </dev/null
  else
    "$wine" "$windows" "$@" --base "$base/" --file sample </dev/null
  fi
}

for os in linux windows; do
  mkdir -p "$tmp/$os/home" "$tmp/$os/out"
  cp -r "$tree" "$tmp/$os/vxwin"
  rm -f "$tmp/$os/vxwin/.staged-manifest"
  mkdir -p "$tmp/$os/vxwin/printrtf"
  (cd "$tmp/$os" &&
    run "$os" open >/dev/null &&
    run "$os" print --full --yes --no-mark-done >/dev/null &&
    run "$os" export "$tmp/$os/out/labels.vxw" --yes >/dev/null &&
    run "$os" export "$tmp/$os/out/labels.txt" --format txt --yes >/dev/null &&
    run "$os" export "$tmp/$os/out/summary.txt" --format summary --yes >/dev/null) ||
    { echo "FAIL $os: a command failed"; fail=1; }
done

compare() {   # compare RELATIVE PATH
  local a="$tmp/linux/$1" b="$tmp/windows/$1"
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "FAIL $1: missing ($( [ -f "$a" ] || echo "Linux ")$( [ -f "$b" ] || echo "Windows"))"
    fail=1
  elif ! cmp -s "$a" "$b"; then
    echo "FAIL $1 differs: $(cmp "$a" "$b" 2>&1 | head -1)"
    fail=1
  else
    echo "ok   $1 ($(wc -c <"$a") bytes)"
  fi
}
compare vxwin/printrtf/RichText_File.rtf
compare vxwin/print/vxwinprint.dbf
compare out/labels.vxw
compare out/labels.fpt
compare out/labels.cdx
compare out/labels.txt
compare out/summary.txt
for f in sample.vxw sample.fpt sample.cdx; do compare "vxwin/data/$f"; done
# Text is written with CR LF on both.
if [ -f "$tmp/windows/out/labels.txt" ] && ! head -c 4000 "$tmp/windows/out/labels.txt" | grep -q $'\r$'; then
  echo "FAIL labels.txt: no CR LF line ends"; fail=1
fi
if [ $# -ge 5 ]; then
  for d in pdata data print; do
    if diff -r "$4/$d" "$5/$d" >/dev/null; then
      echo "ok   mkpdata's $d/ ($(ls "$4/$d" | wc -l) files)"
    else
      echo "FAIL mkpdata's $d/ differs: $(diff -rq "$4/$d" "$5/$d" | head -3 | tr '\n' ' ')"; fail=1
    fi
  done
fi
[ "$fail" -eq 0 ] && echo "same output: Linux and Windows wrote the same bytes"
exit "$fail"
