#!/usr/bin/env bash
# Runs one fuzz target in fork mode, going on past crashes, timeouts and out-of-memory inputs
# so that one run finds more than one fault.
#   fuzz/run.sh TARGET [SECONDS] [WORKERS] [extra libFuzzer flags...]
# The corpus grows in fuzz/runs/TARGET/corpus (started from fuzz/corpus/TARGET, see seed.sh);
# crashes land in fuzz/runs/TARGET/ as crash-*, timeout-*, oom-*, leak-*; the log is
# fuzz/runs/TARGET/log. The machine is shared: keep the workers of all runs at 4 or fewer.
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
exec "$here/out/fuzz_$t" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
  "${maxlen[@]}" -artifact_prefix="$d/" "$@" "$d/corpus" >"$d/log" 2>&1
