#!/usr/bin/env bash
# Kills the headless shop hub with SIGKILL at random moments while screens on 127.0.0.1 submit orders, 100 times
# (or KILLS times), restarting it on the same folder each time, and prints the figures: kills, acknowledged orders
# and lost orders (which must be 0).
#
#   bash bench/hub_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_lan_tests 'HubDurability.NoAcknowledgedOrderIsLostAcrossKills' '^kills: ' TAVRIN_HUB_KILLS="${KILLS:-100}"
