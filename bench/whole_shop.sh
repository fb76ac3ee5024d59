#!/usr/bin/env bash
# Runs a whole shop's day on this machine: every device its own tavrin_app offscreen (a hub till, a second till, a
# kitchen display of two stations, an order-status board), paired against a shop cloud on 127.0.0.1 with fake
# kitchen printers, ORDERS orders (default 500) rung through the tills' screens while KILLS devices (default 30)
# are killed with SIGKILL at random moments and started again on their own folders, then prints the figures:
# orders confirmed, stored, duplicates, lost (0), kitchen tickets printed twice (0) or never (0), and the time the
# board took to settle after the last change, card charges without an order, placement to kitchen ticket and
# kitchen bump to board frame (from the kitchen display's tap that makes an order ready to the first frame of the
# board that shows its number in the ready column), each p50 and p99 over the day, and each device's resident
# memory after the first hour's share of the orders and at the end, and any device whose screen was held for
# seconds. SEED repeats the moments
# of a run's kills; the second till is among the devices killed (KILL_TILL=0: not); KILL_HUB=1 kills the hub
# till too.
#
#   ORDERS=500 KILLS=30 bash bench/whole_shop.sh [build folder]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/bench/durability.sh"
seed=()
[[ -n "${SEED:-}" ]] && seed=(TAVRIN_SHOP_SEED="$SEED")
[[ "${KILL_TILL:-1}" == 0 ]] && seed+=(TAVRIN_SHOP_KILL_TILL=0)
[[ "${KILL_HUB:-0}" == 1 ]] && seed+=(TAVRIN_SHOP_KILL_HUB=1)
durability_run "$build" e2e/tavrin_shop_tests 'WholeShop.*' '^(whole shop|confirmed|placement|bump|held|memory)' \
  TAVRIN_SHOP_ORDERS="${ORDERS:-500}" TAVRIN_SHOP_KILLS="${KILLS:-30}" "${seed[@]}"
