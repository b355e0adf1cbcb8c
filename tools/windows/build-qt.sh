#!/usr/bin/env bash
# Cross-builds the Qt modules the desktop program needs (core, gui, widgets, print support,
# test) for x86_64-w64-mingw32 from Debian's source package of the very Qt the Linux build uses,
# with that Qt's host tools (moc, rcc, uic). Once: the result is a prefix reused by ./vx windows.
#   tools/windows/build-qt.sh PREFIX [JOBS]
# The source package and the build folder live beside PREFIX (PREFIX.src, PREFIX.build). The
# prefix is complete only when PREFIX/.vx-complete exists, written last.
set -euo pipefail
prefix="${1:?usage: build-qt.sh PREFIX [JOBS]}"
jobs="${2:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
srcdir="$prefix.src"
blddir="$prefix.build"

# The source package of the installed Qt, from the suite and mirror apt already uses.
hostver="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
if ! ls "$srcdir"/qt6-base_*.orig.tar.xz >/dev/null 2>&1; then
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1 ||
     [ -z "$(apt-get source --print-uris qt6-base 2>/dev/null | grep orig)" ]; then
    # No deb-src entry yet: one for each deb entry of the machine's own sources.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      case "$f" in *vx-deb-src.sources) continue ;; esac
      sed -n '/^Types:.*deb/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/'
      echo
    done > /etc/apt/sources.list.d/vx-deb-src.sources
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/vx-deb-src.list
    fi
    apt-get -o DPkg::Lock::Timeout=300 update -qq
  fi
  mkdir -p "$srcdir"
  (cd "$srcdir" && apt-get source --download-only "qt6-base=$hostver")
fi
orig="$(ls "$srcdir"/qt6-base_*.orig.tar.xz | head -1)"
top=qtbase-src
if [ ! -f "$srcdir/$top/CMakeLists.txt" ]; then
  rm -rf "$srcdir/$top" && mkdir -p "$srcdir/$top"
  tar xf "$orig" -C "$srcdir/$top" --strip-components=1
fi

# The build folder is kept between tries: a build cut short goes on where it stopped.
rm -rf "$prefix"
mkdir -p "$blddir"
cmake -S "$srcdir/$top" -B "$blddir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_opengl=ON -DINPUT_opengl=desktop -DFEATURE_vulkan=OFF -DFEATURE_xml=ON -DFEATURE_concurrent=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_system_md4c=OFF \
  -DFEATURE_fontconfig=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
  -DFEATURE_tabletevent=OFF
# (Debian's source package leaves out the Wacom tablet header the Windows plugin would need:
# no tablet events, which the program does not use.)
cmake --build "$blddir" --parallel "$jobs"
cmake --install "$blddir"
echo "qt6-base $hostver for x86_64-w64-mingw32" > "$prefix/.vx-complete"
