#!/usr/bin/env bash
# Kills the headless till with SIGKILL at random moments of its card sales, 100 times (or KILLS times), restarting
# it on the same folder each time, and prints the figures: kills, sales the card machine approved, those booked in
# the hub's takings, those booked twice and those lost (both always 0).
#
#   bash bench/checkout_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_checkout_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_checkout_tests" >&2
  exit 2
fi
out="$(TAVRIN_CHECKOUT_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='CheckoutDurability.EveryApprovedCardIsBookedOnceAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
