#!/usr/bin/env bash
# Kills the headless kiosk with SIGKILL at random moments 100 times (or KILLS times) while it takes counter orders
# and card sales against a fake device API, card machine and shop hub on 127.0.0.1, restarting it on the same
# folder each time, then lets a last start send what is left and prints the figures: kills, charges approved,
# orders placed, approved charges with more than one order (duplicates) and charges or numbered orders lost (both
# must be 0).
#
#   bash bench/kiosk_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_kiosk_state_tests 'KioskDurability.EveryApprovedChargeEndsAsOneOrderAcrossKills' '^kills: ' TAVRIN_KIOSK_KILLS="${KILLS:-100}"
