#!/usr/bin/env bash
# A stand-alone till's resident memory through a busy day, measured from outside the process.
#
#   bash bench/till_memory.sh [build folder] [orders ...]
#
# For each count (1000 and 10000 unless given) a stand-alone till is made with that many orders in its current
# trading day (build/bench/tavrin_till_seed), tavrin_app is started on it offscreen with the end-to-end test's
# driver preloaded (build/tests/e2e), the Sales tab is opened from the home screen, and the resident memory is
# read 10 seconds later, then every 0.2 s until 30 seconds: the lowest is the till between the feed's reads, the
# highest the till just after one. The same is done with the same orders in the trading day before: what the day
# costs once it has closed. Prints both in MB, with the floor program's (build/bench/tavrin_floor) after 10 seconds.
#
# Then what one read of an unchanged list costs: the same count of orders made within the last 17 hours (none leaves
# the active list while the till runs), the till settled 20 seconds after Sales opens, its peak resident memory
# reset there (/proc/PID/clear_refs) and read again after TAVRIN_READS reads of the feed (5 unless given, one every
# 8 s): the highest lift over the settled figure (the kernel's peak, and the highest of samples every 50 ms), and
# where it stands after the reads.
#
# TAVRIN_APP names another tavrin_app to measure (a build before a change, taken in turn with this one);
# TAVRIN_MEMORY_PHASES=day or =reads measures only the day or only the reads.
set -u
# The stand-alone shop answers the till's requests to the cloud's address on loopback; the support service is told
# apart from it by its host name alone (a closed port on loopback under another name).
build="${1:-build}"
shift || true
counts=("$@")
(( ${#counts[@]} )) || counts=(1000 10000)
app="${TAVRIN_APP:-$build/bin/tavrin_app}"
seed="$build/bench/tavrin_till_seed"
floor="$build/bench/tavrin_floor"
driver="$build/tests/e2e/libtavrin_e2e_driver.so"
for program in "$app" "$seed" "$floor" "$driver"; do
  [[ -e "$program" ]] || { echo "not built: $program" >&2; exit 1; }
done
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# One driver command, one answer line.
drive() {
  local port="$1" command="$2" answer
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf '%s\n' "$command" >&3
  IFS= read -r -t 20 answer <&3
  exec 3<&-
  printf '%s' "$answer"
}

# Waits (20 s at most) until the named item is on screen, then clicks it.
click() {
  local port="$1" name="$2"
  for _ in $(seq 1 200); do
    [[ "$(drive "$port" "{\"cmd\":\"find\",\"name\":\"$name\"}")" == *'"found":true'* ]] && break
    sleep 0.1
  done
  [[ "$(drive "$port" "{\"cmd\":\"click\",\"name\":\"$name\"}")" == *'"ok":true'* ]]
}

# Starts the till on a copy of the folder $1 and opens its Sales tab: its folder in run_home, its process in run_pid.
start_on_sales() {
  run_home="$work/run-$RANDOM"
  local home="$run_home"
  cp -a "$1" "$home"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  TAVRIN_SUPPORT_BASE="http://localhost:9" TAVRIN_CLOUD_BASE="http://127.0.0.1:9" HOME="$home" \
  XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  QT_QPA_PLATFORM=offscreen USER="tavrin-memory-$$-$RANDOM" LD_PRELOAD="$(realpath "$driver")" \
  TAVRIN_E2E_PORT_FILE="$home/port" "$app" > "$home/out.log" 2>&1 &
  run_pid=$!
  pids+=("$run_pid")
  for _ in $(seq 1 200); do [[ -s "$home/port" ]] && break; sleep 0.1; done
  local port
  port="$(cat "$home/port" 2>/dev/null)"
  if [[ -z "$port" ]] || ! click "$port" "homeTouch-Sales"; then
    echo "the till did not open its Sales tab" >&2
    cat "$home/out.log" >&2
    return 1
  fi
}

# Starts the till on a copy of the folder $1, opens Sales, and prints its resident memory at 10 s, with the lowest and
# the highest from 6 s to 30 s.
measure() {
  start_on_sales "$1" || return 1
  local home="$run_home" pid="$run_pid"
  sleep 6
  local samples=() at10=""
  for i in $(seq 1 120); do
    samples+=("$(rss_mb "$pid")")
    (( i == 20 )) && at10="${samples[-1]}"
    sleep 0.2
  done
  printf '%s\n' "${samples[@]}" | sort -n |
    awk -v at10="$at10" '{ v[NR] = $1 } END { printf "%s (%s–%s)", at10, v[1], v[NR] }'
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
}

# A folder made by the seed with `$1` orders, `$2` days back ("0": today), within the last `$3` hours (optional).
made() {
  local folder="$work/till-$1-$2-${3:-0}"
  mkdir -p "$folder"
  HOME="$folder" XDG_DATA_HOME="$folder/.local/share" XDG_CONFIG_HOME="$folder/.config" QT_QPA_PLATFORM=offscreen \
    "$seed" "$1" "$2" "${3:-0}" > "$work/seed.log" 2>&1 || { cat "$work/seed.log" >&2; exit 1; }
  printf '%s' "$folder"
}

# Starts the till on a copy of the folder $1, opens Sales, lets it settle for 20 s, and prints its resident memory
# then, the highest lift over it through $2 reads of the feed, and the figure after them.
reads() {
  start_on_sales "$1" || return 1
  local home="$run_home" pid="$run_pid" count="$2"
  sleep 20
  local settled top
  settled="$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")"
  echo 5 > "/proc/$pid/clear_refs"
  top="$settled"
  local end=$(( SECONDS + count * 8 + 2 ))
  while (( SECONDS < end )); do
    local now
    now="$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")"
    (( now > top )) && top="$now"
    sleep 0.05
  done
  local peak after
  peak="$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")"
  after="$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")"
  awk -v s="$settled" -v p="$peak" -v t="$top" -v a="$after" -v n="$count" 'BEGIN {
    printf "settled %.1f MB, highest lift over %d reads %.1f MB (kernel peak %.1f, samples %.1f), after them %+.1f MB",
      s / 1024, n, ((p > t ? p : t) - s) / 1024, (p - s) / 1024, (t - s) / 1024, (a - s) / 1024 }'
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
}

phases="${TAVRIN_MEMORY_PHASES:-day reads}"

if [[ "$phases" == *day* ]]; then
  # The floor: a bare window after 10 s.
  QT_QPA_PLATFORM=offscreen "$floor" > /dev/null 2>&1 &
  fpid=$!
  pids+=("$fpid")
  sleep 10
  echo "floor: $(rss_mb "$fpid") MB"
  kill "$fpid"

  for n in "${counts[@]}"; do
    today=$(measure "$(made "$n" 0)") || exit 1
    gone=$(measure "$(made "$n" 1)") || exit 1
    echo "$n orders: today $today MB, the same orders yesterday $gone MB (at 10 s, lowest–highest over 6–30 s)"
  done
fi

[[ "$phases" == *reads* ]] || exit 0

for n in "${counts[@]}"; do
  unchanged=$(reads "$(made "$n" 0 17)" "${TAVRIN_READS:-5}") || exit 1
  echo "$n orders, an unchanged list read again: $unchanged"
done
