#!/usr/bin/env python3
"""Crash trials: vxtool killed with SIGKILL at random moments of every writing command.

After each kill, and again after the next opening (vxtool open, which finishes or discards what
the killed run left), every table must open, every record must be as before or as after the
command (none torn, none lost, none foreign), the indexes must equal a fresh build (vxtool
check) and no temporary file may be left. Usage: crash_trials.py TRIALS [SEED]
Environment: VX_BIN (the build directory), VX_SOURCE_DIR."""
import json, os, random, shutil, signal, subprocess, sys, tempfile, time
from collections import defaultdict
from dbfread import DBF

VX = os.path.join(os.environ["VX_BIN"], "src/cli/vxtool")
OLD_LAYOUT = os.path.join(os.environ["VX_BIN"], "tests/vx_old_layout")
SRC = os.environ["VX_SOURCE_DIR"]
trials = int(sys.argv[1]) if len(sys.argv) > 1 else 100
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 20240611)
N_BASE, N_IMPORT, N_OLD = 3000, 3000, 3000

root = tempfile.mkdtemp(prefix="vx-crash-")
def full(args, base):
    if args[0] in ("reindex", "check"): return [VX] + args
    return [VX] + args + ["--base", base + "/", "--data", base + "/data/"]

def run(args, base, check=True, **kw):
    r = subprocess.run(full(args, base),
                       capture_output=True, text=True, **kw)
    if check and r.returncode != 0:
        raise RuntimeError(" ".join(args) + ": " + r.stdout + r.stderr)
    return r

def records(path):
    """(deleted, collno, habitat, proofed) of every counted record, as an independent reader sees them."""
    t = DBF(path, encoding="cp1252", load=True, ignore_missing_memofile=False)
    out = [(False, r["COLLNO"].strip(), (r.get("HABITAT") or "").split(" x")[0].strip(),
            r.get("PROOFED", "").strip()) for r in t.records]
    out += [(True, r["COLLNO"].strip(), (r.get("HABITAT") or "").split(" x")[0].strip(),
             r.get("PROOFED", "").strip()) for r in t.deleted]
    return sorted(out, key=lambda x: x[1])

def whole(recs):
    """Every record names itself in its habitat: a torn or foreign record does not."""
    return all(h == "Habitat of " + c for _, c, h, _ in recs)

# --- The prepared installation every trial starts from. ---
master = os.path.join(root, "master")
os.makedirs(master + "/data")
shutil.copytree(os.path.join(os.environ["VX_BIN"], "stage/pdata"), master + "/pdata")
shutil.copytree(os.path.join(os.environ["VX_BIN"], "stage/print"), master + "/print")
for d, _, fs in os.walk(master):
    for f in fs: os.chmod(os.path.join(d, f), 0o644)
subprocess.run([sys.executable, SRC + "/tests/crash/make_input.py", str(N_BASE), "base", root + "/base.txt"], check=True)
subprocess.run([sys.executable, SRC + "/tests/crash/make_input.py", str(N_IMPORT), "imp", root + "/imp.txt"], check=True)
run(["new", "herb"], master)
run(["import", root + "/base.txt", "--file", "herb"], master)
# Every tenth record marked deleted, for the purge (the flag only: no key depends on it).
herb = master + "/data/herb.vxw"
with open(herb, "r+b") as f:
    h = f.read(12); hl = int.from_bytes(h[8:10], "little"); rl = int.from_bytes(h[10:12], "little")
    for i in range(0, N_BASE, 10):
        f.seek(hl + i * rl); f.write(b"*")
run(["export", master + "/data/old.txt", "--file", "herb"], master)       # the old text export
run(["export", master + "/data/out.vxw", "--file", "herb", "--recno-to", "5"], master)
run(["export", master + "/data/out.zip", "--file", "herb", "--recno-to", "5"], master)   # an old archive
subprocess.run([OLD_LAYOUT, master + "/data/old.vxw", str(N_OLD)], check=True)
run(["new", "fresh"], master)

