#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, RelWithDebInfo); with --sanitize, the AddressSanitizer and
# UndefinedBehaviorSanitizer build of the tests into ./build-sanitize (no benchmarks); with --configure-only, it
# configures and builds nothing.
#
# Any compiler warning fails the build (CMake option TAVRIN_WERROR, on in a new folder), so that scripts/run.sh and
# scripts/test.sh build one configuration in ./build and after either the other has nothing new to compile.
# --werror turns it on (CI's builds, whatever the folder had), --no-werror off (for a compiler that warns where
# Debian 12's does not); without either, the folder keeps what it has.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$root/build"
options=()
build=yes
for arg in "$@"; do
  case "$arg" in
    --sanitize)
      folder="$root/build-sanitize"
      options+=(-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF)
      ;;
    --werror) options+=(-DTAVRIN_WERROR=ON) ;;
    --no-werror) options+=(-DTAVRIN_WERROR=OFF) ;;
    --configure-only) build=no ;;
    *) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}"
[[ "$build" == yes ]] || exit 0
# JOBS limits the parallel compilers (a shared machine); all cores by default.
jobs="${JOBS:-$(nproc)}"
# A compiler the machine stopped (short of memory, say) stops the build without a word of its own: what is left is
# built once more with half the compilers, and a real error stops that build just the same.
if ! cmake --build "$folder" --parallel "$jobs"; then
  echo "build.sh: the build stopped; building what is left again, $(( (jobs + 1) / 2 )) at a time" >&2
  cmake --build "$folder" --parallel "$(( (jobs + 1) / 2 ))"
fi
