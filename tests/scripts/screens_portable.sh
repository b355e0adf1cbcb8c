#!/usr/bin/env bash
# The screens (src/ui, src/app) build for Windows from the same sources: they use Qt and the
# core only, never a POSIX header or call. Says the file and line of each one it finds.
set -euo pipefail
src="${VX_SOURCE_DIR:?}/src"
headers='#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|pwd|grp|pthread|dlfcn|termios|poll|syslog|libgen|glob|spawn|strings)\.h>|#[[:space:]]*include[[:space:]]*<(sys|arpa|netinet)/'
calls='(^|[^A-Za-z0-9_:>.])(::)?(fork|execv|execvp|execl|getpid|getppid|getuid|geteuid|popen|pclose|realpath|readlink|flock|lockf|isatty|fsync|mkstemp|usleep|sysconf|waitpid|kill|symlink|chmod|getenv_r)[[:space:]]*\(|(^|[^A-Za-z0-9_:>])::(open|close|read|write|stat|fstat|lstat|unlink|rename|dup|dup2|pipe|access)[[:space:]]*\(|/proc/'
found="$(grep -rnE "$headers|$calls" "$src/ui" "$src/app" --include='*.cpp' --include='*.h' || true)"
if [ -n "$found" ]; then
  echo "FAIL POSIX in the screens (use Qt or the core instead):"
  echo "$found" | sed "s|^$src/|  src/|"
  exit 1
fi
echo "ok   no POSIX header or call in src/ui, src/app"
