#!/usr/bin/env bash
# Kills the headless waiter's handset with SIGKILL at random moments KILLS times (10 by default) while it rings
# rounds against a real shop hub and a fake cloud on 127.0.0.1, restarting it on the same folder each time, then
# lets a last start deliver what is left and prints the figures: kills, rounds rung, delivered, lost and delivered
# twice (both must be 0).
#
#   KILLS=100 bash bench/waiter_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_waiter_tests 'WaiterDurability.NoRoundSentIsLostOrDeliveredTwiceAcrossKills' '^kills: ' TAVRIN_WAITER_KILLS="${KILLS:-10}"
