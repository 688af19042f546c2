#!/bin/sh
# Installs what playing needs when it is missing, builds only the door and
# its game directory (no tests), and starts the door locally (LOCAL mode) in
# build/game, a game directory made from data/.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh play
# A first configuration leaves the tests out (their libraries may be
# missing); one that tools/test.sh made keeps them.
TESTS=""
[ -f build/CMakeCache.txt ] || TESTS="-DMORROWVANE_TESTS=OFF"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $TESTS >/dev/null
cmake --build build --target play -j "$(nproc)"
cd build/game && exec ../morrowvane LOCAL
