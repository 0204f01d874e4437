#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCAREMONT_SANITIZE=ON -DCAREMONT_WERROR=ON
cmake --build "$root/build/asan"
ctest --test-dir "$root/build/asan" --output-on-failure -j "$(nproc)"
