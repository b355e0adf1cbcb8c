#!/usr/bin/env bash
# Builds the libFuzzer targets of the table engine with clang (ASan + UBSan + libFuzzer) into
# fuzz/out/, compiling src/xbase directly (and, for the targets that drive them, src/data,
# src/print and src/interchange); the project's own CMake build is not involved.
#   fuzz/build.sh            build every target
#   fuzz/build.sh expr mem   build only these (fuzz_expr, fuzz_mem)
# Environment: CXX (default: the newest clang++-NN found, else clang++; clang 16 or later is
# needed, since the engine captures structured bindings in lambdas), JOBS (parallel compiles, default 4), SRC (the xbase
# sources, default src/xbase of this tree; the other modules are its siblings), OUT (where the
# programs go, default fuzz/out).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
if [ -z "${CXX:-}" ]; then
  CXX=clang++
  for v in 19 18 17 16; do
    if command -v "clang++-$v" >/dev/null; then CXX="clang++-$v"; break; fi
  done
fi
JOBS="${JOBS:-4}"
SRC="${SRC:-$root/src/xbase}"
out="${OUT:-$here/out}"
obj="$out/obj"
mkdir -p "$obj"

if ! command -v "$CXX" >/dev/null; then
  echo "build.sh: $CXX not found (apt-get install -y clang-16 libclang-rt-16-dev)" >&2
  exit 1
fi

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags=(-std=c++20 -O1 -g $san -I"$SRC/.." -I"$root/src" -DVX_FIXTURES="\"$root/tests/fixtures\"")

# The engine, once, instrumented for coverage but without libFuzzer's main.
export CXX obj
rm -f "$obj"/*.o
printf '%s\n' "$SRC"/*.cpp | xargs -P "$JOBS" -I{} sh -c \
  'f="{}"; o="$obj/$(basename "$f" .cpp).o"; '"$CXX"' '"${flags[*]}"' -fsanitize=fuzzer-no-link -c "$f" -o "$o"' \
  || { echo "build.sh: compiling the engine failed" >&2; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp | sed 's/^fuzz_//')"); done
fi

# The modules above the engine that a target links too (each compiled once, into obj/MODULE/).
modules_of() {
  case "$1" in
    import) echo data print interchange ;;
    frx) echo data print ;;
    rtf) echo rtf ;;
    rtf_layout) echo rtf render ;;
  esac
}
built=" "
# src/render and the target that drives it need Qt GUI (not instrumented: only our code is).
qt_flags() {
  case "$1" in
    render|rtf_layout) pkg-config --cflags Qt6Gui | sed 's/-I/-isystem /g'; echo -fPIC ;;
  esac
}
qt_libs() {
  case "$1" in
    rtf_layout) pkg-config --libs Qt6Gui ;;
  esac
}
for t in "${targets[@]}"; do
  for m in $(modules_of "$t"); do
    case "$built" in *" $m "*) continue ;; esac
    mkdir -p "$obj/$m"
    rm -f "$obj/$m"/*.o
    printf '%s\n' "$SRC/../$m"/*.cpp | xargs -P "$JOBS" -I{} sh -c \
      'f="{}"; o="$obj/'"$m"'/$(basename "$f" .cpp).o"; '"$CXX"' '"${flags[*]} $(qt_flags "$m" | tr '\n' ' ')"' -fsanitize=fuzzer-no-link -c "$f" -o "$o"' \
      || { echo "build.sh: compiling src/$m failed" >&2; exit 1; }
    built="$built$m "
  done
done

for t in "${targets[@]}"; do
  echo "build.sh: fuzz_$t"
  mods=()
  for m in $(modules_of "$t"); do mods+=("$obj/$m"/*.o); done
  # shellcheck disable=SC2046
  "$CXX" "${flags[@]}" $(qt_flags "$t") -fsanitize=fuzzer "$here/fuzz_$t.cpp" "${mods[@]}" "$obj"/*.o \
    $(qt_libs "$t") -o "$out/fuzz_$t"
done
