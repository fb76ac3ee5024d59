#!/usr/bin/env bash
# Kills the headless kiosk with SIGKILL at random moments 100 times (or KILLS times) while it takes counter orders
# and card sales against a fake device API, card machine and shop hub on 127.0.0.1, restarting it on the same
# folder each time, then lets a last start send what is left and prints the figures: kills, charges approved,
# orders placed, approved charges with more than one order (duplicates) and charges or numbered orders lost (both
# must be 0). Then the same with the whole kiosk application driven through its screens: a card order paid at a
# fake machine, killed between the approval and the done screen (E2E_KILLS times, 10 unless told), started again
# on its own folder; it prints the kills, the orders the fake device API holds and the charges taken (all equal).
#
#   bash bench/kiosk_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_kiosk_state_tests 'KioskDurability.EveryApprovedChargeEndsAsOneOrderAcrossKills' '^kills: ' TAVRIN_KIOSK_KILLS="${KILLS:-100}"
# The same through the screens: the real application killed between the card machine's approval and the done screen.
durability_run "$build" e2e/tavrin_e2e_tests \
  'KioskEndToEnd.*ACardOrderKilledBetweenTheApprovalAndTheDoneScreenReachesTheShopOnceWithItsSlip' '^kills: ' \
  TAVRIN_KIOSK_E2E_KILLS="${E2E_KILLS:-10}" | sed 's/^/screens: /'
