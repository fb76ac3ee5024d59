#!/usr/bin/env bash
# A whole shop on this computer (scripts/run.sh --shop builds first and starts this): the shop cloud stand-in on
# 127.0.0.1, a network printer per station (kitchen, bar, and the counter's for receipts) whose tickets go to files,
# and seven devices, each a tavrin_app in a window of its own (none with QT_QPA_PLATFORM=offscreen) with a data folder
# of its own, paired through the stand-in: the front till (the shop's hub), the bar till, the kitchen display (both
# stations), the collection board, the menu screen, the kiosk and the waiter's handset. Ctrl-C stops them all.
#
# A device that is not paired yet shows its pairing screen: type the code printed beside its name (also in
# cloud/codes.txt); a till asks "Branch master?": OK on the front till, Cancel elsewhere. With a driver given, the
# launcher pairs each device itself. Started again on the same folder, the same shop opens, its devices paired.
#
# Environment:
#   TAVRIN_SHOP_FOLDER   where everything is kept (default: $XDG_DATA_HOME/tavrin-shop, else ~/.local/share/...)
#   TAVRIN_BUILD         the build folder (default: ./build)
#   TAVRIN_SHOP_ROLES    the devices to start, of: till till2 kitchen board signage kiosk waiter (default: all)
#   TAVRIN_SHOP_DRIVER   a library preloaded into each device (the end-to-end tests' driver, tests/e2e): each device
#                        then writes its driver's port to devices/<role>/driver-port, and the launcher pairs it
#                        through the driver (scripts/shop_pair.py) unless TAVRIN_SHOP_PAIR=0
#
# The folder:
#   cloud/               the stand-in's own (address, codes.txt, devices.json, the shop's store)
#   printers/<station>/  port, and each ticket as ticket-<n>.bin (the bytes) and ticket-<n>.txt (their text)
#   devices/<role>/      the device's home folder; app-output.txt, pid, and env (the variables it was started with,
#                        one NAME=value a line, to start it again the same way)
#   shop.env             CLOUD_BASE, and PRINTER_<STATION>=127.0.0.1:<port> for each printer
#
#   scripts/shop.sh --device <role>   starts that one device again as the launcher did (its env file), in the
#                                     foreground, on the folder of a shop that is open (after a kill, say);
#                                     its pid file follows it, and its caller stops it
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIN_BUILD:-$root/build}"
folder="${TAVRIN_SHOP_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}/tavrin-shop}"
roles=(${TAVRIN_SHOP_ROLES:-till till2 kitchen board signage kiosk waiter})
driver="${TAVRIN_SHOP_DRIVER:-}"
autopair="${TAVRIN_SHOP_PAIR:-1}"
[[ -n "$driver" ]] || autopair=0
stations=(kitchen bar counter)

if [[ "${1:-}" == "--device" ]]; then
  home="$folder/devices/${2:-}"
  [[ -n "${2:-}" && -f "$home/env" ]] || { echo "No device ${2:-} has been started in $folder." >&2; exit 2; }
  while IFS= read -r line; do export "$line"; done < "$home/env"
  rm -f "$home/driver-port"
  echo "$$" > "$home/pid"
  exec "$build/bin/tavrin_app" >> "$home/app-output.txt" 2>&1
fi

for program in tavrin_app tavrin_shop_cloud tavrin_fake_printer; do
  [[ -x "$build/bin/$program" ]] || { echo "$build/bin/$program is not built (scripts/build.sh)." >&2; exit 1; }
done
mkdir -p "$folder/cloud" "$folder/devices"

pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Waits up to $2 tenths of a second for the file $1 to have content.
wait_for_file() {
  local i
  for ((i = 0; i < $2; i++)); do
    [[ -s "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# A JSON file's value at a key, "" when there is none.
json_value() {
  python3 - "$1" "$2" <<'PY' 2>/dev/null || true
import json, sys
try:
    v = json.load(open(sys.argv[1])).get(sys.argv[2])
except Exception:
    v = None
print("" if v is None or v is False else v)
PY
}

# --- the printers and the cloud ---------------------------------------------------------------------------------
printer_args=()
: > "$folder/shop.env.new"
for station in "${stations[@]}"; do
  mkdir -p "$folder/printers/$station"
  rm -f "$folder/printers/$station/port"
  "$build/bin/tavrin_fake_printer" --folder "$folder/printers/$station" --port 0 > "$folder/printers/$station/output.txt" 2>&1 &
  pids+=($!)
  wait_for_file "$folder/printers/$station/port" 100 || { echo "The $station printer did not start." >&2; exit 1; }
  port="$(head -n 1 "$folder/printers/$station/port")"
  printer_args+=(--printer "$station=127.0.0.1:$port")
  echo "PRINTER_${station^^}=127.0.0.1:$port" >> "$folder/shop.env.new"
done

rm -f "$folder/cloud/address"
# The bar till stands by: it acts as the hub once the front till has gone unheard for half a minute.
"$build/bin/tavrin_shop_cloud" --folder "$folder/cloud" --port 0 --master-quiet "${TAVRIN_SHOP_MASTER_QUIET:-30}" \
  "${printer_args[@]}" > "$folder/cloud/output.txt" 2>&1 &
pids+=($!)
wait_for_file "$folder/cloud/address" 300 || { echo "The shop cloud stand-in did not start." >&2; exit 1; }
base="$(head -n 1 "$folder/cloud/address")"
echo "CLOUD_BASE=$base" >> "$folder/shop.env.new"
mv "$folder/shop.env.new" "$folder/shop.env"
code_of() { awk -v r="$1" '$1 == r { print $2 }' "$folder/cloud/codes.txt"; }

# --- the devices ------------------------------------------------------------------------------------------------
declare -A device_pid
start_device() {
  local role="$1" home="$folder/devices/$1"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  rm -f "$home/driver-port"
  {
    echo "HOME=$home"
    echo "XDG_RUNTIME_DIR=$home/run"
    echo "XDG_DATA_HOME=$home/.local/share"
    echo "XDG_CONFIG_HOME=$home/.config"
    # One instance per user and session: each device is a user of its own.
    echo "USER=tavrin-shop-$role"
    echo "TAVRIN_CLOUD_BASE=$base"
    # Nothing reaches the remote-support service: a closed port on loopback.
    echo "TAVRIN_SUPPORT_BASE=http://localhost:9"
    # A hub a till hosts listens on 127.0.0.1 only, without a beacon.
    echo "TAVRIN_HUB_LOOPBACK=1"
    if [[ -n "$driver" ]]; then
      echo "LD_PRELOAD=$driver"
      echo "TAVRIN_E2E_PORT_FILE=$home/driver-port"
    fi
  } > "$home/env"
  (
    while IFS= read -r line; do export "$line"; done < "$home/env"
    exec "$build/bin/tavrin_app" >> "$home/app-output.txt" 2>&1
  ) &
  device_pid[$role]=$!
  pids+=($!)
  echo "$!" > "$home/pid"
}
stop_device() {
  local pid="${device_pid[$1]}"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
paired() { [[ -n "$(json_value "$folder/devices/$1/.local/share/Tavrin/Tavrin/secure-store.json" app.deviceToken)" ]]; }

name_of() {
  case "$1" in
    till) echo "front till (the hub)" ;; till2) echo "bar till" ;; kitchen) echo "kitchen display" ;;
    board) echo "collection board" ;; signage) echo "menu screen" ;; kiosk) echo "kiosk" ;; waiter) echo "waiter's handset" ;;
    *) echo "$1" ;;
  esac
}

pair_device() {
  local role="$1" answer=cancel size=(1280 800)
  [[ "$role" == till ]] && answer=ok
  [[ "$role" == kitchen || "$role" == board || "$role" == signage ]] && size=(1920 1080)
  [[ "$role" == waiter ]] && size=(720 1280)
  if paired "$role"; then return 0; fi
  if [[ "$autopair" == 1 ]]; then
    python3 "$root/scripts/shop_pair.py" "$folder/devices/$role/driver-port" "$(code_of "$role")" "$answer" "${size[@]}" ||
      { echo "The $(name_of "$role") could not be paired; see $folder/devices/$role/app-output.txt." >&2; exit 1; }
  else
    echo "Pair the $(name_of "$role") with the code $(code_of "$role")$([[ $answer == ok ]] && echo ', and answer OK to "Branch master?"')."
    until paired "$role"; do sleep 0.5; done
  fi
}

hub_known() { [[ -n "$(python3 -c 'import json,sys; print(((json.load(open(sys.argv[1])).get("hubs") or {}).get("till") or {}).get("port",""))' "$folder/cloud/devices.json" 2>/dev/null)" ]]; }

echo "Tavrin shop cloud stand-in: $base (kept in $folder)"
for role in "${roles[@]}"; do echo "  $(name_of "$role"): code $(code_of "$role")"; done

for role in "${roles[@]}"; do
  start_device "$role"
  was_paired=yes
  paired "$role" || was_paired=no
  pair_device "$role"
  if [[ "$role" == till && "$was_paired" == no ]]; then
    # The hub a till starts as it pairs admits the other devices once it holds the shop's key, from its next start.
    prefs="$folder/devices/till/.local/share/Tavrin/Tavrin/preferences.json"
    for _ in $(seq 1 600); do
      [[ -n "$(json_value "$folder/devices/till/.local/share/Tavrin/Tavrin/secure-store.json" app.branchKey)" &&
         -n "$(json_value "$prefs" app.isMaster)" ]] && break
      sleep 0.1
    done
    echo "The front till starts again, so that its hub admits the other devices."
    stop_device till
    start_device till
  fi
  if [[ "$role" == till ]]; then
    # The others are told where the hub is when they pair.
    for _ in $(seq 1 600); do hub_known && break; sleep 0.1; done
    hub_known || echo "The front till has not told where its hub listens; see $folder/devices/till/app-output.txt." >&2
  fi
done

echo "The shop is open: ${#roles[@]} devices. Tickets go to $folder/printers/<station>/. Ctrl-C closes the shop."
# The shop stays open until it is stopped, or until the stand-in ends.
wait "${pids[${#stations[@]}]}"
