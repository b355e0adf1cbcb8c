#!/usr/bin/env bash
# The installed tables as an independent reader (Debian's python3-dbfread) sees them: every
# value of every table equals its source cell in pdata/*.csv, decoded strictly as Windows-1252
# (names that 1252 cannot hold must differ from the source and contain no "?"), and the report
# definition is a 75-field table. Debian's module belongs to /usr/bin/python3.
set -euo pipefail
stage="$VX_BIN/stage"
py=/usr/bin/python3
if ! "$py" -c 'import dbfread' 2>/dev/null; then
  echo "python3-dbfread is not installed (./vx installs it)" >&2
  exit 1
fi
"$py" - "$VX_SOURCE_DIR/pdata" "$stage" <<'EOF'
import csv, os, sys
import dbfread

src, stage = sys.argv[1], sys.argv[2]
tables = [("taxa.csv", "vxtaxa.dbf"), ("genera.csv", "vxgenera.dbf"), ("families.csv", "vxfamily.dbf"),
          ("countries.csv", "vxcountry.dbf"), ("regions.csv", "vxregions.dbf"),
          ("prtconfig.csv", "vxprtconfig.dbf"), ("headings.csv", "vxheadings.dbf"),
          ("titles.csv", "vxtitles.dbf"), ("footingspr.csv", "VXFootingsPr.dbf"),
          ("footingsin.csv", "VXFootingsIn.dbf"), ("sample/sample_labels.csv", "../data/sample.vxw")]
failures = []

def fits1252(s):
    try:
        s.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False

def expected(field, text):
    t = field.type
    if t in "CM":
        text = text.replace("\r\n", "\n").replace("\n", "\r\n") if t == "M" else text
        return text.rstrip(" ") if t == "C" else (text or None)
    if t == "N":
        return int(text) if text.strip() else None
    if t == "L":
        return {"T": True, "F": False}.get(text.strip().upper())
    if t == "D":
        return text or None
    raise ValueError(t)

for source, table in tables:
    with open(os.path.join(src, source), encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    dbf = dbfread.DBF(os.path.join(stage, "pdata", table), encoding="cp1252",
                      char_decode_errors="strict", lowernames=True)
    recs = list(dbf)
    if len(recs) != len(rows):
        failures.append(f"{table}: {len(recs)} records for {len(rows)} rows")
        continue
    fields = {f.name: f for f in dbf.fields}
    for n, (row, rec) in enumerate(zip(rows, recs), 1):
        for name, text in row.items():
            got = rec[name]
            if fields[name].type == "D":
                got = got.isoformat() if got else None
            if not fits1252(text):
                if got == text or (isinstance(got, str) and "?" in got):
                    failures.append(f"{table} record {n} {name}: {got!r} not transliterated")
                continue
            want = expected(fields[name], text)
            if got != want:
                failures.append(f"{table} record {n} {name}: {got!r}, source {want!r}")

frx = dbfread.DBF(os.path.join(stage, "print", "richtext_file.frx"), ignore_missing_memofile=True)
if len(frx.fields) != 75 or frx.header.recordlen != 229:
    failures.append(f"richtext_file.frx: {len(frx.fields)} fields, record length {frx.header.recordlen}")
if not os.path.exists(os.path.join(stage, "print", "richtext_file.frt")):
    failures.append("richtext_file.frt is missing")

for f in failures[:40]:
    print(f)
sys.exit(1 if failures else 0)
EOF
