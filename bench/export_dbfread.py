#!/usr/bin/python3
"""The full text export of a label file done with Debian's python3-dbfread and Python's csv
module, for comparison with vxexport-txt (bench/interchange_bench.cpp runs it).

    export_dbfread.py LABELFILE.vxw FAMILIES.dbf OUTPUT.txt

Writes the same format: a header of FAMILY and the field names, then per record the family name
(looked up by the code in capitals) and every field, texts cleaned as StripFormats cleans them,
TABs as blanks, logicals T/F, numbers as whole numbers; CR LF line ends. Prints one line: the
number of records and the records per second.
"""
import csv
import re
import sys
import time

from dbfread import DBF

_blanks = re.compile(" {2,}")


def strip_formats(s):
    s = s.replace("\r\n", " ").replace("\r", " ").replace("\n", " ").strip(" ")
    s = _blanks.sub(" ", s)
    for c in "~^\x7f":
        s = s.replace(c, "")
    return s.replace("\t", " ")


def main():
    labels_path, families_path, out_path = sys.argv[1:4]
    start = time.perf_counter()
    families = {}
    for r in DBF(families_path, encoding="cp1252"):
        families.setdefault(r["FAMCODE"].upper(), r["FAMILY"].strip(" "))
    table = DBF(labels_path, encoding="cp1252", char_decode_errors="replace")
    fields = [(f.name, f.type) for f in table.fields]
    count = 0
    with open(out_path, "w", encoding="cp1252", errors="replace", newline="") as out:
        w = csv.writer(out, delimiter="\t", quoting=csv.QUOTE_NONE, quotechar=None,
                       lineterminator="\r\n")
        w.writerow(["FAMILY"] + [name.upper() for name, _ in fields])
        for r in table:
            code = (r["FAMCODE"] or "").upper()
            row = [families.get(code, "") if code.strip() else ""]
            for name, t in fields:
                v = r[name]
                if t in "CM":
                    row.append(strip_formats(v or ""))
                elif t == "L":
                    row.append("T" if v else "F")
                elif t in "NF":
                    row.append(str(int(round(v))) if v is not None else "0")
                else:
                    row.append("")
            w.writerow(row)
            count += 1
    seconds = time.perf_counter() - start
    print(f"{count} records in {seconds:.3f} s: {count / seconds:.0f} records/s")


if __name__ == "__main__":
    main()
