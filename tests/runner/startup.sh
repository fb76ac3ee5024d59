#!/usr/bin/env bash
# Starts tavrin_app offscreen, each time in a fresh home folder:
#   1. an empty data folder: the welcome view is drawn, without the print spooler's library loaded and without a
#      static QML plugin looked for (the modules' types register themselves from the program);
#   2. an unreadable preferences file and no copy of it: the file is moved aside and the welcome view is drawn;
#   3. an unreadable preferences file whose ".backup" holds a paired kitchen display: the copy is put back and the
#      kitchen display's role frame is shown (its cloud address is a closed port on 127.0.0.1);
#   4. a paired till that hosts the shop hub: it opens on its home screen, runs the hub and follows it on
#      127.0.0.1 (its own link joins the room).
set -u
app="$1"
failures=0
pids=()
homes=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "${homes[@]}"' EXIT

fresh_home() {
  home="$(mktemp -d)"
  homes+=("$home")
  mkdir -p "$home/run" && chmod 700 "$home/run"
  support="$home/.local/share/Tavrin/Tavrin"
  mkdir -p "$support"
}

# Starts the application in $home and waits (20 s at most) until `grep -q "$2" "$1"` holds; stops it after.
start_and_wait_for() {
  local file="$1" pattern="$2" what="$3"
  # The remote-support agent starts with the application: its service is a closed port on 127.0.0.1 here. A hub
  # the application hosts stays on 127.0.0.1.
  TAVRIN_SUPPORT_BASE="http://127.0.0.1:9" TAVRIN_HUB_LOOPBACK=1 \
  HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen \
    USER="tavrin-startup-$$-${#homes[@]}" "$app" > "$home/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  local ok=0
  for _ in $(seq 1 200); do
    if [[ -f "$file" ]] && grep -q -- "$pattern" "$file"; then ok=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # What must hold of the running process once the line has come ($while_running, given its id).
  if [[ $ok -eq 1 && -n "${while_running:-}" ]]; then "$while_running" "$pid"; fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [[ $ok -eq 1 ]]; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    echo "--- output"; cat "$home/out.log"
    [[ -f "$home/Documents/tavrin-devlog.txt" ]] && { echo "--- device log"; cat "$home/Documents/tavrin-devlog.txt"; }
    failures=$((failures + 1))
  fi
}

welcome="first frame of the welcome view drawn"

# The print spooler's library (and the dozen it brings) is opened at the first print, not with the program.
spooler_not_loaded() {
  if grep -q "libcups" "/proc/$1/maps"; then
    echo "FAILED: the print spooler's library was loaded at start"; failures=$((failures + 1))
  else
    echo "ok: the print spooler's library is left to the first print"
  fi
}

# 1. An empty data folder (the engine tells the modules it imports and how).
fresh_home
while_running=spooler_not_loaded
QT_LOGGING_RULES="qt.qml.import.debug=true" \
  start_and_wait_for "$home/out.log" "$welcome" "empty data folder shows the welcome view"
while_running=""
# The program links no module plugin: a static plugin would make the engine read the metadata of every one of them
# at each import on the way to the first screen.
if grep -q "loaded static plugin" "$home/out.log"; then
  echo "FAILED: a QML module was imported through a static plugin"; grep "loaded static plugin" "$home/out.log"
  failures=$((failures + 1))
elif ! grep -q "importExtension" "$home/out.log"; then
  echo "FAILED: the engine did not tell its imports"; failures=$((failures + 1))
else
  echo "ok: no QML module is imported through a static plugin"
fi

# 2. An unreadable preferences file, nothing to come back on.
fresh_home
printf '{"app.role": "pos", "app.deviceN' > "$support/preferences.json"
start_and_wait_for "$home/out.log" "$welcome" "unreadable preferences: the application still starts"
if ls "$support"/preferences.json.unreadable-* > /dev/null 2>&1 && [[ ! -s "$support/preferences.json" || \
     "$(head -c 1 "$support/preferences.json")" == "{" ]]; then
  echo "ok: the unreadable file was moved aside"
else
  echo "FAILED: the unreadable file was not moved aside"; ls -la "$support"; failures=$((failures + 1))
fi

# 3. An unreadable preferences file with a good copy of a paired kitchen display.
fresh_home
printf '\xff\xfe not json' > "$support/preferences.json"
cat > "$support/preferences.json.backup" <<'JSON'
{"app.role": "kitchen", "app.realtime": "client", "app.isMaster": false, "app.serverBase": "http://127.0.0.1:9",
 "app.branchName": "The Crown", "device.id": "dev-1"}
JSON
printf '{"app.deviceToken": "dev_tok_0123456789abcdef"}' > "$support/secure-store.json"
chmod 600 "$support/secure-store.json"
start_and_wait_for "$home/Documents/tavrin-devlog.txt" "role app started.*kitchen_kitchen_false_client" \
  "a restored paired kitchen display shows its role frame"
if grep -q '"app.role": *"kitchen"' "$support/preferences.json"; then
  echo "ok: the preferences were restored from the copy"
else
  echo "FAILED: the preferences were not restored"; cat "$support/preferences.json"; failures=$((failures + 1))
fi

# 4. A paired counter till that hosts the shop hub.
fresh_home
cat > "$support/preferences.json" <<'JSON'
{"app.role": "pos", "app.realtime": "hostWs", "app.isMaster": true, "app.serverBase": "http://127.0.0.1:9",
 "app.branchName": "The Crown", "app.branchSubdomain": "crown", "app.deviceName": "Front till", "device.id": "dev-1"}
JSON
printf '{"app.deviceToken": "dev_tok_0123456789abcdef", "app.branchKey": "shop-secret-key"}' > "$support/secure-store.json"
chmod 600 "$support/secure-store.json"
start_and_wait_for "$home/Documents/tavrin-devlog.txt" "Front till.*joined" \
  "a paired hub till opens on its home screen, hosts the hub and follows it on 127.0.0.1"
for line in "role app started.*pos_pos_true_hostWs" "the till opened on its home screen" "LAN: room open on"; do
  if grep -q -- "$line" "$home/Documents/tavrin-devlog.txt"; then
    echo "ok: the device log says \"$line\""
  else
    echo "FAILED: the device log does not say \"$line\""; failures=$((failures + 1))
  fi
done

exit $failures
