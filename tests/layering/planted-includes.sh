#!/usr/bin/env bash
# Plants includes that break the layering in a small tree of its own, beside includes that
# keep it, and checks that the layering check refuses exactly the planted ones.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
write() {
    mkdir -p "$tree/$(dirname "$1")"
    printf '%s\n' "${@:2}" >"$tree/$1"
}

write platform/CMakeLists.txt 'caremont_library(caremont_platform' '  DEPS Threads::Threads' '  PRIVATE_DEPS PkgConfig::SDL2)'
write platform/Window.h '#pragma once' '#include <SDL.h>'
write core/CMakeLists.txt '# The services; debug/ builds above the engine.' \
    'caremont_library(caremont_core DEPS caremont_platform EXCLUDE debug)'
write core/Text.h '#pragma once' '#include "platform/Window.h"' '#include <vector>'
write core/Planted.cpp '#include "core/Text.h"' '#include "engine/core/Node.h"' '#include "core/debug/Overlay.h"' \
    '#include <expat.h>'
write core/debug/CMakeLists.txt 'caremont_library(caremont_core_debug DEPS caremont_core caremont_engine_core)'
write core/debug/Overlay.h '#pragma once' '#include "engine/core/Node.h"' '#include "platform/Window.h"'
write engine/core/CMakeLists.txt 'caremont_library(caremont_engine_core DEPS caremont_core)'
write engine/core/Node.h '#pragma once' '#include "core/Text.h"' '#include "Local.h"' '#  include   <GL/gl.h>'
write engine/core/Local.h '#pragma once'
write tests/core/CMakeLists.txt 'caremont_test(core_tests DEPS caremont_core EXCLUDE debug)'
write tests/core/TextTest.cpp '#include "core/Text.h"' '#include "tests/support/Writer.h"' \
    '#include "tests/engine/core/NodeHelper.h"'
write tests/engine/core/CMakeLists.txt 'caremont_test(engine_core_tests DEPS caremont_engine_core)'
write tests/engine/core/NodeHelper.h '#pragma once' '#include "engine/core/Node.h"' '#include "core/Text.h"'
write tests/platform/WindowTest.cpp '#include <SDL.h>'
write tests/support/Writer.h '#pragma once' '#include <sndfile.h>' '#include "engine/core/Node.h"'
write bench/bench_core.cpp '#include <expat.h>' '#include "core/debug/Overlay.h"'
write program/Main.cpp '#include "core/debug/Overlay.h"' '#include FT_FREETYPE_H'

expected='core/Planted.cpp:2: "engine/core/Node.h" belongs to caremont_engine_core, which caremont_core does not depend on
core/Planted.cpp:3: "core/debug/Overlay.h" belongs to caremont_core_debug, which caremont_core does not depend on
core/Planted.cpp:4: system library header <expat.h> outside platform/
engine/core/Node.h:4: system library header <GL/gl.h> outside platform/
program/Main.cpp:2: system library header <FT_FREETYPE_H> outside platform/
tests/core/TextTest.cpp:3: "tests/engine/core/NodeHelper.h" belongs to engine_core_tests, which core_tests does not depend on'

status=0
output=$(bash "$check" "$tree") || status=$?
found=$(grep -v 'break the layering$' <<<"$output" | sort)
if [[ $status -ne 1 || $found != "$expected" ]]; then
    echo "the layering check answered $status with:"
    echo "$output"
    echo "expected status 1 and:"
    echo "$expected"
    exit 1
fi
echo "the layering check refuses the 6 planted includes and nothing else"
