#!/usr/bin/env bash
# Runs one fuzz target in fork mode, going on past crashes, timeouts and out-of-memory inputs
# so that one run finds more than one fault.
#   fuzz/run.sh TARGET [SECONDS] [WORKERS] [extra libFuzzer flags...]
# The corpus grows in fuzz/runs/TARGET/corpus (started from fuzz/corpus/TARGET, see seed.sh);
# crashes land in fuzz/runs/TARGET/ as crash-*, timeout-*, oom-*, leak-*; the log is
# fuzz/runs/TARGET/log; a seed that fails on its own is saved as such a finding before the run
# starts. FUZZ_OUT names where the programs are (default fuzz/out; <build>/fuzz of a VX_FUZZ
# build). The machine is shared: keep the workers of all runs at 4 or fewer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
t="$1"; secs="${2:-300}"; workers="${3:-1}"; shift $(( $# < 3 ? $# : 3 ))
d="$here/runs/$t"
mkdir -p "$d/corpus"
[ -d "$here/corpus/$t" ] || "$here/seed.sh"
cp -n "$here/corpus/$t"/* "$d/corpus/" 2>/dev/null || true
maxlen=()
[ "$t" = table ] && maxlen=(-max_len=65536)
# Some of the DOS tables among the seeds of import are large; the mutations need not be.
[ "$t" = import ] && maxlen=(-max_len=20000)
# Qt's font configuration keeps its caches to the end: not ours to report (lsan_qt.supp).
[ "$t" = rtf_layout ] && export LSAN_OPTIONS="suppressions=$here/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  QT_QPA_PLATFORM=offscreen
cd "$d"
bin="${FUZZ_OUT:-$here/out}/fuzz_$t"
limits=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10)

# Fork mode's first merge passes over a seed that crashes without saving it anywhere. So every
# seed is run once first: one that fails is saved as a finding (crash-*, timeout-*, ... as
# libFuzzer names it) and moved out of the corpus into seed-failures/, and the pass goes on
# with the rest.
mkdir -p "$d/seed-failures"
for _ in $(seq 1 50); do
  if "$bin" -runs=0 "${limits[@]}" "${maxlen[@]}" -artifact_prefix="$d/" "$d/corpus" \
       >"$d/seed-pass.log" 2>&1; then
    break
  fi
  art="$(grep -o "Test unit written to [^ ]*" "$d/seed-pass.log" | tail -1 | sed 's/^Test unit written to //')"
  [ -n "$art" ] && [ -f "$art" ] || { echo "run.sh: the seed pass failed, see $d/seed-pass.log" >&2; exit 1; }
  sum="$(sha1sum <"$art" | cut -d' ' -f1)"
  moved=0
  for f in "$d/corpus"/*; do
    if [ "$(sha1sum <"$f" | cut -d' ' -f1)" = "$sum" ]; then
      mv "$f" "$d/seed-failures/"; moved=1
    fi
  done
  echo "run.sh: a seed fails on its own: $art" >&2
  [ "$moved" = 1 ] || break
done

exec "$bin" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$secs" "${limits[@]}" \
  "${maxlen[@]}" -artifact_prefix="$d/" "$@" "$d/corpus" >"$d/log" 2>&1
