#!/usr/bin/env bash
# ./vx windows: the program for Windows, cross-built with mingw-w64 and tried under Wine.
#   tools/windows/build.sh JOBS [--ci]
# 1. the core, vxtool.exe, mkpdata.exe and the core test suites (build/windows/core);
#    the installation tree build/windows/vxwin/ staged from it;
# 2. the suites and the script tests under Wine, in the build's own Wine prefix;
# 3. the Linux vxtool and the Windows one write the same bytes (tests/windows/same_output.sh);
# 4. Qt for Windows, cross-built once into VX_QT_WINDOWS (default /work/cache/qt6-mingw),
#    vellox.exe against it (build/windows/gui), staged with its DLLs and started under Wine on
#    Xvfb, with screenshots in build/windows/screenshots/;
# 5. the zip (CPack) and the installer (makensis), the installer run under Wine.
# --ci never builds Qt: without a complete Qt in VX_QT_WINDOWS it leaves out the desktop
# program and says so. Every step left out is named at the end, with its reason.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
jobs="${1:-2}"; shift || true
ci=0
for a in "$@"; do
  case "$a" in
    --ci) ci=1 ;;
    *) echo "usage: ./vx windows [--ci]" >&2; exit 2 ;;
  esac
done
qt="${VX_QT_WINDOWS:-/work/cache/qt6-mingw}"
qt_jobs="${VX_QT_JOBS:-$jobs}"
out="$root/build/windows"
tree="$out/vxwin"
export VX_WINEPREFIX="$out/wine"
mkdir -p "$out"
skipped=()
failed=()
started=$SECONDS
step() { echo; echo "== windows: $* ($((SECONDS - started)) s)"; }

# Wine runs mkpdata.exe while the core builds, then every test: a machine where it cannot
# start a Windows program runs none of this.
"$here/wine.sh" cmd /c exit >/dev/null 2>&1 || true   # the prefix, made once
if ! probe="$("$here/wine.sh" cmd /c echo vx-wine-ok 2>&1)" || [[ "$probe" != *vx-wine-ok* ]]; then
  echo "== windows: NOT RUN: the cross-build, its suites and script tests under Wine, the" \
       "same-output check, the desktop program and the packages: Wine cannot start a Windows" \
       "program on this machine:" >&2
  printf '%s\n' "$probe" | tail -n 5 | sed 's/^/   /' >&2
  [ "${VX_WINDOWS_OPTIONAL:-0}" = 1 ] && exit 0
  exit 1
fi

# --- 1. The core for Windows. ---
step "cross-building the core, vxtool.exe and the test suites"
cmake -S . -B "$out/core" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVX_GUI=OFF -DVX_BENCH=OFF -DVX_STAGE_DIR="$tree" >/dev/null
cmake --build "$out/core" -j "$jobs"
"$root/tools/stage.sh" "$out/core" "$tree"

# --- 2. Under Wine. ---
step "the core suites and the script tests under Wine"
if ! ctest --test-dir "$out/core" --output-on-failure -j "$jobs" --timeout 1500; then
  failed+=("tests under Wine")
fi
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  skipped+=("script.${line%%:*} under Wine:${line#*:}")
done <"$root/tests/windows/not_under_wine.txt"
skipped+=("crash.trials under Wine: kills vxtool with POSIX signals at random moments; Wine ends a Windows process otherwise (the Linux suite runs them)")

# --- 3. The same bytes as the Linux build. ---
step "Linux vxtool and Windows vxtool.exe: the same files"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=OFF \
  -DVX_STAGE_DIR="$root/build/vxwin" >/dev/null
cmake --build build/release -j "$jobs" --target vxtool vx_pdata
if ! "$root/tests/windows/same_output.sh" build/release/src/cli/vxtool \
     "$out/core/src/cli/vxtool.exe" "$tree" build/release/stage "$out/core/stage"; then
  failed+=("same output as Linux")
fi

# --- 4. The desktop program. ---
pkg_dir="$out/core"
if [ ! -f "$qt/.vx-complete" ]; then
  if [ "$ci" -eq 1 ]; then
    skipped+=("the desktop program (vellox.exe, its start under Wine, screenshots): --ci builds no Qt and $qt holds none; ./vx windows without --ci builds it once (about an hour)")
  else
    step "Qt for Windows into $qt (once; log in $qt.log)"
    "$here/build-qt.sh" "$qt" "$qt_jobs" >"$qt.log" 2>&1 ||
      { echo "Qt cross-build failed: see $qt.log" >&2; exit 1; }
  fi
fi
if [ -f "$qt/.vx-complete" ]; then
  step "vellox.exe against the Qt in $qt"
  cmake -S . -B "$out/gui" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVX_GUI=ON -DVX_TESTS=OFF -DVX_BENCH=OFF \
    -DVX_MINGW_EXTRA_ROOTS="$qt" -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DVX_STAGE_DIR="$tree" >/dev/null
  cmake --build "$out/gui" -j "$jobs"
  # The programs and their DLLs into the staged tree (what the installer and the zip take).
  rm -rf "$out/gui-install"
  cmake --install "$out/gui" --prefix "$out/gui-install" >/dev/null
  cp -r "$out/gui-install/prg/." "$tree/prg/"
  pkg_dir="$out/gui"
  step "vellox.exe under Wine on Xvfb"
  if ! "$here/gui_smoke.sh" "$tree" "$out/screenshots"; then failed+=("vellox.exe under Wine"); fi
fi

# --- 5. Packages. ---
step "the zip (CPack) and the installer (makensis)"
rm -rf "$pkg_dir/package"
(cd "$pkg_dir" && cpack >/dev/null)
version="$(sed -n 's/^project(vellox VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
mkdir -p "$out/package"
mv -f "$pkg_dir/package/vxwin.zip" "$out/package/vxwin-$version-win64.zip"
# The uninstaller's list: exactly the programs installed into prg\.
(cd "$tree/prg" && find . -type f | sed 's|^\./||' | sort |
  while IFS= read -r f; do printf '  Delete "$INSTDIR\\prg\\%s"\n' "${f//\//\\}"; done) \
  >"$out/vxwin-programs.nsh"
makensis -V2 -DSRC="$tree" -DOUT="$out/package/vxwin-$version-setup.exe" -DVERSION="$version" \
  "$here/vxwin.nsi"
ls -l "$out/package"
step "the installer under Wine: install, install again, uninstall"
if ! "$here/installer_test.sh" "$out/package/vxwin-$version-setup.exe"; then
  failed+=("installer under Wine")
fi
[ "$pkg_dir" = "$out/core" ] &&
  skipped+=("the zip and the installer hold no vellox.exe: built without the desktop program")

echo
echo "== windows: done in $((SECONDS - started)) s; tree in build/windows/vxwin, packages in build/windows/package"
for s in "${skipped[@]}"; do echo "   not run: $s"; done
if [ ${#failed[@]} -gt 0 ]; then
  for f in "${failed[@]}"; do echo "   FAILED: $f"; done
  exit 1
fi
