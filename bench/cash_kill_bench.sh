#!/usr/bin/env bash
# Kills the headless cash drawer with SIGKILL at random moments 100 times (or KILLS times) while it opens shifts,
# records movements and cash sales and closes shifts against a fake office on 127.0.0.1 that is down now and then,
# restarting it on the same folder each time, then lets a last start send what waits and prints the figures: kills,
# movements whose call returned, cash-ups the office holds, duplicates (resends the office answered as already
# held) and lost ones (always 0).
#
#   bash bench/cash_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_cash_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_cash_tests" >&2
  exit 2
fi
out="$(TAVRIN_CASH_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='CashDurability.NoMovementOrCashUpIsLostAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
