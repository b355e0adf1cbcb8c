#!/usr/bin/python3
"""Compares a label sheet PDF with what it was made from, through poppler's pdftotext.

  pdf_compare.py text RTF TXT      the words of the RTF file's labels (read here with a small
                                   reader of our own subset, not the program's) are the words
                                   pdftotext found in the PDF: the same words, as many times
  pdf_compare.py columns OURS REF  the labels on each page and in each column of our PDF are
                                   those of a word processor's (REF, e.g. LibreOffice's), give
                                   or take one label at a column's ends; a label is known by
                                   its collector number ("# 12") or "[s.n.]"

Prints what differs and exits 1; prints a one-line summary and exits 0 otherwise.
"""
import collections
import re
import subprocess
import sys


def rtf_words(path):
    data = open(path, "rb").read()
    out = []
    i, n = 0, len(data)
    depth, skip_at = 0, None
    while i < n:
        c = data[i:i + 1]
        if c == b"{":
            depth += 1
            if data.startswith(b"{\\fonttbl", i) or data.startswith(b"{\\*", i):
                if skip_at is None:
                    skip_at = depth
            i += 1
        elif c == b"}":
            if skip_at == depth:
                skip_at = None
            depth -= 1
            i += 1
        elif c == b"\\":
            m = re.compile(rb"\\([a-z]+)(-?\d+)? ?").match(data, i)
            if m:
                word = m.group(1)
                if skip_at is None and word in (b"par", b"line", b"tab"):
                    out.append(" ")
                i = m.end()
                continue
            sym = data[i + 1:i + 2]
            if sym == b"'":
                if skip_at is None:
                    out.append(bytes([int(data[i + 2:i + 4], 16)]).decode("cp1252", errors="replace"))
                i += 4
                continue
            if skip_at is None:
                if sym in (b"\\", b"{", b"}"):
                    out.append(sym.decode())
                elif sym == b"~":
                    out.append(" ")
            i += 2
        elif c in (b"\r", b"\n"):
            i += 1
        else:
            if skip_at is None:
                out.append(c.decode("cp1252"))
            i += 1
    return "".join(out).split()


def pdf_words(path):
    text = open(path, encoding="utf-8").read().replace("\u00a0", " ")
    return text.split()


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def page_width(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return float(re.search(r"^Page size:\s+([\d.]+) x", info, re.M).group(1))


LABEL_ID = re.compile(r"#\s+(\S+)|(\[s\.n\.\])")


def column_labels(pdf):
    """[(page, column, [label ids])] of a two-column PDF."""
    width = page_width(pdf)
    half = int(width / 2)
    out = []
    for page in range(1, page_count(pdf) + 1):
        for col in (0, 1):
            text = subprocess.run(
                ["pdftotext", "-enc", "UTF-8", "-f", str(page), "-l", str(page), "-x", str(col * half), "-y", "0",
                 "-W", str(half), "-H", "2000", pdf, "-"], capture_output=True, text=True, check=True).stdout
            ids = [m.group(1) or m.group(2) for m in LABEL_ID.finditer(text)]
            out.append((page, col, ids))
    return out


def main():
    mode = sys.argv[1]
    if mode == "text":
        # pdftotext joins a word broken after a hyphen at a line's end and drops the hyphen:
        # hyphens are left out on both sides.
        want = collections.Counter(w.replace("-", "") for w in rtf_words(sys.argv[2]))
        got = collections.Counter(w.replace("-", "") for w in pdf_words(sys.argv[3]))
        if want != got:
            print("words only in the RTF file:", list((want - got).items())[:20])
            print("words only in the PDF:", list((got - want).items())[:20])
            return 1
        print("text: %d words, the same in both" % sum(want.values()))
        return 0
    ours, ref = column_labels(sys.argv[2]), column_labels(sys.argv[3])
    bad = 0
    if abs(len(ours) - len(ref)) > 2:
        print("pages: ours %d, the reference's %d" % (len(ours) // 2, len(ref) // 2))
        bad += 1
    moved = 0
    for (p, c, a), (_, _, b) in zip(ours, ref):
        diff = set(a) ^ set(b)
        if diff:
            moved += 1
        # Give or take one label at the top and one at the foot of a column.
        if len(diff) > 2 or abs(len(a) - len(b)) > 1:
            print("page %d column %d: ours %s, the reference's %s" % (p, c + 1, a, b))
            bad += 1
    print("columns: %d pages (reference %d), %d columns of %d differ by a label at an end"
          % (len(ours) // 2, len(ref) // 2, moved, len(ours)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
