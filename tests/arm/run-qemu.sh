#!/bin/sh
# Runs an ARM test image on the emulated board with a time limit; the exit
# status is the test's verdict (semihosting exit).
set -u
elf=$1
limit=${YX_QEMU_SECONDS:-60}
export QEMU_AUDIO_DRV=none
exec timeout "$limit" qemu-system-arm -M versatilepb -m 128M -display none -monitor none \
  -serial stdio -semihosting-config enable=on,target=native -kernel "$elf"
