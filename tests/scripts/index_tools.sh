#!/usr/bin/env bash
# vxtool's index commands on copies of real files: info lists the tags in their stored
# sequence, dump --order walks a tag as Perl's XBase::Index reads it, seek lands where the
# nearest look-up says, check finds a table changed behind the index's back and reindex mends it.
set -euo pipefail

vxtool="$VX_BIN/src/cli/vxtool"
[ -x "$vxtool" ] || vxtool="$VX_STAGE_DIR/prg/vxtool"
[ -x "$vxtool" ] || { echo "no vxtool"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {   # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; else echo "ok   $1"; fi
}
py() { /usr/bin/python3 -c "$@"; }

cp "$VX_FIXTURES"/foxbin2prg/foxuser_fdbozzo.* "$tmp/"
chmod u+w "$tmp"/*
dbf="$tmp/foxuser_fdbozzo.dbf"

# info: tags in stored (creation) sequence, not the directory's name order.
tags="$("$vxtool" info --json "$dbf" | py 'import json,sys; print(" ".join(t["name"] for t in json.load(sys.stdin)["tags"]))')"
check "info tags in stored sequence" "WIZARD_1 UPDATED TYPE READONLY NAME" "$tags"
name="$("$vxtool" info --json "$dbf" | py 'import json,sys; t=json.load(sys.stdin)["tags"][4]; print(t["key"], "|", t["for"], t["unique"], t["candidate"], t["descending"])')"
check "info tag NAME" "PADR(name,50) | .NOT.EMPTY(name) False False False" "$name"

# dump --order: the records in the order Perl's reader walks the tag.
ours="$("$vxtool" dump --json --order type "$dbf" | py 'import json,sys; print(" ".join(str(json.loads(l)["recno"]) for l in sys.stdin))')"
perl="$(/usr/bin/perl -MXBase::Index -e '
  my $i = XBase::Index->new($ARGV[0], tag => "TYPE", type => "C") or die;
  $i->prepare_select; my @r; while (my ($k, $n) = $i->fetch) { push @r, $n } print join(" ", @r), "\n";' \
  "$tmp/foxuser_fdbozzo.cdx")"
check "dump --order TYPE walks as XBase::Index reads" "$perl" "$ours"
if "$vxtool" dump --order nosuch "$dbf" >/dev/null 2>&1; then check "dump --order unknown tag fails" 1 0; fi

# seek: found, nearest following, past the end.
records="$("$vxtool" info --json "$dbf" | py 'import json,sys; print(json.load(sys.stdin)["records"])')"
check "seek PREF" '{"recno":1,"found":true,"eof":false}' "$("$vxtool" seek --json "$dbf" TYPE PREF)"
past="$("$vxtool" seek --json "$dbf" TYPE ZZZ)"
check "seek past the end" "{\"recno\":$((records + 1)),\"found\":false,\"eof\":true}" "$past"
first_after="$("$vxtool" seek --json "$dbf" TYPE "PREF " | py 'import json,sys; d=json.load(sys.stdin); print(d["found"], d["eof"])')"
check "seek \"PREF \" (blank included) lands on the following key" "False False" "$first_after"

# check: equal; then a record changed by a program that did not keep the index.
"$vxtool" check "$dbf" >/dev/null
check "check on the fixture" 0 $?
header_len="$("$vxtool" info --json "$dbf" | py 'import json,sys; print(json.load(sys.stdin)["header_length"])')"
printf 'ZZZZZ' | dd of="$dbf" bs=1 seek=$((header_len + 1)) conv=notrunc status=none   # record 1, field TYPE
set +e
"$vxtool" check --json "$dbf" >"$tmp/check.json" 2>/dev/null
rc=$?
set -e
check "check finds the change" 1 "$rc"
diffs="$(py 'import json,sys; d=json.load(open(sys.argv[1])); print(" ".join(t["name"] for t in d["tags"] if t["differences"]))' "$tmp/check.json")"
check "tags that differ" "TYPE" "$diffs"
"$vxtool" reindex "$dbf" >/dev/null
"$vxtool" check "$dbf" >/dev/null
check "check after reindex" 0 $?
check "seek after reindex" '{"recno":1,"found":true,"eof":false}' "$("$vxtool" seek --json "$dbf" TYPE ZZZZZ)"
perl_after="$(/usr/bin/perl -MXBase::Index -e '
  my $i = XBase::Index->new($ARGV[0], tag => "TYPE", type => "C") or die;
  $i->prepare_select; my @r; while (my ($k, $n) = $i->fetch) { push @r, $n } print join(" ", @r), "\n";' \
  "$tmp/foxuser_fdbozzo.cdx")"
ours_after="$("$vxtool" dump --json --order type "$dbf" | py 'import json,sys; print(" ".join(str(json.loads(l)["recno"]) for l in sys.stdin))')"
check "rebuilt tag read by XBase::Index" "$perl_after" "$ours_after"
check "record 1 now last in TYPE" "1" "${ours_after##* }"

[ "$fail" -eq 0 ] && echo "index tools: all passed"
exit "$fail"
