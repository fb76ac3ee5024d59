# Sourced by the kill benches: runs one durability test of a built test program with its environment and prints
# the lines of figures it writes.
#
#   durability_run <build folder> <test program under tests/> <gtest filter> <figures pattern> [VAR=value...]
durability_run() {
  local build="$1" program="$2" filter="$3" figures="$4"
  shift 4
  local tests="$build/tests/$program"
  if [[ ! -x "$tests" ]]; then
    echo "build the tests first: cmake --build $build --target $(basename "$program")" >&2
    exit 2
  fi
  local out
  out="$(env "$@" QT_QPA_PLATFORM=offscreen "$tests" --gtest_filter="$filter" 2>&1)" || { echo "$out"; exit 1; }
  echo "$out" | grep -E "$figures"
}
