#!/usr/bin/env bash
# Crash trials (crash_trials.py): ./crash_trials.sh [TRIALS [SEED]]. Run by hand with many
# trials; ctest runs a few dozen. Needs VX_BIN (a build directory) and VX_SOURCE_DIR.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${VX_SOURCE_DIR:=$(cd "$here/../.." && pwd)}"
export VX_SOURCE_DIR
[ -n "${VX_BIN:-}" ] || { echo "set VX_BIN to a build directory (e.g. build/test)" >&2; exit 2; }
exec /usr/bin/python3 "$here/crash_trials.py" "${1:-100}" "${2:-20240611}"
