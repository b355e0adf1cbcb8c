#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in fuzz/corpus/<target>/ from copies of the test
# fixtures (the fixtures themselves are only read) and the expressions of the expression tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fx="$(cd "$here/../tests/fixtures" && pwd)"
c="$here/corpus"
mkdir -p "$c/table" "$c/cdx" "$c/mem" "$c/expr" "$c/workarea" "$c/text" "$c/import" "$c/rtf" "$c/frx"
marker=$'\n==VXFUZZ==\n'

n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  base="${f%.*}"
  cp "$f" "$c/table/dbf_$n"
  for m in "$base".fpt "$base".FPT "$base".dbt "$base".DBT "$base".frt "$base".lbt "$base".DCT; do
    if [ -f "$m" ]; then
      { cat "$f"; printf '%s' "$marker"; cat "$m"; } >"$c/table/dbfmemo_$n"
    fi
  done
done < <(find "$fx" -type f \( -iname '*.dbf' -o -iname '*.dbc' -o -iname '*.frx' -o -iname '*.lbx' \) -print0)

# Report definitions with their memo files (fuzz_frx.cpp).
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  m="${f%.*}.frt"
  if [ -f "$m" ]; then { cat "$f"; printf '%s' "$marker"; cat "$m"; } >"$c/frx/frx_$n"; else cp "$f" "$c/frx/frx_$n"; fi
done < <(find "$fx" -type f -iname '*.frx' -print0)

n=0
while IFS= read -r -d '' f; do
  n=$((n + 1)); cp "$f" "$c/cdx/cdx_$n"
done < <(find "$fx" -type f \( -iname '*.cdx' -o -iname '*.dcx' \) -print0)

n=0
while IFS= read -r -d '' f; do
  n=$((n + 1)); cp "$f" "$c/mem/mem_$n"
done < <(find "$fx" -type f -iname '*.mem' -print0)

# The order of the tables in fuzz_workarea.cpp; the first byte picks one.
i=0
for t in dbf/foxprodb/calls dbf/foxprodb/contacts dbf/foxprodb/setup dbf/foxprodb/types \
         foxbin2prg/fb2p_dbf foxbin2prg/fb2p_free foxbin2prg/fb2p_depto foxbin2prg/foxuser_fdbozzo; do
  for x in "$fx/$t".cdx "$fx/$t".CDX; do
    [ -f "$x" ] && { printf "\\x$(printf %02x $i)"; cat "$x"; } >"$c/workarea/wa_$i"
  done
  i=$((i + 1))
done

# Expressions: the quoted texts of the expression tests (escape-free ones), each with a record.
rec='*'$'\x07''Smith     123a        42   9.95T20180321a longnote         '
grep -oh '{"[^"\\]*",' "$here/../tests/xbase/expr_test.cpp" | sed 's/^{"//; s/",$//' | sort -u |
  while IFS= read -r e; do
    n=$(printf '%s' "$e" | md5sum | cut -c1-12)
    printf '%s%s%s' "$e" "$marker" "$rec" >"$c/expr/e_$n"
  done
# Text and numbers: the first byte picks the check (see fuzz_text.cpp).
printf '\x00M\xfcller \x80 caf\xe9 \x81\x8d' >"$c/text/t0"
printf '\x01M\xc3\xbcller \xe2\x82\xac caf\xc3\xa9' >"$c/text/t1"
printf '\x02\x66\x66\x66\x66\x66\x66\x05\x40\x08\x02' >"$c/text/t2"   # 2.675 in 8.2
printf '\x03  -123.45xyz' >"$c/text/t3"

# Text import and DOS conversion: the first byte picks the path (see fuzz_import.cpp).
# Text files as spreadsheets save them: a header of label fields (and one that is not), CR LF
# or LF, quoted values, an empty line, a UTF-8 byte order mark.
printf '\x00genus\tspecies\tauthority\tcollno\tsheets\tcultcode\tlocality\tNotes\r\nQuercus\talba\tL.\t17\t2\tYes\t"Along the ""old"" road"\tx\r\n\r\nAcer\trubrum\t\t18\t\tF\tWoods\t\r\n' >"$c/import/text_1"
printf '\x00"Genus"\t"COLLNO"\tgeouncert\tnote\n"Pinus"\t 5 \t120\tsecond line\n \t \nBetula\t6\t99999\t\n' >"$c/import/text_2"
printf '\x00\xef\xbb\xbfgenus\tcountry\tcoll_last\tcollector\r\nCaf\xc3\xa9\tM\xc3\xa9xico\tM\xc3\xbcller\tJ. M\xc3\xbcller\r\n' >"$c/import/text_3"
# Odd first byte: a DOS table (with its memo file after the marker). The fixtures' FoxPro 2.x
# and dBASE III tables, and label files of the DOS layout in both flavours.
for t in dbf/dbase_f5 dbf/dbase_83 dbf/dbase_03 dbf/dbase_30 DBFFile/dbase_03_fixed; do
  f=$(ls "$fx/$t".[dD][bB][fF] 2>/dev/null | head -1) || true
  [ -n "$f" ] || continue
  m=$(ls "$fx/$t".[fFdD][pPbB][tT] 2>/dev/null | head -1) || true
  n=$(basename "$t")
  if [ -n "$m" ]; then { printf '\x01'; cat "$f"; printf '%s' "$marker"; cat "$m"; } >"$c/import/dos_$n"
  else { printf '\x01'; cat "$f"; } >"$c/import/dos_$n"; fi
