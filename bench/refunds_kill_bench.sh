#!/usr/bin/env bash
# Kills the headless till with SIGKILL at random moments 100 times (or KILLS times) while it refunds the hub's
# card-machine payments on a fake card machine behind a fake device API, with a hub on 127.0.0.1, restarting it on
# the same folder each time, then lets a last start settle and deliver what waits and prints the figures: kills,
# refunds the machine approved, refunds the hub's book holds, duplicates and lost ones (both always 0), and
# payments refunded beyond their amount (always 0).
#
#   bash bench/refunds_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_refunds_tests 'RefundDurability.EveryApprovedRefundReachesTheHubsBookOnce' '^kills: ' TAVRIN_REFUND_KILLS="${KILLS:-100}"
