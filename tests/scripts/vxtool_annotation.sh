#!/usr/bin/env bash
# vxtool print --annotation on a copy of the staged installation: determination labels of the
# sample's records, to DetLabels_File.rtf and to PDF, sixteen to a page. Checked with poppler's
# tools (independent of our writer): the pages and paper, and in the text of every page the
# word "Det." or "Conf." once per label, with the names and determiners of the records. When
# LibreOffice is installed the RTF file is converted by it too, and its pages must hold the
# same labels in the same order; without it that part is skipped with a message.
set -euo pipefail

tools="pdfinfo pdftotext" hint=poppler-utils
. "$(dirname "${BASH_SOURCE[0]}")/staged_pdf.bash"
det="$inst/printrtf/DetLabels_File.rtf"
vx() { "$inst/prg/vxtool" "$@" </dev/null; }
check() {   # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi
}
get() { $py -c 'import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print("null" if v is None else v)' "$1"; }
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
size() { pdfinfo "$1" | sed -n 's/^Page size: *\([0-9]*\)\.*[0-9]* x \([0-9]*\).*/\1 x \2/p'; }

# The sample's records, a few times over (one label each), with a determiner of their own, so
# that there is more than a page and every label can be told apart.
vx export "$tmp/sample.txt" --file sample --yes >/dev/null 2>&1
$py - "$tmp/sample.txt" "$tmp/many.txt" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
head, rows = lines[0], [l for l in lines[1:] if l.strip()]
names = [n.strip(b'"').lower() for n in head.split(b"\t")]
det, date = names.index(b"det"), names.index(b"detdate")
out = [head]
for i in range(20):
    cells = rows[i % len(rows)].split(b"\t")
    cells[det] = ("Determiner G\u00f3mez %d" % (i + 1)).encode("cp1252")
    cells[date] = b"2024"
    out.append(b"\t".join(cells))
open(sys.argv[2], "wb").write(b"\r\n".join(out) + b"\r\n")
PY
vx new many --force >/dev/null
vx import "$tmp/many.txt" --file many >/dev/null 2>&1

out="$(vx print --annotation --yes --order none --file many --pdf "$tmp/det.pdf" --json 2>"$tmp/err")" ||
  { echo "FAIL print --annotation: $(cat "$tmp/err")"; exit 1; }
check "kind" "Det." "$(get kind <<<"$out")"
check "labels" 20 "$(get labels <<<"$out")"
check "file" "$det" "$(get file <<<"$out")"
check "pages" 2 "$(pages "$tmp/det.pdf")"
check "json pages" 2 "$(get pages <<<"$out")"
check "letter" "612 x 792" "$(size "$tmp/det.pdf")"
[ ! -e "$inst/printrtf/RichText_File.rtf" ] || { echo "FAIL the specimen labels' file was written"; fail=1; }
# The determiners in order, sixteen on the first page and four on the second.
order() { grep -o 'Determiner Gómez [0-9]*' "$1" | sed 's/.* //' | tr '\n' ' '; }
pdftotext -raw -enc UTF-8 -f 1 -l 1 "$tmp/det.pdf" "$tmp/p1.txt"
pdftotext -raw -enc UTF-8 -f 2 -l 2 "$tmp/det.pdf" "$tmp/p2.txt"
check "page 1 labels" "16" "$(grep -c '^Det\. Determiner' "$tmp/p1.txt" || true)"
check "page 2 order" "17 18 19 20 " "$(order "$tmp/p2.txt")"
pdftotext -raw -enc UTF-8 "$tmp/det.pdf" "$tmp/det.txt"
check "all in order" "$(seq -s ' ' 1 20) " "$(order "$tmp/det.txt")"
# Each record's genus is on its label (the sample's records, in record order).
genera="$($py - "$tmp/many.txt" <<'PY'
import sys
lines = [l for l in open(sys.argv[1], "rb").read().split(b"\r\n") if l.strip()]
names = [n.strip(b'"').lower() for n in lines[0].split(b"\t")]
g = names.index(b"genus")
print(" ".join(sorted({l.split(b"\t")[g].strip(b'" ').decode("cp1252") for l in lines[1:]} - {""})))
PY
)"
for genus in $genera; do
  grep -q "$genus" "$tmp/det.txt" || { echo "FAIL genus $genus is on no label"; fail=1; }
done

# Conf., on A4: both files in the A4 grid.
out="$(vx print --annotation --conf --paper a4 --yes --order none --file many --pdf "$tmp/conf.pdf" --json 2>/dev/null)"
check "conf kind" "Conf." "$(get kind <<<"$out")"
check "a4" "595 x 842" "$(size "$tmp/conf.pdf")"
pdftotext -raw -enc UTF-8 "$tmp/conf.pdf" "$tmp/conf.txt"
check "conf labels" 20 "$(grep -c '^Conf\. Determiner' "$tmp/conf.txt" || true)"
grep -q 'paperw11906\\paperh16838' "$det" || { echo "FAIL the RTF file is not on A4"; fail=1; }
vx print --annotation --kind det --yes --file many --current 3 >/dev/null 2>&1
check "current only" 1 "$(grep -c '\\row' "$det")"

if command -v soffice >/dev/null; then
  vx print --annotation --yes --order none --file many >/dev/null 2>&1
  mkdir -p "$tmp/lo"
  cp "$det" "$tmp/lo/det.rtf"
  if timeout 300 soffice -env:UserInstallation=file://"$tmp/lo-profile" --headless --convert-to pdf \
      --outdir "$tmp/lo" "$tmp/lo/det.rtf" >/dev/null 2>&1 && [ -s "$tmp/lo/det.pdf" ]; then
    check "LibreOffice pages" 2 "$(pages "$tmp/lo/det.pdf")"
    pdftotext -raw -enc UTF-8 -f 2 -l 2 "$tmp/lo/det.pdf" "$tmp/lo2.txt"
    check "LibreOffice page 2 order" "17 18 19 20 " "$(order "$tmp/lo2.txt")"
    pdftotext -raw -enc UTF-8 "$tmp/lo/det.pdf" "$tmp/lo.txt"
    check "LibreOffice order" "$(seq -s ' ' 1 20) " "$(order "$tmp/lo.txt")"
  else
    echo "FAIL LibreOffice could not convert DetLabels_File.rtf"; fail=1
  fi
else
  echo "SKIP: LibreOffice (soffice) is not installed: no comparison with a word processor"
fi

# Usage errors and a cancelled run.
set +e
for bad in "--full" "--mark-done" "--kind xyz" "--conf --kind det"; do
  # shellcheck disable=SC2086
  vx print --annotation $bad --yes --file many >/dev/null 2>&1
  check "--annotation $bad" 2 "$?"
done
vx print --kind conf --yes --file many >/dev/null 2>&1
check "--kind without --annotation" 2 "$?"
rm -f "$det"
vx print --annotation --file many --pdf "$tmp/cancel.pdf" >/dev/null 2>&1
check "cancelled status" 1 "$?"
[ ! -e "$tmp/cancel.pdf" ] && [ ! -e "$det" ] || { echo "FAIL a cancelled run wrote a file"; fail=1; }
set -e

[ $fail -eq 0 ] && echo "vxtool_annotation: ok"
exit $fail
