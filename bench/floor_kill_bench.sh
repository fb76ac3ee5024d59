#!/usr/bin/env bash
# Kills the headless floor with SIGKILL at random moments 100 times (or KILLS times) while it takes part payments,
# pays tables up, closes tables still owing, voids payments and splits plates out through the bill and the close
# screen, against a fake cloud and a real shop hub on 127.0.0.1, restarting it on the same folder each time, then
# lets a last start show what the floor holds and prints the figures: kills, steps logged, lost (which must be 0)
# and duplicates (which must be 0).
#
#   bash bench/floor_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_floor_tests 'FloorDurability.NoPaymentTheFloorTookIsLostOrTakenTwiceAcrossKills' '^kills: ' TAVRIN_FLOOR_KILLS="${KILLS:-100}"
