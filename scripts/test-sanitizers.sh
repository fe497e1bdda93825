#!/usr/bin/env bash
# Builds a second tree, build-asan, with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the first finding ends the program, so its test fails) and
# runs the whole suite there on SQLite. The tree leaves out the benchmarks and also builds
# the fuzz harnesses, which scripts/fuzz-smoke.sh runs. Only what runs here is built: the
# tests, the fuzz harnesses and quorvendale-initdb (the tests make their databases with
# it), not the program itself or its launcher icons, which build/ covers. Line tables
# are all the debug information a sanitizer's report needs for its file:line stack, and
# cost far less to compile and link than full -g. Like build/, the tree compiles each
# target's files in batches (cmake/UnityBuild.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DQUORVENDALE_SANITIZE=ON -DQUORVENDALE_FUZZ=ON \
    -DQUORVENDALE_BENCH=OFF -DQUORVENDALE_UNITY=ON >/dev/null
cmake --build build-asan --target tests/all quorvendale-initdb

source scripts/sanitizer-options.sh
export QT_QPA_PLATFORM=offscreen
export QV_TEST_ENGINE=sqlite
cd build-asan
ctest --output-on-failure --timeout 900 -j "$(nproc)"
