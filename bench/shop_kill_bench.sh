#!/usr/bin/env bash
# Kills the headless stand-alone shop with SIGKILL at random moments while it rings orders, part payments, closes
# and takings, 100 times (or KILLS times), reopening it on the same folder each time, and prints the figures:
# kills, answered writes and lost ones (which must be 0).
#
#   bash bench/shop_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_solin_local_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_solin_local_tests" >&2
  exit 2
fi
out="$(TAVRIN_SHOP_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='ShopDurability.NoAnsweredWriteIsLostAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