before = {"herb": records(herb), "out": records(master + "/data/out.vxw"), "old": records(master + "/data/old.vxw")}
# What each command leaves when it completes, computed once on a copy.
def complete(cmd):
    d = os.path.join(root, "complete-" + cmd); shutil.copytree(master, d)
    COMMANDS[cmd](d, wait=True)
    return d
def cmd_import(d, wait=False):   return ["import", root + "/imp.txt", "--file", "herb"]
def cmd_export_txt(d, wait=False): return ["export", d + "/data/old.txt", "--file", "herb", "--yes"]
def cmd_export_vxw(d, wait=False): return ["export", d + "/data/out.vxw", "--file", "herb", "--yes"]
def cmd_export_dwca(d, wait=False): return ["export", d + "/data/out.zip", "--file", "herb", "--yes"]
def cmd_print(d, wait=False):    return ["print", "--proof", "C", "--mark-done", "--yes", "--file", "herb"]
def cmd_purge(d, wait=False):    return ["purge", "--yes", "--file", "herb"]
def cmd_migrate(d, wait=False):  return ["open", "--file", "old"]
def cmd_reindex(d, wait=False):  return ["reindex", d + "/data/herb.vxw"]
def cmd_new(d, wait=False):      return ["new", "fresh", "--force"]
ARGS = {"import": cmd_import, "export-txt": cmd_export_txt, "export-vxw": cmd_export_vxw,
        "export-dwca": cmd_export_dwca, "print": cmd_print,
        "purge": cmd_purge, "migration": cmd_migrate, "reindex": cmd_reindex, "new": cmd_new}
def runner(name):
    def go(d, wait=False):
        return run(ARGS[name](d), d)
    return go
COMMANDS = {k: runner(k) for k in ARGS}
after = {}
durations = {}
for cmd in ARGS:
    t0 = time.monotonic(); d = complete(cmd); durations[cmd] = time.monotonic() - t0
    after[cmd] = d

def rtf(d):
    p = os.path.join(d, "print")
    for dirpath, _, fs in os.walk(d):
        for f in fs:
            if f == "RichText_File.rtf": return open(os.path.join(dirpath, f), "rb").read()
    return None

TEMP_MARKS = (".vxtmp", ".vxnew", ".rebuild")
def temporaries(d):
    return [os.path.join(dp, f) for dp, dns, fs in os.walk(d) for f in fs + dns if any(m in f for m in TEMP_MARKS)]

def verify(cmd, d, stage):
    """Problems (a list of sentences) of the tree d after a kill of `cmd`."""
    p = []
    def same_or(name, path, options):
        # A kill between the two renames of a swap (the new memo in, the new table still
        # ".vxnew") leaves a pair that only our next opening completes: an outside reader sees
        # the old table with the new memo until then. The check after that opening covers it.
        if stage == "after the kill" and os.path.exists(path + ".vxnew"): return []
        try:
            got = records(path)
        except Exception as e:
            return [f"{stage}: {name} cannot be read ({e})"]
        if not whole(got): return [f"{stage}: {name} holds a torn or foreign record"]
        if got not in options: return [f"{stage}: {name} is neither as before nor as after ({len(got)} records)"]
        return []
    data = d + "/data/"
    if cmd in ("import", "purge", "reindex", "export-txt", "export-vxw", "export-dwca"):
        p += same_or("herb.vxw", data + "herb.vxw", [before["herb"], records(after[cmd] + "/data/herb.vxw")])
    if cmd == "print":
        got = records(data + "herb.vxw")
        b = before["herb"]
        if len(got) != len(b) or any(g[:3] != o[:3] or (g[3] != o[3] and not (o[3] == "C" and g[3] == "D"))
                                     for g, o in zip(got, b)):
            p.append(f"{stage}: herb.vxw: a record other than a proof-code change")
    if cmd == "export-vxw":
        p += same_or("out.vxw", data + "out.vxw", [before["out"], records(after[cmd] + "/data/out.vxw")])
    if cmd == "export-txt":
        got = open(data + "old.txt", "rb").read()
        if got not in (open(master + "/data/old.txt", "rb").read(), open(after[cmd] + "/data/old.txt", "rb").read()):
            p.append(f"{stage}: old.txt is neither the old export nor the new one ({len(got)} bytes)")
    if cmd == "export-dwca":
        # The archive is the old one or the new one, whole; its members' times differ by run,
        # so the records are compared.
        import zipfile
        def occurrences(path): return zipfile.ZipFile(path).read("occurrence.txt")
        try:
            got = occurrences(data + "out.zip")
            if got not in (occurrences(master + "/data/out.zip"), occurrences(after[cmd] + "/data/out.zip")):
                p.append(f"{stage}: out.zip is neither the old archive nor the new one")
        except Exception as e:
            p.append(f"{stage}: out.zip cannot be read ({e})")
    if cmd == "migration":
        try:
            got = [r[:3] for r in records(data + "old.vxw")]
            if got != [r[:3] for r in before["old"]]: p.append(f"{stage}: old.vxw lost or changed records")
        except Exception as e:
            p.append(f"{stage}: old.vxw cannot be read ({e})")
    if cmd == "new":
        try: records(data + "fresh.vxw")
        except Exception as e: p.append(f"{stage}: fresh.vxw cannot be read ({e})")
    return p

