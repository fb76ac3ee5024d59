#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
#
# Without a cloud base (TAVRIN_CLOUD_BASE unset), a stand-in of the stand-alone account service is started on
# 127.0.0.1 first and the application is given its address, so that a new shop can be registered on this machine
# alone; it stops when the application exits. With TAVRIN_CLOUD_BASE set, nothing else is started.
#
# With --shop, a whole shop on this machine instead: the shop cloud stand-in, a printer per station whose tickets go
# to files, and seven devices paired through the stand-in (scripts/shop.sh says more).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The folder keeps its warning setting (on unless turned off): the build scripts/test.sh makes, and the other way
# round.
"$root/scripts/build.sh"

if [[ "${1:-}" == "--shop" ]]; then
  shift
  exec "$root/scripts/shop.sh" "$@"
fi

if [[ -n "${TAVRIN_CLOUD_BASE:-}" ]]; then
  exec "$root/build/bin/tavrin_app" "$@"
fi

folder="${TAVRIN_STANDIN_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}/tavrin-solin-standin}"
mkdir -p "$folder"
rm -f "$folder/address"
"$root/build/bin/tavrin_solin_standin" --folder "$folder" --port "${TAVRIN_STANDIN_PORT:-0}" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true; wait "$standin" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [[ -s "$folder/address" ]] && break
  kill -0 "$standin" 2>/dev/null || { echo "The stand-in account service did not start." >&2; exit 1; }
  sleep 0.1
done
[[ -s "$folder/address" ]] || { echo "The stand-in account service did not say where it listens." >&2; exit 1; }
TAVRIN_CLOUD_BASE="$(head -n 1 "$folder/address")" "$root/build/bin/tavrin_app" "$@"
