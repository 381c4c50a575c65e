#!/usr/bin/env bash
# Instructions per task switch pair and per resource hand-off on the ARM
# port: the kernel rows of the cost probe (bench/arm/cost_arm.cpp), counted
# by qemu in instruction-count mode. Builds the ARM tree in build-arm/ when
# needed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-arm/build.ninja ]; then
  cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-none-eabi.cmake > /dev/null
fi
ninja -C build-arm cost_arm > /dev/null
QEMU_AUDIO_DRV=none timeout 300 qemu-system-arm -M versatilepb -m 128M -display none -monitor none \
  -serial stdio -semihosting-config enable=on,target=native -icount shift=0 \
  -kernel build-arm/bin/cost_arm.elf | grep '^cost kernel\.'
