# Shared compile settings and the helpers every folder uses to declare its targets.

add_library(caremont_options INTERFACE)
target_compile_options(caremont_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align
  # A local hiding another local: GCC names it -Wshadow=local, clang's nearest is
  # -Wshadow, which also covers names from enclosing scopes.
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wshadow>
  # Reserved fields keep the objects' documented layout; clang would call them unused.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>
  -Wno-missing-field-initializers
  # Keep float results identical to the documented values on every machine.
  -ffp-contract=off)
if(CAREMONT_WERROR)
  target_compile_options(caremont_options INTERFACE -Werror)
endif()
# Debug information is written compressed: uncompressed, the sanitizer build of every test
# takes several gigabytes, more than a shared build machine may have free.
target_compile_options(caremont_options INTERFACE -gz)
target_link_options(caremont_options INTERFACE -gz)
if(CAREMONT_FUZZ)
  # Every library is instrumented for libFuzzer's coverage; only the fuzz targets link
  # its driver (-fsanitize=fuzzer).
  target_compile_options(caremont_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(caremont_options INTERFACE -fsanitize=address,undefined)
elseif(CAREMONT_SANITIZE)
  target_compile_options(caremont_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(caremont_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(caremont_options INTERFACE ${PROJECT_SOURCE_DIR})

# Drops from a globbed file list the files under the given sub-folders of the current
# folder: those sub-folders build targets of their own.
function(caremont_exclude_subfolders list_var)
  foreach(subfolder IN LISTS ARGN)
    list(FILTER ${list_var} EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${subfolder}/")
  endforeach()
  set(${list_var} ${${list_var}} PARENT_SCOPE)
endfunction()

# caremont_library(<name> [DEPS <targets>...] [EXCLUDE <sub-folders>...])
# A subsystem library made of every source file in its folder tree, leaving out the
# sub-folders named by EXCLUDE. Includes are written from the project root:
# #include "core/memory/BrMemoryManager.h". A folder without sources makes no target yet.
function(caremont_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  caremont_exclude_subfolders(sources ${ARG_EXCLUDE})
  caremont_exclude_subfolders(headers ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_link_libraries(${name} PUBLIC caremont_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# caremont_test(<name> DEPS <targets>... [EXCLUDE <sub-folders>...])
# One test program for a folder of tests/, made of every test source under it but the
# sub-folders named by EXCLUDE.
function(caremont_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  caremont_exclude_subfolders(sources ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE caremont_options caremont_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM caremont_test_pch)
  # Each program runs as a few shards rather than one process per test: starting a
  # sanitized binary costs far more than most tests take.
  set(shard_count 4)
  math(EXPR last_shard "${shard_count} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME ${name}.shard${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Brief output: a failing shard prints its failures alone, so a cut log still shows them.
    set_tests_properties(${name}.shard${shard} PROPERTIES
      TIMEOUT 900
      ENVIRONMENT "GTEST_BRIEF=1;GTEST_TOTAL_SHARDS=${shard_count};GTEST_SHARD_INDEX=${shard};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endforeach()
endfunction()
