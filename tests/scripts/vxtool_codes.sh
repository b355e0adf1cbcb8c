#!/usr/bin/env bash
# Barcodes and QR codes on the labels, read back by an independent decoder: a copy of the staged
# installation whose sample label file gains a catalogue number field (two records with a
# catalogue number, one with only the collector and number), printed with a Code 128 and then a
# QR configuration to RichText_File.rtf and to PDF; each PDF page rendered at 300 dpi
# (pdftoppm) and decoded (zbarimg): every label's text must come back. The RTF file is also
# converted by LibreOffice and decoded the same way; without LibreOffice (and no way to install
# it) that part is skipped with a message. With the codes off the file is as it was.
set -euo pipefail

tools="pdftoppm zbarimg" hint="poppler-utils and zbar-tools"
. "$(dirname "${BASH_SOURCE[0]}")/staged_pdf.bash"
setf="$VX_BIN/tests/vx_set_fields"
[ -x "$setf" ] || { echo "no $setf"; exit 1; }
rtf="$inst/printrtf/RichText_File.rtf"
vx() { "$inst/prg/vxtool" "$@" --file sample --layout prtconfig=1 --recno-from 1 --recno-to 3 --yes </dev/null; }
fail() { echo "FAIL $*"; fail=1; }

# What the labels must carry: records 1 and 3 their catalogue numbers, record 2 its collector
# and number (read by dbfread, not by us).
"$setf" "$inst/data/sample.vxw" --add catalogno:C:20 1 catalogno=VX-000123 3 "catalogno=MÜLLER-É 4"
collector2="$($py -c '
import dbfread, sys
r = list(dbfread.DBF(sys.argv[1], encoding="cp1252"))[1]
name = " ".join(x for x in (r["COLL_FIRST"].strip(), r["COLL_LAST"].strip()) if x)
print(" ".join(x for x in (name, r["COLLNO"].strip()) if x))' "$inst/data/sample.vxw")"
[ -n "$collector2" ] || fail "record 2 of the sample has no collector"

# The codes off: the file as before (no picture, no rule, no marks).
"$setf" "$inst/pdata/vxprtconfig.dbf" 1 codekind=N cutmarks=F colrule=F
vx print >/dev/null 2>&1
if grep -q 'pict\|linebetcol\|emdash' "$rtf"; then fail "codes off, yet the file has pictures or marks"; fi

decode() {   # decode PDF: every symbol of page 1 as TYPE:TEXT, sorted
  pdftoppm -r 300 -f 1 -l 1 -png "$1" "$tmp/page"
  zbarimg -q "$tmp/page-1.png" 2>/dev/null | LC_ALL=C sort || true
  rm -f "$tmp/page-1.png"
}

lo=""
if command -v soffice >/dev/null; then
  lo=soffice
elif [ "$(id -u)" -eq 0 ] && apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends \
    libreoffice-writer-nogui >/dev/null 2>&1 && command -v soffice >/dev/null; then
  lo=soffice
else
  echo "SKIP (LibreOffice part): soffice is missing and libreoffice-writer-nogui could not be installed"
fi

for kind in C Q; do
  if [ "$kind" = C ]; then type=CODE-128; else type=QR-Code; fi
  "$setf" "$inst/pdata/vxprtconfig.dbf" 1 codekind=$kind codepos=B codemodule=33 codeheight=10 cutmarks=T colrule=T
  out="$(vx print --pdf "$tmp/labels.pdf" --json 2>/dev/null)" || fail "$kind: print failed: $out"
  [ "$(grep -c pngblip "$rtf")" = 3 ] || fail "$kind: not three pictures in the RTF file"
  grep -q '\\linebetcol' "$rtf" || fail "$kind: no column rule"
  if [ "$kind" = C ]; then
    want="$(printf '%s\n' "$type:VX-000123" "$type:$collector2" | LC_ALL=C sort)"
    # Code 128 writes É and Ü with its FNC4 shift (ISO 8859-1), which zbar does not take
    # back: it reads "M\LLER-I 4". That label is only required to be found.
    got="$(decode "$tmp/labels.pdf")"
    grep -q "^$type:M.LLER-. 4\$" <<<"$got" || fail "$kind: the accented label was not found: '$got'"
    got="$(grep -v 'LLER-' <<<"$got" || true)"
  else
    want="$(printf '%s\n' "$type:VX-000123" "$type:$collector2" "$type:MÜLLER-É 4" | LC_ALL=C sort)"
    got="$(decode "$tmp/labels.pdf")"
  fi
  [ "$got" = "$want" ] || fail "$kind: our PDF decodes to '$got', expected '$want'"

  if [ -n "$lo" ]; then
    rm -rf "$tmp/lo" && mkdir -p "$tmp/lo"
    if HOME="$tmp/home" timeout 300 soffice --headless --convert-to pdf --outdir "$tmp/lo" "$rtf" >/dev/null 2>&1 &&
       [ -s "$tmp/lo/RichText_File.pdf" ]; then
      got="$(decode "$tmp/lo/RichText_File.pdf")"
      if [ "$kind" = C ]; then got="$(grep -v 'LLER-' <<<"$got" || true)"; fi
      [ "$got" = "$want" ] || fail "$kind: LibreOffice's PDF decodes to '$got', expected '$want'"
    else
      fail "$kind: LibreOffice could not convert the RTF file"
    fi
  fi
done

# At the label's right: the QR codes still read back from our PDF.
"$setf" "$inst/pdata/vxprtconfig.dbf" 1 codekind=Q codepos=R
vx print --pdf "$tmp/right.pdf" >/dev/null 2>&1 || fail "right: print failed"
grep -q '\\posxr' "$rtf" || fail "right: no frame at the right"
got="$(decode "$tmp/right.pdf")"
[ "$got" = "$want" ] || fail "right: our PDF decodes to '$got', expected '$want'"

[ $fail -eq 0 ] && echo "ok"
exit $fail
