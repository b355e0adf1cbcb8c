#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in fuzz/corpus/<target>/ from copies of the test
# fixtures (the fixtures themselves are only read) and the expressions of the expression tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fx="$(cd "$here/../tests/fixtures" && pwd)"
c="$here/corpus"
mkdir -p "$c/table" "$c/cdx" "$c/mem" "$c/expr" "$c/workarea" "$c/text"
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

echo "seed.sh: $(for d in "$c"/*; do printf '%s %s  ' "$(basename "$d")" "$(ls "$d" | wc -l)"; done)"
