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
source "$here/bench/durability.sh"
durability_run "$build" tavrin_board_tests 'BoardDurability.NoTappedStatusChangeIsLostAcrossKills' '^kills: ' TAVRIN_BOARD_KILLS="${KILLS:-100}"