done
python3 - "$c/import" "$marker" <<'PY'
import struct, sys
out, marker = sys.argv[1], sys.argv[2].encode()
layout = [("famcode", "C", 4), ("genus", "C", 22), ("species", "C", 22), ("authority", "C", 40),
          ("spmodif", "C", 7), ("gnmodif", "C", 7), ("infrainfo", "C", 150), ("det", "C", 40),
          ("country", "C", 25), ("state", "C", 25), ("county", "C", 25), ("locality", "M", 10),
          ("habitat", "M", 10), ("pltdesc", "M", 10), ("locacoord", "C", 30), ("elevstr", "C", 12),
          ("reprostat", "C", 3), ("collector", "C", 40), ("collno", "C", 12), ("collwith", "C", 60),
          ("datecoll", "C", 20), ("sheets", "N", 2), ("cultcode", "L", 1), ("proofed", "L", 1),
          ("note", "M", 10)]
records = [
    (False, {"famcode": "ASTE", "genus": "Aster", "species": "novae-angliae", "authority": "L.",
             "infrainfo": "var. glabra (Michx.) Fern.", "country": "United States", "state": "Ohio",
             "locality": "Along the river\r\nnear the bridge", "habitat": "Moist woods",
             "locacoord": "29\xb038'N 82\xb021'W", "elevstr": "  500 1000m ", "reprostat": "fl",
             "collector": "John Smith, Jr.", "collno": "123", "sheets": "2", "cultcode": "T",
             "proofed": "T", "note": "A note"}),
    (True, {"genus": "Deleted", "collno": "999"}),
    (False, {"genus": "Quercus", "species": "alba", "locacoord": "T10S R20E S14",
             "elevstr": "  100       ", "collector": "K. D. Smith", "collno": "124",
             "cultcode": "F", "proofed": "F"}),
]
for name, fox in (("dos_label_fox", True), ("dos_label_dbase", False)):
    block = 64 if fox else 512
    memo = bytearray(512)
    nxt = 512 // block if fox else 1
    def add(text):
        global memo, nxt
        b = text.encode("cp1252")
        data = struct.pack(">II", 1, len(b)) + b if fox else b + b"\x1a\x1a"
        blocks = (len(data) + block - 1) // block
        at = nxt
        memo = memo[: at * block].ljust(at * block, b"\0") + data.ljust(blocks * block, b"\0")
        nxt = at + blocks
        return at
    hl = 32 + 32 * len(layout) + 1
    rl = 1 + sum(l for _, _, l in layout)
    hdr = bytearray(hl)
    hdr[0] = 0xF5 if fox else 0x83
    hdr[1:4] = bytes([95, 6, 30])
    struct.pack_into("<IHH", hdr, 4, len(records), hl, rl)
    for i, (fn, ft, fl) in enumerate(layout):
        at = 32 + 32 * i
        hdr[at : at + len(fn)] = fn.upper().encode()
        hdr[at + 11] = ord(ft)
        hdr[at + 16] = fl
    hdr[hl - 1] = 0x0D
    body = bytearray()
    for deleted, vals in records:
        rec = b"*" if deleted else b" "
        for fn, ft, fl in layout:
            v = vals.get(fn, "")
            if ft == "N": cell = v.rjust(fl)
            elif ft == "M": cell = str(add(v)).rjust(fl) if v else ""
            else: cell = v
            rec += cell.encode("cp1252").ljust(fl)[:fl]
        body += rec
    if fox:
        struct.pack_into(">I", memo, 0, nxt)
        struct.pack_into(">H", memo, 6, block)
    else:
        struct.pack_into("<I", memo, 0, nxt)
    with open(f"{out}/{name}", "wb") as f:
        f.write(b"\x01" + bytes(hdr) + bytes(body) + b"\x1a" + marker + bytes(memo))
PY

# RTF: a label document as the print run writes one (header, the two-column line, the label
# blocks with borders, shading, tabs and escapes), a fragment, and things outside the subset;
# plus any .rtf among the fixtures.
/usr/bin/python3 - "$c/rtf" <<'PY'
import sys
out = sys.argv[1]
hdr = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
       b"\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n")
seeds = {
    "r1": hdr + b"\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 "
          b"{\\pard\\keep\\keepn\\fi0\\li0\\brdrb\\brdrs\\brdrw15\\brsp20\\fs20\\qc\\chshdng1000 \\b HERBARIUM\\b0 \\chshdng0\\par }\r\n"
          b"{\\pard\\keep\\keepn\\fi-288\\li288\\sa0\\fs20\\b \\ul Quercus\\ul0  \\i alba\\i0  L.\\b0\\par }\r\n"
          b"{\\pard\\keep\\keepn\\fi0\\li0\\tqr\\tx5045 A. B. Smith # 12\\tab 12 May 2019\\par }\r\n"
          b"{\\pard\\keep\\keepn\\fi0\\li288\\ with caf\\'e9 \\{x\\} a\\\\b x\\~y\\line z\\par }\r\n"
          b"{\\pard\\sa80 \\par }\r\n}",
    "r2": b"{\\pard\\keep\\keepn\\fi0\\li0\\sb60\\brdrt\\brdrs\\brdrw10\\fs16\\qr Footing\\par }\r\n{\\pard\\sa80 \\par }",
    "r3": b"{\\rtf1{\\*\\generator x;}{\\info{\\title t}}{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt b}}"
          b"{\\object{\\*\\objdata 01}}\\bin3 {}}\\u8364?\\uc0\\u233 x}",
}
for name, data in seeds.items():
    open(f"{out}/{name}", "wb").write(data)
PY
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1)); cp "$f" "$c/rtf/fixture_$n"
done < <(find "$fx" -type f -iname '*.rtf' -print0)
mkdir -p "$c/rtf_layout"
cp "$c/rtf"/* "$c/rtf_layout/"

echo "seed.sh: $(for d in "$c"/*; do printf '%s %s  ' "$(basename "$d")" "$(ls "$d" | wc -l)"; done)"
