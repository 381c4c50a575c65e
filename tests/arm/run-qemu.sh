#!/bin/sh
# Runs an ARM test image on the emulated board with a time limit; the exit
# status is the test's verdict (semihosting exit). With the host build's
# yxarm (YXARM) the run goes through it, as a user's program does;
# without it, straight through qemu-system-arm.
#   run-qemu.sh ELF [YXARM]
set -u
elf=$1
yxarm=${2:-}
limit=${YX_QEMU_SECONDS:-60}
if [ -n "$yxarm" ] && [ -x "$yxarm" ]; then
  exec "$yxarm" "$elf" --timeout "$limit"
fi
export QEMU_AUDIO_DRV=none
exec timeout "$limit" qemu-system-arm -M versatilepb -m 128M -display none -monitor none \
  -serial stdio -semihosting-config enable=on,target=native -kernel "$elf"
