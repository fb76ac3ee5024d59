#!/usr/bin/env bash
# Kills the headless cash drawer with SIGKILL at random moments 100 times (or KILLS times) while it opens shifts,
# records movements and cash sales and closes shifts against a fake office on 127.0.0.1 that is down now and then,
# restarting it on the same folder each time, then lets a last start send what waits and prints the figures: kills,
# movements whose call returned, cash-ups the office holds, duplicates (resends the office answered as already
# held) and lost ones (always 0).
#
#   bash bench/cash_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_cash_tests 'CashDurability.NoMovementOrCashUpIsLostAcrossKills' '^kills: ' TAVRIN_CASH_KILLS="${KILLS:-100}"
