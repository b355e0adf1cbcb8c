#!/usr/bin/python3
"""The summary at the end of `./vx bench`: each benchmark's figure, the earlier figure of the
same benchmark (bench/earlier_figures.tsv), and for the work that reads or writes files the
bytes per second next to the raw limit of the same machine in the same run: the plain reads
of table_bench (BM_PlainFileReads) for reading, the one-stream write of print_bench
(BM_RawWrite) for writing.

    summary.py RESULTS_DIR EARLIER.tsv

RESULTS_DIR holds the JSON files the benchmark programs wrote (--benchmark_out). A benchmark
that did not run (a filter left it out) is not listed.
"""
import json
import os
import sys

# The figure each benchmark is judged by, in order of preference.
RATES = ("labels/s", "records/s", "ours records/s")
# Which raw limit the bytes per second of a benchmark compare with.
RAW_KIND = {
    "BM_ReadEveryField": "read",
    "BM_AppendLabels": "write",
    "BM_RewriteOneMemo": "write",
    "BM_PrintRun": "write",
}
RAW_BENCH = {"read": "BM_PlainFileReads", "write": "BM_RawWrite"}


def short(name):
    return name.split("/")[0]


def figure(b):
    for key in RATES:
        if key in b:
            return b[key], key
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return ms, "ms"


def human(v, unit):
    if unit == "ms":
        return "%.1f ms" % v
    for scale, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if abs(v) >= scale:
            return "%.3g%s %s" % (v / scale, suffix, unit)
    return "%.3g %s" % (v, unit)


def bytes_per_second(b):
    # A counter of the benchmark's own, or what SetBytesProcessed gives.
    return b.get("bytes/s", b.get("bytes_per_second"))


def load_results(folder):
    out = []  # (program, benchmark dict)
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".json"):
            continue
        with open(os.path.join(folder, f)) as fh:
            try:
                data = json.load(fh)
            except json.JSONDecodeError:
                continue
        # A benchmark run several times reports its median (and mean, spread) in place of
        # its runs: the median is its figure.
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                out.append((f[:-5], b))
            elif b.get("aggregate_name") == "median":
                out.append((f[:-5], dict(b, name=b.get("run_name", b["name"]))))
    return out


def load_earlier(path):
    earlier, note = {}, ""
    if not os.path.exists(path):
        return earlier, note
    with open(path) as fh:
        for line in fh:
            line = line.rstrip("\n")
            if line.startswith("#"):
                note = note or line.lstrip("# ")
                continue
            # benchmark, figure, unit and, for the work set beside a raw limit, its share then
            parts = line.split("\t")
            if len(parts) >= 3:
                share = parts[3] if len(parts) >= 4 else ""
                earlier[parts[0]] = (float(parts[1]), parts[2], share)
    return earlier, note


def main():
    folder, earlier_path = sys.argv[1:3]
    results = load_results(folder)
    earlier, note = load_earlier(earlier_path)
    raw = {}
    for _, b in results:
        for kind, name in RAW_BENCH.items():
            if short(b["name"]) == name and bytes_per_second(b):
                raw[kind] = bytes_per_second(b)

    rows = [("benchmark", "now", "earlier", "speed-up", "bytes/s", "raw limit", "of raw", "earlier of raw")]
    for program, b in results:
        name = short(b["name"])
        value, unit = figure(b)
        before = earlier.get(name)
        row = [program + " " + name, human(value, unit), "", "", "", "", "", ""]
        if before:
            row[7] = before[2]
        if before and before[1] == unit:
            row[2] = human(before[0], unit)
            if before[0] > 0 and value > 0:
                # Higher is better for rates, lower for times.
                row[3] = "%.2fx" % ((value / before[0]) if unit != "ms" else (before[0] / value))
        kind = RAW_KIND.get(name)
        rate = bytes_per_second(b)
        if rate:
            row[4] = human(rate, "B/s")
            if kind and kind in raw and raw[kind] > 0:
                row[5] = "raw %s %s" % (kind, human(raw[kind], "B/s"))
                row[6] = "%.2f" % (rate / raw[kind])
        if "speed ratio" in b:
            row[6] = "%.1fx dbfread" % b["speed ratio"]
        rows.append(tuple(row))

    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    print()
    print("== summary" + (" (earlier: %s)" % note if note else ""))
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
