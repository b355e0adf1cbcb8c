#!/usr/bin/env bash
# A full disk in the middle of every writing command: the label files live on a small tmpfs
# this test mounts, and a filler file leaves only so much free space that the command runs out
# part-way (several amounts per command, from a few blocks to more than the command needs).
# After each run: nothing lost (every label file, memo and index byte for byte as before, or
# where the command finished, holding what the same command gives with room enough), no
# temporary file left, a non-zero exit status when the command failed, and no message of work
# done that the disk does not hold. Then, with the room given back, the next opening leaves
# every index equal to a fresh build and every record readable.
#
# The mount needs root; without it the test says why it skipped and passes.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
old_layout="$VX_BIN/tests/vx_old_layout"
stage="$VX_BIN/stage"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
[ -x "$old_layout" ] || { echo "no vx_old_layout at $old_layout" >&2; exit 1; }

# The installation on the ordinary disk; only its data directory and the RTF directory lie
# on the tmpfs (pdata is large and is not what these cases are about).
. "$(dirname "${BASH_SOURCE[0]}")/small_tmpfs.bash"
ln -s "$small/printrtf" "$inst/printrtf"
unset HOMEPATH || true
data="$small/data"
vx() { "$vxtool" "$@" --base "$inst/" --data "$data/" </dev/null; }

# The label files every run starts from, made on the ordinary disk: herb (every tenth record
# marked deleted, every third with proof code C), out.vxw and old.txt (earlier exports that an
# export replaces), old.vxw (the layout of an earlier version) and an earlier RTF file.
master="$tmp/master"
mkdir -p "$master/data" "$master/printrtf" "$tmp/in"
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 1500 base "$tmp/in/base.txt"
"$py" "$VX_SOURCE_DIR/tests/crash/make_input.py" 1500 imp "$tmp/in/imp.txt"
"$vxtool" new herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null
"$vxtool" import "$tmp/in/base.txt" --file herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null
"$py" - "$master/data/herb.vxw" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as f:
    h = f.read(12); n = int.from_bytes(h[4:8], "little")
    hl = int.from_bytes(h[8:10], "little"); rl = int.from_bytes(h[10:12], "little")
    for i in range(0, n, 10):
        f.seek(hl + i * rl); f.write(b"*")
EOF
# The flags changed behind the index's back change no key; an opening puts the index's
# mark in order all the same.
"$vxtool" open --file herb --base "$inst/" --data "$master/data/" >/dev/null </dev/null
for what in "$master/data/old.txt" "$master/data/out.vxw --recno-to 5" "$tmp/in/src.vxw --recno-to 700"; do
  # shellcheck disable=SC2086
  "$vxtool" export $what --file herb --base "$inst/" --data "$master/data/" >/dev/null 2>&1 </dev/null
done
"$old_layout" "$master/data/old.vxw" 1500
printf '{\\rtf1 the earlier labels}' >"$master/printrtf/RichText_File.rtf"

# Each command: name | arguments (DATA stands for the data directory) | the files a failure may
# still leave as the command with room enough does (none: every file stays as before). The
# print run asks its proof-code question after a failed write too, and --mark-done answers it.
# The JSON of the label-file cases is checked for counts of records that are not there.
commands=(
  "import text|import $tmp/in/imp.txt --file herb|"
  "import label file|import $tmp/in/src.vxw --file herb --json|"
  "export label file|export DATA/out.vxw --file herb --yes --json|"
  "export text|export DATA/old.txt --file herb --yes|"
  "print|print --proof C --mark-done --yes --file herb|./data/herb\\."
  "purge|purge --yes --file herb|"
  "migration|open --file old|"
)

fail=0
problem() { echo "FAIL $*"; fail=1; }

