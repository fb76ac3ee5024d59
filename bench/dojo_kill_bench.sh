#!/usr/bin/env bash
# Kills the headless stand-alone till with SIGKILL at random moments of its card sales on the (fake) Dojo machine,
# 100 times (or KILLS times), restarting it on the same folder each time, and prints the figures: kills, sales Dojo
# captured, those in the shop's book, those booked twice and those lost (both always 0), and those booked or
# reported approved without a capture (always 0).
#
#   bash bench/dojo_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_solin_local_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_solin_local_tests" >&2
  exit 2
fi
out="$(TAVRIN_DOJO_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='DojoDurability.EveryCapturedCardIsBookedOnceAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
