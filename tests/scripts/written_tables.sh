#!/usr/bin/env bash
# Tables and memo files written by our engine, read back by Debian's python3-dbfread, by Perl's
# XBase module and by vxtool: each gives exactly the values the writer stored.
#   sample.dbf: C N L D M I G fields, memos and general fields' objects rewritten in place and
#     at the end, a record deleted, one recalled;
#   reshaped.dbf: a copy of it restructured (a C and an M field added with initial values, NAME
#     widened, a memo field renamed) and purged (the deleted record and its memo texts gone).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
vxtool="$VX_BIN/src/cli/vxtool"
writer="$VX_BIN/tests/vx_write_sample"
py=/usr/bin/python3
for p in "$vxtool" "$writer"; do [ -x "$p" ] || { echo "missing $p" >&2; exit 1; }; done
"$py" -c 'import dbfread' 2>/dev/null || { echo "python3-dbfread is not installed (./vx installs it)" >&2; exit 1; }
perl -MXBase -e 1 2>/dev/null || { echo "Perl XBase is not installed (libdbd-xbase-perl; ./vx installs it)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$writer" "$tmp"
status=0
for t in sample:expected reshaped:reshaped.expected; do
  "$py" "$here/dbfread_compare.py" --expect "$tmp/${t#*:}.jsonl" "$tmp/${t%%:*}.dbf" "$vxtool" \
    "$here/xbase_dump.pl" || status=1
done
exit $status
