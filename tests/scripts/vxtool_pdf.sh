#!/usr/bin/env bash
# vxtool print --pdf on a copy of the staged installation: the sample label file and a label
# file of 1,000 records, each printed to RichText_File.rtf and to PDF. Checked with poppler's
# tools (independent of our writer): the title and creator, every font embedded, the text of
# every label (pdftotext against the words of the RTF file), and the failures. When LibreOffice
# is installed, RichText_File.rtf is also converted by it and compared page by page and column
# by column (tests/scripts/pdf_compare.py); without it that comparison is skipped with a
# message. To see the pages side by side: tools/pdf_side_by_side.sh.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tools="pdfinfo pdffonts pdftotext" hint=poppler-utils
. "$(dirname "${BASH_SOURCE[0]}")/staged_pdf.bash"
rtf="$inst/printrtf/RichText_File.rtf"
vx() { "$inst/prg/vxtool" "$@" </dev/null; }
check() {   # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi
}
get() { $py -c 'import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print("null" if v is None else v)' "$1"; }

# The 1,000-record file: the sample's records over and over, each with a collector number of
# its own (1 to 1000), so that every label can be told apart on a page.
vx export "$tmp/sample.txt" --file sample --yes >/dev/null 2>&1
$py - "$tmp/sample.txt" "$tmp/big.txt" <<'EOF'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
head, rows = lines[0], [l for l in lines[1:] if l.strip()]
names = head.split(b"\t")
col = [n.strip(b'"').lower() for n in names].index(b"collno")
out = [head]
for i in range(1000):
    cells = rows[i % len(rows)].split(b"\t")
    cells[col] = str(i + 1).encode()
    out.append(b"\t".join(cells))
open(sys.argv[2], "wb").write(b"\r\n".join(out) + b"\r\n")
EOF
vx new big --force >/dev/null
vx import "$tmp/big.txt" --file big >/dev/null 2>&1

for name in sample big; do
  pdf="$tmp/$name.pdf"
  out="$(vx print --yes --order none --file "$name" --pdf "$pdf" --json 2>"$tmp/err")" ||
    { echo "FAIL print --pdf $name: $(cat "$tmp/err")"; fail=1; continue; }
  check "$name pdf" "$pdf" "$(get pdf <<<"$out")"
  labels="$(get labels <<<"$out")"
  [ "$name" != big ] || check "big labels" 1000 "$labels"
  check "$name title" "Labels of $name" "$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')"
  check "$name creator" "Vellox for Windows" "$(pdfinfo "$pdf" | sed -n 's/^Creator: *//p')"
  check "$name pages" "$(get pages <<<"$out")" "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')"
  # Every font embedded (pdffonts: the "emb" column), and the sans-serif one is Arial's twin.
  if pdffonts "$pdf" | tail -n +3 | awk '$(NF-4) != "yes"' | grep -q .; then
    echo "FAIL $name: a font is not embedded"; pdffonts "$pdf"; fail=1
  fi
  pdffonts "$pdf" | grep -q 'LiberationSans\|Arial' || { echo "FAIL $name: no Arial or Liberation Sans"; fail=1; }
  # The same words as the RTF file, in the same order, every Windows-1252 character exact.
  pdftotext -enc UTF-8 "$pdf" "$tmp/$name.txt"
  $py "$here/pdf_compare.py" text "$rtf" "$tmp/$name.txt" || { echo "FAIL $name: the PDF's text is not the labels'"; fail=1; }
  if command -v soffice >/dev/null; then
    mkdir -p "$tmp/lo"
    cp "$rtf" "$tmp/lo/$name.rtf"
    if timeout 300 soffice -env:UserInstallation=file://"$tmp/lo-profile" --headless --convert-to pdf \
        --outdir "$tmp/lo" "$tmp/lo/$name.rtf" >/dev/null 2>&1 && [ -s "$tmp/lo/$name.pdf" ]; then
      $py "$here/pdf_compare.py" columns "$pdf" "$tmp/lo/$name.pdf" ||
        { echo "FAIL $name: the labels on the pages differ from LibreOffice's"; fail=1; }
    else
      echo "FAIL $name: LibreOffice could not convert RichText_File.rtf"; fail=1
    fi
  else
    echo "SKIP $name: LibreOffice (soffice) is not installed: no comparison with a word processor"
  fi
done

# A4 instead of the file's US Letter.
out="$(vx print --yes --order none --file sample --pdf "$tmp/a4.pdf" --paper A4 --json 2>/dev/null)"
check "a4 size" "595 x 842" "$(pdfinfo "$tmp/a4.pdf" | sed -n 's/^Page size: *\([0-9]*\)\.*[0-9]* x \([0-9]*\).*/\1 x \2/p')"

# Failures: a PDF that cannot be written keeps the exit status 1 (RichText_File.rtf is still
# written); --paper without --pdf or of an unknown size is a usage error; nothing is printed
# when the count question is cancelled.
set +e
vx print --yes --file sample --pdf "$tmp/no/such/dir/x.pdf" >/dev/null 2>"$tmp/err"
check "unwritable pdf status" 1 "$?"
grep -q "x.pdf" "$tmp/err" || { echo "FAIL unwritable pdf message: $(cat "$tmp/err")"; fail=1; }
vx print --yes --file sample --paper a4 >/dev/null 2>&1
check "--paper alone" 2 "$?"
vx print --yes --file sample --pdf "$tmp/x.pdf" --paper a5 >/dev/null 2>&1
check "--paper a5" 2 "$?"
vx print --file sample --pdf "$tmp/cancel.pdf" >/dev/null 2>&1
check "cancelled status" 1 "$?"
[ ! -e "$tmp/cancel.pdf" ] || { echo "FAIL a cancelled run wrote a PDF"; fail=1; }
vx pdf "$tmp/missing.rtf" "$tmp/m.pdf" >/dev/null 2>&1
check "pdf of a missing file" 1 "$?"
set -e
# vxtool pdf of a damaged file still gives a PDF.
head -c 3000 "$rtf" >"$tmp/cut.rtf"
vx pdf "$tmp/cut.rtf" "$tmp/cut.pdf" >/dev/null || { echo "FAIL pdf of a cut file"; fail=1; }
pdfinfo "$tmp/cut.pdf" >/dev/null || { echo "FAIL the cut file's PDF does not open"; fail=1; }

[ $fail -eq 0 ] && echo "vxtool_pdf: ok"
exit $fail
