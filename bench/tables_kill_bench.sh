#!/usr/bin/env bash
# Kills the headless table store with SIGKILL at random moments 100 times (or KILLS times) while it rings rounds,
# counter sales and takeaways against a fake cloud and a fake shop hub on 127.0.0.1, restarting it on the same
# folder each time, then lets a last start deliver what is left and prints the figures: kills, orders rung,
# delivered, lost (which must be 0) and delivered twice.
#
#   bash bench/tables_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_tables_tests 'TablesDurability.NoOrderRungIsLostAcrossKills' '^kills: ' TAVRIN_TABLES_KILLS="${KILLS:-100}"
