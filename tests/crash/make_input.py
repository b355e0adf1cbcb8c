#!/usr/bin/env python3
# Tab-delimited import text for the lock and crash trials: N records, each naming itself (the
# collection number "<tag>-<n>" and the same in its habitat memo), so that a checker can tell a
# record of this run from any other and a torn or foreign record from a whole one.
import sys

n = int(sys.argv[1])
tag = sys.argv[2]
out = open(sys.argv[3], "w", encoding="cp1252", newline="")
out.write("genus\tspecies\tcoll_last\tcollno\tproofed\thabitat\r\n")
genera = ["Quercus", "Acer", "Betula", "Carya", "Fagus", "Pinus", "Salix", "Ulmus"]
for i in range(1, n + 1):
    g = genera[(i * 7) % len(genera)]
    proof = "C" if i % 3 == 0 else ""
    out.write(f"{g}\tsp{i % 97}\tCollector {i % 13}\t{tag}-{i}\t{proof}\tHabitat of {tag}-{i} " + "x" * (i % 200) + "\r\n")
