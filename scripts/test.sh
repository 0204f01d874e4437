#!/usr/bin/env bash
# Installs what is missing, then builds everything twice and runs the whole test suite in
# each build: with AddressSanitizer and UndefinedBehaviorSanitizer, and optimised as
# scripts/run.sh builds the game (-O2, which makes GCC find what a debug build does not);
# warnings are errors in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"

# The benchmarks are only built here, never run, so the optimised build alone builds them.
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCAREMONT_SANITIZE=ON -DCAREMONT_WERROR=ON -DCAREMONT_BUILD_BENCH=OFF
cmake --build "$root/build/asan"
ctest --test-dir "$root/build/asan" --output-on-failure -j "$(nproc)"

# No debug information: the warnings are the same and the build is faster.
cmake -S "$root" -B "$root/build/optimised" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCAREMONT_WERROR=ON
cmake --build "$root/build/optimised"
ctest --test-dir "$root/build/optimised" --output-on-failure -j "$(nproc)"