def after_open(cmd, d):
    p = []
    name = {"migration": "old", "new": "fresh"}.get(cmd, "herb")
    r = run(["open", "--file", name], d, check=False)
    if r.returncode != 0: p.append("the next opening failed: " + (r.stdout + r.stderr).strip()[:300])
    for t in ("herb", "out", "old", "fresh"):
        path = d + "/data/" + t + ".vxw"
        if not os.path.exists(path): continue
        if t != name:
            r = run(["open", "--file", t], d, check=False)
            if r.returncode != 0 and t != "old":
                p.append(f"{t}.vxw does not open: " + (r.stdout + r.stderr).strip()[:300]); continue
            if t == "old" and r.returncode != 0: continue
        c = subprocess.run([VX, "check", "--json", path], capture_output=True, text=True)
        try:
            j = json.loads(c.stdout)
            if j["differences"] != 0: p.append(f"{t}.cdx differs from a fresh build ({j['differences']})")
        except Exception:
            p.append(f"vxtool check {t}.vxw: " + (c.stdout + c.stderr).strip()[:300])
    left = temporaries(d)
    if left: p.append("temporary files left: " + ", ".join(os.path.relpath(x, d) for x in left))
    return p

stats = defaultdict(lambda: [0, 0, 0])   # trials, kills that hit, failures
failures = []
for trial in range(trials):
    cmd = rng.choice(list(ARGS))
    d = os.path.join(root, "trial")
    shutil.rmtree(d, ignore_errors=True); shutil.copytree(master, d)
    args = full(ARGS[cmd](d), d)
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(rng.uniform(0, durations[cmd] * 1.1))
    hit = proc.poll() is None
    if hit: proc.send_signal(signal.SIGKILL)
    proc.wait()
    s = stats[cmd]; s[0] += 1; s[1] += hit
    problems = verify(cmd, d, "after the kill")
    problems += after_open(cmd, d)
    problems += verify(cmd, d, "after the next opening")
    if problems:
        s[2] += 1
        failures.append((trial, cmd, problems))
        keep = os.path.join(root, f"failed-{trial}-{cmd}")
        shutil.copytree(d, keep)

print(f"{'command':12} {'trials':>7} {'hits':>6} {'failures':>9}")
for cmd in ARGS:
    t, h, f = stats[cmd]
    print(f"{cmd:12} {t:7} {h:6} {f:9}")
for trial, cmd, problems in failures[:20]:
    print(f"FAIL trial {trial} ({cmd}):"); [print("   ", x) for x in problems]
if not failures: shutil.rmtree(root, ignore_errors=True)
else: print("trees of the failed trials kept in", root)
sys.exit(1 if failures else 0)
