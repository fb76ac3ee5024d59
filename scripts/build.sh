#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, RelWithDebInfo); with --sanitize, the AddressSanitizer and
# UndefinedBehaviorSanitizer build of the tests into ./build-sanitize (no benchmarks).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$root/build"
options=()
if [[ "${1:-}" == "--sanitize" ]]; then
  folder="$root/build-sanitize"
  options=(-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF)
fi
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}"
# JOBS limits the parallel compilers (a shared machine); all cores by default.
cmake --build "$folder" --parallel "${JOBS:-$(nproc)}"
