#!/usr/bin/env bash
# Cold start to the first drawn frame of the welcome view, measured from outside the process.
#
#   bash bench/cold_start.sh [path/to/tavrin_app] [runs]
#
# Each run starts tavrin_app offscreen with an empty data folder (a fresh home) and measures the time from the
# start of the process to the line the application writes when the first frame of the welcome view has been
# drawn. Prints every run and the median, in milliseconds.
set -u
app="${1:-build/bin/tavrin_app}"
runs="${2:-15}"
line="first frame of the welcome view drawn"
times=()
for i in $(seq 1 "$runs"); do
  home="$(mktemp -d)"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  fifo="$home/out"
  mkfifo "$fifo"
  start=$(date +%s%N)
  TAVRIN_SUPPORT_BASE="http://127.0.0.1:9" HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
  QT_QPA_PLATFORM=offscreen \
    USER="tavrin-bench-$$-$i" "$app" > "$fifo" 2>&1 &
  pid=$!
  found=0
  while IFS= read -r -t 20 l; do
    if [[ "$l" == *"$line"* ]]; then found=1; break; fi
  done < "$fifo"
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
  if [[ $found -ne 1 ]]; then
    echo "run $i: the welcome view was never drawn" >&2
    exit 1
  fi
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: $ms ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
n=${#sorted[@]}
if (( n % 2 )); then
  median=${sorted[$((n / 2))]}
else
  median=$(( (sorted[n / 2 - 1] + sorted[n / 2]) / 2 ))
fi
echo "median of $n runs: $median ms (min ${sorted[0]}, max ${sorted[$((n - 1))]})"
