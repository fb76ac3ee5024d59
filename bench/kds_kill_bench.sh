#!/usr/bin/env bash
# Kills one of two headless kitchen displays (the grill's and the bar's) with SIGKILL at random moments 100 times (or
# KILLS times) while both bump orders and take bumps back over their live order feeds, linked to a shop hub and
# against a fake device API on 127.0.0.1 that is busy now and then, restarting it on the same folder each time, then
# lets a last start of both send what is left and prints the figures: kills, status changes the taps handed over,
# those taken back, lost (which must be 0) and taken twice by the records.
#
#   bash bench/kds_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_feed_tests 'KitchenDurability.NoBumpOrTakeBackIsLostAcrossKills' '^kills: ' TAVRIN_KDS_KILLS="${KILLS:-100}"
