#!/usr/bin/env bash
# The catalogue number end to end, read by programs that are not ours: a label file of an
# earlier layout is migrated by vxtool open (catalogno C(20) appended, blank, every other value
# kept), catalogue numbers come in by a text import (as CATALOGNO and as Darwin Core's
# catalogNumber), and Debian's python3-dbfread and Perl's XBase read the table, its memos and
# its index after each change. The full text export carries the column last, the summary keeps
# its six columns, and a Darwin Core Archive's occurrence file, imported again, gives the
# numbers back.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
old_layout="$VX_BIN/tests/vx_old_layout"
cdx_dump="$VX_BIN/tests/cdx_dump"
perl_dump="$VX_SOURCE_DIR/tests/scripts/cdx_perl_dump.pl"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
[ -x "$old_layout" ] || { echo "no vx_old_layout at $old_layout" >&2; exit 1; }
"$py" -c 'import dbfread' 2>/dev/null || { echo "python3-dbfread is not installed (./vx installs it)" >&2; exit 1; }
perl -MXBase -MXBase::Index -e 1 2>/dev/null || { echo "Perl's XBase is not installed (./vx installs it)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/base/data"
cp -r "$VX_BIN/stage/pdata" "$tmp/base/pdata"
chmod -R u+w "$tmp/base/pdata"
data="$tmp/base/data"
opts=(--base "$tmp/base/" --data "$data/")
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi; }

# fields FILE: the field names, the catalogue number's type and width, and every record's
# collection number, catalogue number and habitat memo, as dbfread sees them.
dbfread_view() {
  "$py" - "$1" <<'PY'
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict", ignore_missing_memofile=False)
names = t.field_names
print(len(names), names[-1])
f = [f for f in t.fields if f.name == "CATALOGNO"]
print(f[0].type, f[0].length) if f else print("none")
for r in t:
    print(r["COLLNO"].strip() + "|" + (r.get("CATALOGNO") or "").strip() + "|" + (r["HABITAT"] or ""))
PY
}

# perl_view FILE.vxw: the same through Perl's XBase (table and memo), then the index's tags
# with their key counts through XBase::Index.
perl_view() {
  perl -MXBase -MXBase::Index -e '
    (my $fpt = $ARGV[0]) =~ s/\.vxw\z/.fpt/;
    my $t = XBase->new(name => $ARGV[0], memofile => $fpt) or die XBase->errstr;
    for my $i (0 .. $t->last_record) {
      my ($del, $no, $cat, $hab) = $t->get_record($i, "COLLNO", "CATALOGNO", "HABITAT");
      s/\s+\z// for $no, $cat;
      print "$no|$cat|$hab\n";
    }
    (my $cdx = $ARGV[0]) =~ s/\.vxw\z/.cdx/;
    my $x = XBase::Index->new($cdx, type => "C") or die XBase::Index->errstr;
    for my $tag (sort @{$x->{tags}}) {
      my $i = XBase::Index->new($cdx, tag => $tag, type => "C") or die XBase::Index->errstr;
      $i->prepare_select; my $n = 0; $n++ while $i->fetch;
      print "$tag $n\n";
    }' "$1"
}

# same_keys FILE.cdx: every tag's keys and record numbers, ours against Perl's.
same_keys() {
  local tag
  for tag in COLLNO COLLECTOR SCINAME FAMILY LOCALITY; do
    "$cdx_dump" "$1" "$tag" C >"$tmp/ours"
    perl "$perl_dump" "$1" "$tag" C >"$tmp/theirs"
    cmp -s "$tmp/ours" "$tmp/theirs" || { echo "FAIL $1 $tag: keys differ"; diff "$tmp/ours" "$tmp/theirs" | head -5; fail=1; }
  done
  "$cdx_dump" --check "$1" >/dev/null || { echo "FAIL $1 is not a valid index"; fail=1; }
}

# --- The migration of an earlier layout ---
"$old_layout" "$data/old.vxw" 3
before="$("$py" -c '
import sys; from dbfread import DBF
t = DBF(sys.argv[1], encoding="cp1252")
print(len(t.field_names), "CATALOGNO" in t.field_names)' "$data/old.vxw")"
check "earlier layout" "52 False" "$before"
out="$("$vxtool" open --json "${opts[@]}" --file old)"
check "fields after the opening" "57" "$("$py" -c '
import json,sys; r=json.loads(sys.argv[1]); print([t for t in r["tables"] if t["alias"]=="labels"][0]["fields"])' "$out")"
want="57 CATALOGNO
C 20
old-1||Habitat of old-1
old-2||Habitat of old-2
old-3||Habitat of old-3"
check "dbfread after the migration" "$want" "$(dbfread_view "$data/old.vxw")"
want="old-1||Habitat of old-1
old-2||Habitat of old-2
old-3||Habitat of old-3
COLLECTOR 3
COLLNO 3
FAMILY 3
LOCALITY 3
SCINAME 3"
check "Perl after the migration" "$want" "$(perl_view "$data/old.vxw")"
same_keys "$data/old.cdx"

