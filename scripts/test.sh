#!/usr/bin/env bash
# Installs what is missing, then builds everything twice and runs the whole test suite in
# each build: with AddressSanitizer and UndefinedBehaviorSanitizer, and optimised as
# scripts/run.sh builds the game (-O2, which makes GCC find what a debug build does not);
# warnings are errors in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"

# Runs one build's tests. LeakSanitizer stops every thread of a finished test program to look
# for leaks; when a thread of one of the libraries it uses is exiting at that moment,
# its tracer can crash ("LeakSanitizer has encountered a fatal error"), which says nothing of the
# tests. Only then are the failed programs run once more; any other failure stands.
run_tests() {
  local log
  log=$(mktemp)
  if ctest --test-dir "$1" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"; then
    rm -f "$log"
    return 0
  fi
  if grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    rm -f "$log"
    echo "The leak check itself crashed above; running the failed test programs again:"
    ctest --test-dir "$1" --rerun-failed --output-on-failure
    return
  fi
  rm -f "$log"
  return 1
}

# The benchmarks are only built here, never run, so the optimised build alone builds them.
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCAREMONT_SANITIZE=ON -DCAREMONT_WERROR=ON -DCAREMONT_BUILD_BENCH=OFF
cmake --build "$root/build/asan"
run_tests "$root/build/asan"

# No debug information: the warnings are the same and the build is faster.
cmake -S "$root" -B "$root/build/optimised" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCAREMONT_WERROR=ON
cmake --build "$root/build/optimised"
run_tests "$root/build/optimised"
