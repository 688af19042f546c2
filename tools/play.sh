#!/bin/sh
# Installs what is missing, builds, and starts the door locally (LOCAL mode)
# in build/game, a game directory made from data/.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cd build/game && exec ../morrowvane LOCAL