# Puts the master's files on the emptied tmpfs and leaves FREE kilobytes free (none given:
# all the room there is).
reset() {
  rm -rf "${small:?}"/*
  cp -r "$master/data" "$master/printrtf" "$small/"
  if [ -n "${1:-}" ]; then
    local avail
    avail="$(df --output=avail -k "$small" | tail -1 | tr -d ' ')"
    [ "$avail" -gt "$1" ] && fallocate -l "$(((avail - $1) * 1024))" "$small/filler"
  fi
  true
}

# run ARGS...: runs vxtool on the tmpfs; $rc and $tmp/out hold the outcome.
run() {
  set +e
  # shellcheck disable=SC2046
  vx $(sed "s|DATA|$data|g" <<<"$*") >"$tmp/out" 2>&1
  rc=$?
  set -e
}

# What a label file holds, as vxtool reads it (records in record order, memos in full).
dumps() {   # DIR OUT-DIR
  mkdir -p "$2"
  for t in "$1"/*.vxw; do
    [ -e "$t" ] || continue
    "$vxtool" dump --json "$t" >"$2/$(basename "$t").dump" 2>"$2/$(basename "$t").err" ||
      echo "cannot be dumped" >>"$2/$(basename "$t").dump"
  done
}

# The files of the tmpfs but the filler, each with its bytes' checksum.
files() { (cd "$small" && find . -type f ! -name filler -print0 | sort -z | xargs -0 -r md5sum); }

# as_before NOW BEFORE AFTER PATTERN: the files of NOW are those of BEFORE, but that those
# whose names match PATTERN may be as in AFTER.
as_before() {
  [ -n "$4" ] || { cmp -s "$1" "$2"; return; }
  cmp -s <(grep -v -- "$4" "$1") <(grep -v -- "$4" "$2") || return 1
  grep -q -- "$4" "$1" || return 0
  cmp -s <(grep -- "$4" "$1") <(grep -- "$4" "$2") || cmp -s <(grep -- "$4" "$1") <(grep -- "$4" "$3")
}

temporaries() { find "$small" \( -name '*.vxtmp*' -o -name '*.vxnew' -o -name '*.migrating' -o -name '*.rebuild' \) -printf '%P\n'; }

# With room enough: what each command leaves (its files, and what vxtool reads from them).
reset
files >"$tmp/before.sums"
dumps "$data" "$tmp/before.dump"
for c in "${commands[@]}"; do
  IFS='|' read -r name args _ <<<"$c"
  key="${name// /_}"
  reset
  run "$args"
  [ "$rc" -eq 0 ] || { problem "$name with room enough exited $rc: $(cat "$tmp/out")"; continue; }
  files >"$tmp/$key.after.sums"
  dumps "$data" "$tmp/$key.after.dump"
done
[ "$fail" -eq 0 ] || { [ -n "${VX_KEEP:-}" ] && cp -r "$small" "$VX_KEEP"; exit 1; }

# The amounts of free space, in kilobytes, from a few blocks to more than the label file's
# three files together.
total="$(du -sk "$master/data" | cut -f1)"
levels=(8 64 $((total / 16)) $((total / 8)) $((total / 4)) $((total / 2)) $((total * 3 / 4)) "$total" $((total * 3 / 2)) $((total * 3)))

for c in "${commands[@]}"; do
  IFS='|' read -r name args may <<<"$c"
  key="${name// /_}"
  failed=0 finished=0
  for free in "${levels[@]}"; do
    what="$name with ${free}k free"
    reset "$free"
    run "$args"
    files >"$tmp/now.sums"
    left="$(temporaries)"
    [ -z "$left" ] || problem "$what: temporary files left: $left"
    if [ "$rc" -eq 0 ]; then
      finished=$((finished + 1))
      dumps "$data" "$tmp/now.dump"
      if ! cmp -s "$tmp/now.sums" "$tmp/$key.after.sums"; then
        # Bytes may differ where the same records are laid out otherwise (a memo block
        # reused); what is read from them may not.
        diff -rq "$tmp/now.dump" "$tmp/$key.after.dump" >/dev/null ||
          problem "$what: exited 0, but the files are not what the command leaves with room enough: $(diff "$tmp/now.sums" "$tmp/$key.after.sums" | head -5)"
      fi
    else
      failed=$((failed + 1))
      if ! as_before "$tmp/now.sums" "$tmp/before.sums" "$tmp/$key.after.sums" "$may"; then
        problem "$what: exited $rc and changed files: $(diff "$tmp/before.sums" "$tmp/now.sums" | head -6 | tr '\n' ' ') ($(head -3 "$tmp/out" | tr '\n' ' '))"
      fi
      # The message of a failure says that it failed, and claims nothing that is not there.
      grep -q . "$tmp/out" || problem "$what: exited $rc without a word"
      if grep -qE '(^| )[1-9][0-9]* written|"written":[1-9]|records? (was|were) appended|records removed|The labels are stored in|All tables opened' "$tmp/out"; then
        problem "$what: exited $rc, but its message claims work done: $(tr '\n' ' ' <"$tmp/out" | head -c 400)"
      fi
    fi
    # With room again, the next opening of each label file finds it sound and whole.
    rm -f "$small/filler"
    for t in herb out old; do
      if ! "$vxtool" open --file "$t" --base "$inst/" --data "$data/" >"$tmp/open.out" 2>&1 </dev/null; then
        # The label file of an earlier layout opens only where it can be migrated.
        problem "$what: $t.vxw does not open afterwards: $(head -3 "$tmp/open.out" | tr '\n' ' ')"
        continue
      fi
      differences="$("$vxtool" check --json "$data/$t.vxw" | "$py" -c 'import json,sys; print(json.load(sys.stdin)["differences"])' || echo "no answer")"
      [ "$differences" = 0 ] || problem "$what: $t.cdx differs from a fresh build ($differences)"
      "$vxtool" dump --json "$data/$t.vxw" >/dev/null 2>"$tmp/dump.err" ||
        problem "$what: $t.vxw has records that cannot be read: $(head -3 "$tmp/dump.err" | tr '\n' ' ')"
    done
    [ -z "$(temporaries)" ] || problem "$what: temporary files left after the next opening: $(temporaries)"
  done
  echo "$name: $failed of ${#levels[@]} amounts of free space ran out, $finished finished"
  [ "$failed" -gt 0 ] || problem "$name: never ran out of space; the amounts of free space do not test it"
done

exit $fail
