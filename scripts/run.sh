#!/usr/bin/env bash
# Installs what is missing, builds the game optimised and starts it from the game folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCAREMONT_BUILD_TESTS=OFF -DCAREMONT_BUILD_BENCH=OFF
cmake --build "$root/build/release" --target caremont
cd "$root"
exec "$root/build/release/program/caremont" "$@"
