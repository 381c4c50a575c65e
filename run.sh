#!/usr/bin/env bash
# The kit's main job: builds the kit and runs a sample console application
# on the virtual console (deterministic clock).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build kernel_tour
echo
echo "== kernel_tour on the virtual YX40 (1000 ticks of 2 ms) =="
./build/bin/kernel_tour --ticks 1000
