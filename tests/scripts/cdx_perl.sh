#!/usr/bin/env bash
# Every tag of every fixture .cdx/.dcx, and of a file CdxFile wrote, read by CdxFile (cdx_dump)
# and by Perl's XBase::Index must give the same keys and record numbers in the same order.
set -euo pipefail
dump="$VX_BIN/tests/cdx_dump"
write="$VX_BIN/tests/cdx_write"
perl_dump="$VX_SOURCE_DIR/tests/scripts/cdx_perl_dump.pl"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0
checked=0

compare_file() {   # $1 file (any extension), $2 label
  local src="$1" label="$2"
  local copy="$tmp/copy.cdx"   # XBase::Index only takes the .cdx extension
  cp "$src" "$copy"
  chmod u+w "$copy"
  local said rc
  said="$("$dump" --check "$copy" 2>&1)" || { rc=$?; echo "FAIL $label: validate (status $rc): $said"; fail=1; }
  # Tag names: Perl lists the directory (sorted by name).
  local ours theirs
  ours="$("$dump" "$copy" | cut -f1 | sort | tr '\n' ' ')"
  theirs="$(perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => "C") or die; print join("\n", @{$i->{tags}}), "\n"' "$copy" | sort | tr '\n' ' ')"
  if [ "$ours" != "$theirs" ]; then
    echo "FAIL $label: tags differ: ours [$ours] perl [$theirs]"; fail=1
  fi
  # Every tag's entries in one run of ours: binary tags (VFP 9), which neither reader walks,
  # are left out; integer keys are printed as bytes (C), numeric and date keys as numbers (N).
  # XBase::Index decodes negative 4-byte keys as if they were doubles (bitwise complement),
  # which no fixture shows; the bytes are what matter.
  rm -rf "$tmp/ours"; mkdir "$tmp/ours"
  said="$("$dump" --each "$copy" "$tmp/ours" 2>&1)" || {
    rc=$?; echo "FAIL $label: cdx_dump --each (status $rc): $said"; fail=1; return; }
  while IFS=$'\t' read -r name keylen type flags _rest; do
    case "$flags" in *B*) continue ;; esac
    local t=C
    case "$type" in N|D) t=N ;; esac
    [ -f "$tmp/ours/$name" ] || { echo "FAIL $label/$name: cdx_dump wrote no entries"; fail=1; continue; }
    perl "$perl_dump" "$copy" "$name" "$t" >"$tmp/theirs" 2>"$tmp/perl_err" || {
      echo "FAIL $label/$name: perl: $(cat "$tmp/perl_err")"; fail=1; continue; }
    if ! cmp -s "$tmp/ours/$name" "$tmp/theirs"; then
      echo "FAIL $label/$name: keys differ"; diff "$tmp/ours/$name" "$tmp/theirs" | head -5; fail=1
    fi
    [ -s "$tmp/ours/$name" ] || { echo "FAIL $label/$name: no keys read"; fail=1; }
    checked=$((checked + 1))
  done < <("$dump" "$copy")
}

while IFS= read -r f; do
  compare_file "$f" "${f#"$VX_FIXTURES"/}"
done < <(find "$VX_FIXTURES" -type f \( -iname '*.cdx' -o -iname '*.dcx' \) -not -path '*/fuzz/*' | sort)

"$write" "$tmp/written.cdx"
compare_file "$tmp/written.cdx" "written by cdx_write"

echo "$checked tags compared"
exit $fail
