#!/usr/bin/env bash
# Builds a second tree, build-asan, with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the first finding ends the program, so its test fails) and
# runs the whole suite there on SQLite. The tree leaves out the benchmarks and also builds
# the fuzz harnesses, which scripts/fuzz-smoke.sh runs.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORVENDALE_SANITIZE=ON -DQUORVENDALE_FUZZ=ON \
    -DQUORVENDALE_BENCH=OFF >/dev/null
cmake --build build-asan

source scripts/sanitizer-options.sh
export QT_QPA_PLATFORM=offscreen
export QV_TEST_ENGINE=sqlite
cd build-asan
ctest --output-on-failure --timeout 900 -j "$(nproc)"
