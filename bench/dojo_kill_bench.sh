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
source "$here/bench/durability.sh"
durability_run "$build" tavrin_solin_local_tests 'DojoDurability.EveryCapturedCardIsBookedOnceAcrossKills' '^kills: ' TAVRIN_DOJO_KILLS="${KILLS:-100}"