# --- Catalogue numbers imported, under the field's name and under the Darwin Core term ---
printf 'COLLNO\tGENUS\tCATALOGNO\r\nnew-4\tAcer\tBRIT-VDB-0001234567\r\n' >"$tmp/a.txt"
printf 'collno\tgenus\tcatalogNumber\r\nnew-5\tCarex\tMO 3021\xe9\r\n' >"$tmp/b.txt"
"$vxtool" import "$tmp/a.txt" --file old "${opts[@]}" >/dev/null 2>&1
"$vxtool" import "$tmp/b.txt" --file old "${opts[@]}" >/dev/null 2>&1
want="57 CATALOGNO
C 20
old-1||Habitat of old-1
old-2||Habitat of old-2
old-3||Habitat of old-3
new-4|BRIT-VDB-0001234567|
new-5|MO 3021é|"
check "dbfread after the imports" "$want" "$(dbfread_view "$data/old.vxw")"
perl_got="$(perl_view "$data/old.vxw" | iconv -f cp1252 -t utf-8)"
check "Perl after the imports" "new-5|MO 3021é|
COLLECTOR 5" "$(sed -n '5,6p' <<<"$perl_got")"
same_keys "$data/old.cdx"

# --- Text export and import ---
"$vxtool" export "$tmp/full.txt" --file old "${opts[@]}" >/dev/null 2>&1
# The file's own field order: the migrated fields last, in the order of their steps.
check "full header ends" "PERMIT	CATALOGNO" "$(head -1 "$tmp/full.txt" | tr -d '\r' | awk -F'\t' '{print $(NF-1) "\t" $NF}')"
check "full record" "BRIT-VDB-0001234567" "$(sed -n 5p "$tmp/full.txt" | tr -d '\r' | awk -F'\t' '{print $NF}')"
"$vxtool" export "$tmp/summary.txt" --format summary --file old "${opts[@]}" >/dev/null 2>&1
check "summary header" "Family	Taxon	Collector	Coll. #	Date Coll.	Geography" "$(head -1 "$tmp/summary.txt" | tr -d '\r')"
"$vxtool" new back "${opts[@]}" >/dev/null
"$vxtool" import "$tmp/full.txt" --file back "${opts[@]}" >/dev/null 2>&1
check "text round trip" "new-4|BRIT-VDB-0001234567|
new-5|MO 3021é|" "$(dbfread_view "$data/back.vxw" | tail -2)"

# --- Darwin Core Archive, and its occurrence file imported again ---
"$vxtool" export "$tmp/herb.zip" --format dwca --file old "${opts[@]}" >/dev/null 2>&1
"$py" - "$tmp/herb.zip" "$tmp/occurrence.txt" <<'PY' || fail=1
import sys, zipfile, csv, io
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
meta = ET.fromstring(z.read("meta.xml"))
T = "{http://rs.tdwg.org/dwc/text/}"
terms = {int(f.get("index")): f.get("term") for f in meta.iter(T + "field")}
last = max(terms)
assert terms[last] == "http://rs.tdwg.org/dwc/terms/catalogNumber", terms[last]
text = z.read("occurrence.txt").decode("utf-8")
rows = list(csv.reader(io.StringIO(text), delimiter="\t", quoting=csv.QUOTE_NONE))
assert rows[0][last] == "catalogNumber", rows[0]
got = {r[rows[0].index("recordNumber")]: r[last] for r in rows[1:]}
assert got == {"old-1": "", "old-2": "", "old-3": "", "new-4": "BRIT-VDB-0001234567", "new-5": "MO 3021é"}, got
open(sys.argv[2], "w", encoding="utf-8", newline="").write(text)
PY
"$vxtool" new fromdwc "${opts[@]}" >/dev/null
out="$("$vxtool" import "$tmp/occurrence.txt" --format txt --encoding utf-8 --file fromdwc "${opts[@]}" 2>/dev/null)"
check "import of the occurrences" "5 records read, 5 written, 0 skipped" "$(sed -n 1p <<<"$out")"
check "archive round trip" "||Habitat of old-1
||Habitat of old-2
||Habitat of old-3
|BRIT-VDB-0001234567|
|MO 3021é|" "$(dbfread_view "$data/fromdwc.vxw" | tail -5)"
check "archive round trip, genus" "Quercus Quercus Quercus Acer Carex" "$("$py" -c "
from dbfread import DBF; import sys
print(' '.join(r['GENUS'].strip() for r in DBF(sys.argv[1], encoding='cp1252')))" "$data/fromdwc.vxw")"
same_keys "$data/fromdwc.cdx"

exit $fail
