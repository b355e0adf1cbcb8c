#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build's own (VX_WINEPREFIX, by default
# build/windows/wine beside this tree), never the user's ~/.wine. The prefix is made on first
# use. Unix paths in the arguments reach the program as they are: Wine maps "/" to drive Z:,
# which is also the drive of the current directory.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${VX_WINEPREFIX:-$here/../../build/windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The C++ runtime DLLs of mingw-w64, for the programs of a build that links them (the desktop
# program's build shares them with Qt): found where the compiler keeps them.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  rt="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  export WINEPATH="Z:${rt//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib${WINEPATH:+;$WINEPATH}"
fi
wine=wine
command -v wine64 >/dev/null 2>&1 && wine=wine64
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
# The Windows fonts the screens ask for (fonts.reg), into a new prefix and into one made before
# the list last changed.
fonts="$here/fonts.reg"
stamp="$WINEPREFIX/.vx-fonts"
if [ -f "$WINEPREFIX/system.reg" ] && ! cmp -s "$fonts" "$stamp"; then
  "$wine" regedit /S "Z:${fonts//\//\\}" >/dev/null 2>&1 &&
    cp "$fonts" "$stamp" || true
fi
exec "$wine" "$@"
