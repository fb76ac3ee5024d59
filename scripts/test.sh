#!/usr/bin/env bash
# Installs what is missing, builds (any compiler warning fails the build), and runs every test through CTest; with
# --sanitize, the same on the AddressSanitizer and UndefinedBehaviorSanitizer build (./build-sanitize).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --tests
if [[ "${1:-}" == "--sanitize" ]]; then
  "$root/scripts/build.sh" --sanitize --werror
  cd "$root/build-sanitize"
  # Qt and its plugins keep what they allocate until the process ends: leaks are not what this run looks for.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_init_order=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The kiosk's end-to-end kill rounds each start the whole application again: fewer under the sanitizers.
  export TAVRIN_KIOSK_E2E_KILLS="${TAVRIN_KIOSK_E2E_KILLS:-3}"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
else
  "$root/scripts/build.sh" --werror
  # scripts/run.sh builds this same folder: configured as it configures it, and as this script does, the folder
  # has nothing to compile. (A dry run of build.ninja itself stops at CMake's re-check of the source globs, so the
  # dry run reads the manifest under another name, once that re-check has run.)
  for options in "" --werror; do
    "$root/scripts/build.sh" --configure-only $options >/dev/null
    ninja -C "$root/build" build.ninja >/dev/null
    ln -sf build.ninja "$root/build/dry-run.ninja"
    plan="$(ninja -C "$root/build" -f dry-run.ninja -n)"
    rm -f "$root/build/dry-run.ninja"
    if [[ "$plan" != *"ninja: no work to do"* ]]; then
      echo "test.sh: configured with build.sh ${options:-(no options)}, build/ would compile again:" >&2
      grep -m 5 '^\[' <<<"$plan" >&2 || true
      exit 1
    fi
  done
  cd "$root/build"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
fi
