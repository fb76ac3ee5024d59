#!/usr/bin/env bash
# Kills the headless till with SIGKILL at random moments of its card sales, 100 times (or KILLS times), restarting
# it on the same folder each time (where it rings again the ticket left on it, as staff would), and prints the
# figures: kills, sales the card machine approved, those booked in the hub's takings, those booked twice and those
# lost (both always 0), the day book's sales and those without their one order (always 0), approved charges without
# one order and tickets charged twice (both always 0), and approved charges the till was killed before it heard of,
# which the ticket rung again found already paid and booked with its order.
#
#   bash bench/checkout_kill_bench.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
durability_run "$build" tavrin_checkout_tests 'CheckoutDurability.EveryApprovedCardIsBookedOnceAcrossKills' '^kills: ' TAVRIN_CHECKOUT_KILLS="${KILLS:-100}"
