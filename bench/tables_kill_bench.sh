#!/usr/bin/env bash
# Kills the headless table store with SIGKILL at random moments 100 times (or KILLS times) while it rings rounds,
# counter sales and takeaways against a fake cloud and a fake shop hub on 127.0.0.1, restarting it on the same
# folder each time, then lets a last start deliver what is left and prints the figures: kills, orders rung,
# delivered, lost (which must be 0) and delivered twice.
#
#   bash bench/tables_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_tables_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_tables_tests" >&2
  exit 2
fi
out="$(TAVRIN_TABLES_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='TablesDurability.NoOrderRungIsLostAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
