#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, RelWithDebInfo); with --sanitize, the AddressSanitizer and
# UndefinedBehaviorSanitizer build of the tests into ./build-sanitize (no benchmarks); with --werror, any compiler
# warning fails the build (CI's builds), and without it a warning does not (the option is set either way, so that
# a folder CI built once does not keep it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$root/build"
options=()
werror=OFF
for arg in "$@"; do
  case "$arg" in
    --sanitize)
      folder="$root/build-sanitize"
      options+=(-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF)
      ;;
    --werror) werror=ON ;;
    *) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
options+=(-DTAVRIN_WERROR="$werror")
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}"
# JOBS limits the parallel compilers (a shared machine); all cores by default.
cmake --build "$folder" --parallel "${JOBS:-$(nproc)}"
