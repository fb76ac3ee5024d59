#!/usr/bin/env bash
# Starts tavrin_app offscreen, then a second time in the same session: the second must end with 0 while the first
# keeps running.
set -u
app="$1"
home="$(mktemp -d)"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen USER="tavrin-test-$$"
# The remote-support agent starts with the application: its service is a closed port on 127.0.0.1 here.
export TAVRIN_SUPPORT_BASE="http://127.0.0.1:9"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$app" > "$home/first.log" 2>&1 &
first=$!
trap 'kill $first 2>/dev/null; wait $first 2>/dev/null; rm -rf "$home"' EXIT
# Wait until the first instance has drawn its page and written its log.
for _ in $(seq 1 100); do
  [[ -f "$home/Documents/tavrin-devlog.txt" ]] && break
  kill -0 $first 2>/dev/null || { echo "first instance ended early:"; cat "$home/first.log"; exit 1; }
  sleep 0.1
done
timeout 20 "$app" > "$home/second.log" 2>&1
rc=$?
if [[ $rc -ne 0 ]]; then echo "second instance ended with $rc"; cat "$home/second.log"; exit 1; fi
if ! kill -0 $first 2>/dev/null; then echo "first instance is gone"; cat "$home/first.log"; exit 1; fi
echo "second instance ended with 0; first still running"

# Where no display can be reached, a second start still ends with 0 ...
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$app" > "$home/nodisplay.log" 2>&1
rc=$?
if [[ $rc -ne 0 ]]; then echo "second instance without a display ended with $rc"; cat "$home/nodisplay.log"; exit 1; fi
# ... and a first start ends with 1, not with an abort.
kill $first; wait $first 2>/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$app" > "$home/nodisplay-first.log" 2>&1
rc=$?
if [[ $rc -ne 1 ]]; then echo "a start without a display ended with $rc, not 1"; cat "$home/nodisplay-first.log"; exit 1; fi
echo "without a display: second start 0, first start 1"
