#!/bin/sh
# Installs what is missing, then builds and runs every test twice: once in
# a normal build and once with the address and undefined-behaviour sanitizers.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh test
JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORROWVANE_TESTS=ON
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORROWVANE_SANITIZE=ON -DMORROWVANE_TESTS=ON
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$JOBS")
