#!/usr/bin/env bash
# Takes the README's pictures of the first day again: runs the end-to-end test (the real application driven through
# a new shop's first day) on a build folder, with its pictures also written 640 px wide, and keeps the README's few
# in docs/pictures/. Usage: bash scripts/readme_pictures.sh [build folder]   (default ./build, built already)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
# The steps the README shows, by the names the test gives its pictures.
steps=(02-your-shop 03-codes 07-ready 08b-priced 11-ticket 13-sale-complete 14b-cash-closed)

small="$(mktemp -d)"
trap 'rm -rf "$small"' EXIT
cmake --build "$build" --parallel "${JOBS:-4}" --target tavrin_e2e_tests
(cd "$build" && TAVRIN_SMALL_PICTURES="$small" QT_QPA_PLATFORM=offscreen \
  ctest -R '^EndToEnd\.' --output-on-failure)

for step in "${steps[@]}"; do
  [[ -f "$small/$step.png" ]] || { echo "the test wrote no picture \"$step\"" >&2; exit 1; }
done
rm -f "$root"/docs/pictures/*.png
mkdir -p "$root/docs/pictures"
for step in "${steps[@]}"; do cp "$small/$step.png" "$root/docs/pictures/"; done
du -ch "$root"/docs/pictures/*.png | tail -1
