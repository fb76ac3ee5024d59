#!/usr/bin/env bash
# Cold start to the first drawn frame, measured from outside the process against a floor program started
# alternately with it in the same run.
#
#   bash bench/cold_start.sh [build folder] [runs]
#
# The floor (build/bench/tavrin_floor) is a bare Qt Quick window with one button, its QML compiled ahead of time as
# the application's is. Two measures, each from the start of the process to the line it writes when its first
# frame has been drawn, offscreen, application and floor taken in turn:
#   welcome     tavrin_app on an empty data folder (a fresh home each run) to the first frame of the welcome view;
#   standalone  tavrin_app as a stand-alone till (a copy of a folder made once by build/bench/tavrin_till_seed) to
#               the first frame of its home screen.
# Prints every run, both medians and the ratio of the application's to the floor's.
#
# With TAVRIN_COLD_BEFORE set to another build of tavrin_app (a copy of the program before a change), each round
# starts that program too, before the application, so a before/after pair is taken in the same run and under the
# same load; both are printed, each with its ratio to the floor.
set -u
# The stand-alone shop answers the till's requests to the cloud's address on loopback; the support service is told
# apart from it by its host name alone (a closed port on loopback under another name).
build="${1:-build}"
runs="${2:-15}"
app="$build/bin/tavrin_app"
floor="$build/bench/tavrin_floor"
seed="$build/bench/tavrin_till_seed"
for program in "$app" "$floor" "$seed"; do
  [[ -x "$program" ]] || { echo "not built: $program" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() {
  local sorted n
  sorted=($(printf '%s\n' "$@" | sort -n))
  n=${#sorted[@]}
  if (( n % 2 )); then echo "${sorted[$((n / 2))]}"; else echo $(( (sorted[n / 2 - 1] + sorted[n / 2]) / 2 )); fi
}

# Starts `$@` in a copy of the home folder $template (an empty one when none is given) and prints the
# milliseconds until a line of its output holds $line; nothing when it never comes (20 s).
time_to_line() {
  local line="$1" template="$2" tag="$3"
  shift 3
  local home="$work/home-$tag"
  rm -rf "$home"
  if [[ -n "$template" ]]; then cp -a "$template" "$home"; else mkdir -p "$home"; fi
  mkdir -p "$home/run" "$home/tmp" && chmod 700 "$home/run"
  local fifo="$home/out"
  mkfifo "$fifo"
  local start end found=0
  start=$(date +%s%N)
  TAVRIN_SUPPORT_BASE="http://localhost:9" TAVRIN_CLOUD_BASE="http://127.0.0.1:9" HOME="$home" \
  XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home/tmp" \
  QT_QPA_PLATFORM=offscreen USER="tavrin-bench-$$-$tag" "$@" > "$fifo" 2>&1 &
  local pid=$!
  while IFS= read -r -t 20 l; do
    if [[ "$l" == *"$line"* ]]; then found=1; break; fi
  done < "$fifo"
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
  (( found )) && echo $(( (end - start) / 1000000 ))
}

floor_line="floor: first frame drawn"

before="${TAVRIN_COLD_BEFORE:-}"
if [[ -n "$before" && ! -x "$before" ]]; then echo "not a program: $before" >&2; exit 1; fi

ratio() { awk -v a="$1" -v f="$2" 'BEGIN { printf "%.2f", a / f }'; }

# One measure: `runs` rounds of the program before (when given), the application, then the floor.
measure() {
  local name="$1" line="$2" template="$3"
  local apps=() floors=() befores=() a f b
  for i in $(seq 1 "$runs"); do
    if [[ -n "$before" ]]; then
      b=$(time_to_line "$line" "$template" "$name-before-$i" "$before")
      [[ -n "$b" ]] || { echo "$name run $i: the program before never wrote \"$line\"" >&2; exit 1; }
      befores+=("$b")
    fi
    a=$(time_to_line "$line" "$template" "$name-$i" "$app")
    [[ -n "$a" ]] || { echo "$name run $i: the application never wrote \"$line\"" >&2; exit 1; }
    f=$(time_to_line "$floor_line" "" "floor-$i" "$floor")
    [[ -n "$f" ]] || { echo "$name run $i: the floor never drew its window" >&2; exit 1; }
    apps+=("$a")
    floors+=("$f")
    echo "$name run $i:${before:+ before $b ms,} tavrin $a ms, floor $f ms"
  done
  local am fm bm
  am=$(median "${apps[@]}")
  fm=$(median "${floors[@]}")
  if [[ -n "$before" ]]; then
    bm=$(median "${befores[@]}")
    echo "$name: median of $runs runs: before $bm ms, ratio $(ratio "$bm" "$fm")"
  fi
  echo "$name: median of $runs runs: tavrin $am ms, floor $fm ms, ratio $(ratio "$am" "$fm")"
}

measure welcome "first frame of the welcome view drawn" ""

# A stand-alone till's home folder, made once.
till="$work/till"
mkdir -p "$till"
HOME="$till" XDG_DATA_HOME="$till/.local/share" XDG_CONFIG_HOME="$till/.config" QT_QPA_PLATFORM=offscreen \
  "$seed" > "$work/seed.log" 2>&1 || { echo "the stand-alone till could not be made:" >&2; cat "$work/seed.log" >&2; exit 1; }
measure standalone "first frame of the till's home screen drawn" "$till"
