#!/usr/bin/env python3
"""Systematic single-field damage of seed files, as a complement to the random mutations:
every aligned 2- and 4-byte field of each seed set to a few telling values (0, all ones, the
file's size, a page boundary, the field's own offset), in both byte orders. The inputs go to a
directory that a fuzz target then runs once each (no fuzzing):

    fuzz/sweep.py fuzz/corpus/cdx /dev/shm/sweep-cdx --limit 16384
    fuzz/out/fuzz_cdx -runs=0 /dev/shm/sweep-cdx      # or: fuzz_cdx /dev/shm/sweep-cdx/*

Only the first --limit bytes of each seed are swept (headers and the first pages are where
a reader decides what to trust)."""
import argparse, os, struct, hashlib

ap = argparse.ArgumentParser()
ap.add_argument("seeds")
ap.add_argument("out")
ap.add_argument("--limit", type=int, default=4096)
ap.add_argument("--skip", type=int, default=0, help="bytes of each seed left alone at its start")
a = ap.parse_args()
os.makedirs(a.out, exist_ok=True)
n = 0
for name in sorted(os.listdir(a.seeds)):
    data = open(os.path.join(a.seeds, name), "rb").read()
    size = len(data)
    for width in (2, 4):
        for off in range(a.skip, min(size, a.limit) - width + 1, 2):
            vals = {0, (1 << (8 * width)) - 1, 1, size & ((1 << (8 * width)) - 1),
                    off & ((1 << (8 * width)) - 1), 0x200, 0x400, 0x8000 if width == 2 else 0x80000000}
            for v in vals:
                for fmt in (("<H", ">H") if width == 2 else ("<I", ">I")):
                    b = bytearray(data)
                    b[off:off + width] = struct.pack(fmt, v)
                    if bytes(b) == data:
                        continue
                    h = hashlib.sha1(b).hexdigest()[:16]
                    open(os.path.join(a.out, h), "wb").write(b)
                    n += 1
print(f"sweep.py: {n} inputs in {a.out}")
