#!/usr/bin/env bash
# Kills the headless Orders tab with SIGKILL at random moments 100 times (or KILLS times) while it moves orders of two
# or three stations on (the advance step and the close dialog) over its live order feed, linked to a shop hub and
# against a fake device API on 127.0.0.1 that is busy now and then, restarting it on the same folder each time, then
# lets a last start send what is left and prints the figures: kills, status changes the taps handed over, lost
# (which must be 0) and taken twice by the records.
#
#   bash bench/board_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
tests="$build/tests/tavrin_board_tests"
if [[ ! -x "$tests" ]]; then
  echo "build the tests first: cmake --build $build --target tavrin_board_tests" >&2
  exit 2
fi
out="$(TAVRIN_BOARD_KILLS="${KILLS:-100}" QT_QPA_PLATFORM=offscreen "$tests" \
        --gtest_filter='BoardDurability.NoTappedStatusChangeIsLostAcrossKills' 2>&1)" || { echo "$out"; exit 1; }
echo "$out" | grep -E '^kills: '
