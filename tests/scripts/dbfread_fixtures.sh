#!/usr/bin/env bash
# Every table of the fixtures with its memo file (reports, labels and databases included) as
# vxtool and Debian's python3-dbfread read it: same fields, same records, same values. The
# rules for the types the two readers see differently, and the tables left out, are in
# dbfread_compare.py.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
vxtool="$VX_BIN/src/cli/vxtool"
py=/usr/bin/python3     # Debian's python3-dbfread belongs to it, whatever python3 PATH finds
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
if ! "$py" -c 'import dbfread' 2>/dev/null; then
  echo "python3-dbfread is not installed (./vx installs it)" >&2
  exit 1
fi
cd "$VX_FIXTURES"
mapfile -t tables < <(
  { find dbf -maxdepth 1 -iname '*.dbf'; find dbf/foxprodb DBFFile foxbin2prg -maxdepth 1 \( -iname '*.dbf' -o -iname '*.dbc' -o -iname '*.frx' -o -iname '*.lbx' \)
    find go-foxpro-dbf -iname '*.dbf'; } | sort)
[ ${#tables[@]} -gt 30 ] || { echo "only ${#tables[@]} tables found in $VX_FIXTURES" >&2; exit 1; }
exec "$py" "$here/dbfread_compare.py" "$vxtool" "${tables[@]}"
