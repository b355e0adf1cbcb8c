#!/usr/bin/env bash
# Starts a Windows console program under Wine (wine.sh) for the shell-level tests, with the CR
# of the console's CR LF line ends taken out of its standard output and error, so that the
# tests compare what it says as they do on Linux. Files it writes are untouched.
#   tools/windows/run-exe.sh PROGRAM.exe ARGS...
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(mktemp)"; err="$(mktemp)"
"$here/wine.sh" "$@" >"$out" 2>"$err"
rc=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
# Our programs say why they fail; a failure with nothing said is Wine's or a kill's, and the
# status is then all a test's log can show of it.
if [ "$rc" -ne 0 ] && [ ! -s "$err" ]; then
  echo "run-exe: $(basename "$1") ended with status $rc under Wine and wrote nothing on its standard error" >&2
fi
rm -f "$out" "$err"
exit $rc
