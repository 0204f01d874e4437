#!/usr/bin/env bash
# Builds one libFuzzer target of tests/fuzz with clang 14 (in build/fuzz, apart from the
# g++ builds) and runs it for the given minutes, seeded from its corpora.
#   scripts/fuzz.sh <target> [minutes] [further libFuzzer options...]
#   scripts/fuzz.sh list
# New inputs go to build/fuzz/corpus/<target>; a crash, leak or timeout is written to
# build/fuzz/findings/<target>/ and ends the run with a non-zero status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

# clang 14 and its libFuzzer runtime, beside what every build needs.
"$root/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCAREMONT_FUZZ=ON -DCAREMONT_WERROR=ON -DCAREMONT_BUILD_TESTS=OFF -DCAREMONT_BUILD_BENCH=OFF
fi
if [ "${1:-list}" = list ]; then
  for seeds in "$build"/tests/fuzz/fuzz_*.seeds; do basename "$seeds" .seeds | sed 's/^fuzz_//'; done
  exit 0
fi
target=$1
minutes=${2:-5}
shift $(( $# < 2 ? $# : 2 ))

cmake --build "$build" --target "fuzz_$target"
corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
mapfile -t seeds < "$build/tests/fuzz/fuzz_$target.seeds"
existing=()
for folder in "${seeds[@]}"; do [ -d "$folder" ] && existing+=("$folder"); done
exec "$build/tests/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -timeout=25 \
  -artifact_prefix="$findings/" "$@" "$corpus" "${existing[@]}"
