#!/usr/bin/env bash
# Kills the headless stand-alone shop with SIGKILL at random moments while it rings orders, part payments, closes
# and takings, 100 times (or KILLS times), reopening it on the same folder each time, and prints the figures:
# kills, answered writes and lost ones (which must be 0).
#
#   bash bench/shop_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_solin_local_tests 'ShopDurability.NoAnsweredWriteIsLostAcrossKills' '^kills: ' TAVRIN_SHOP_KILLS="${KILLS:-100}"
