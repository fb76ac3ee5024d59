#!/usr/bin/env bash
# Kills the headless table store with SIGKILL at random moments 100 times (or KILLS times) while it keeps groups of
# payments in its action queue as the order journey does, against a fake cloud on 127.0.0.1 that is busy now and
# then, restarting it on the same folder each time, then lets a last start send what is left and prints the
# figures: kills, payments kept, delivered, lost (which must be 0) and delivered twice.
#
#   bash bench/journey_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_journey_tests 'JourneyDurability.NoPaymentKeptIsLostAcrossKills' '^kills: ' TAVRIN_JOURNEY_KILLS="${KILLS:-100}"
