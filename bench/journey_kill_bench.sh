#!/usr/bin/env bash
# Kills the headless table store with SIGKILL at random moments 100 times (or KILLS times) while it keeps groups of
# payments in its action queue as the order journey does, against a fake cloud on 127.0.0.1 that is busy now and
# then, restarting it on the same folder each time, then lets a last start send what is left and prints the
# figures: kills, payments kept, delivered, lost (which must be 0) and delivered twice.
#
#   bash bench/journey_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_journey_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_journey_tests" >&2
  exit 2
fi
out="$(TAVRIN_JOURNEY_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='JourneyDurability.NoPaymentKeptIsLostAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
