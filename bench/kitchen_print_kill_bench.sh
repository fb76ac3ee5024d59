#!/usr/bin/env bash
# Kills a headless kitchen display with SIGKILL 100 times (or KILLS times) while its live order feed prints the
# orders that come in on a fake network printer on 127.0.0.1, in turn while the printer is asked its status and once
# the ticket's first bytes have reached it, restarting it on the same folder each time, and prints the figures:
# kills, orders and the tickets the printer got (one per order).
#
#   bash bench/kitchen_print_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_feed_tests 'KitchenPrintDurability.EachOrderIsPrintedOnceAcrossKills' '^kills: ' TAVRIN_FEED_PRINT_KILLS="${KILLS:-100}"
