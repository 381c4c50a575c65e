#!/usr/bin/env bash
# Builds the benchmarks and what they drive, then prints one table: every
# benchmark against its peer or its physical limit, interleaved in the same
# run, each output checked (see bench/run.py).
#   bench/run.sh [BUILD_DIR] [--rounds N] [--only FAMILY] [--strict]
# FAMILY is one of arm, storage_low, graphics, kernel, card, card_serial,
# packwright, conversions, net (a part of a name picks every family that
# holds it). The arm rows count instructions on the console's processor
# under qemu (build-arm/ next to BUILD_DIR, or YX_ARM_BUILD).
# Scratch files go to TMPDIR (default /tmp) and are removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then build=$1; shift; fi
scripts/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
targets=(storage_low_bench graphics_bench kernel_bench card_serial_bench sef_export_run
         net_pty_raw_echo net_e2e_app assetbench packwright yxconsole yxnetpeer yxarm hello_card)
ninja -C "$build" "${targets[@]}" > /dev/null
# The console's processor: the cost probe in the ARM tree next to the build.
arm=${YX_ARM_BUILD:-$(dirname "$build")/build-arm}
if [ ! -f "$arm/build.ninja" ]; then
  cmake -S . -B "$arm" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-none-eabi.cmake > /dev/null
fi
ninja -C "$arm" cost_arm hello_yx40 > /dev/null
export YX_ARM_BUILD=$arm
exec python3 bench/run.py "$build" "$@"
