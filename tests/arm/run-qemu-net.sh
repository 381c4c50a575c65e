#!/bin/sh
# Runs the ARM network test: the board's second UART on a pty (qemu
# -serial pty), yxnetpeer on the other end of it. Exit status: the test's
# verdict; 77 (skipped) when yxnetpeer was not built.
#   run-qemu-net.sh NET_ARM_ELF YXNETPEER
set -u
elf=$1
peer=$2
limit=${YX_QEMU_SECONDS:-90}
if [ ! -x "$peer" ]; then
  echo "yxnetpeer is not built at $peer (build the host kit first): skipped"
  exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/yxnet-arm-XXXXXX")
qpid=""
ppid=""
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  [ -n "$qpid" ] && kill "$qpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
export QEMU_AUDIO_DRV=none
timeout "$limit" qemu-system-arm -M versatilepb -m 128M -display none -monitor none \
  -serial "file:$dir/console.txt" -serial pty \
  -semihosting-config enable=on,target=native -kernel "$elf" > "$dir/qemu.out" 2>&1 &
qpid=$!
line=""
for _ in $(seq 100); do
  line=$(sed -n 's/.*redirected to \(\/dev\/pts\/[0-9]*\).*/\1/p' "$dir/qemu.out" | head -n 1)
  [ -n "$line" ] && break
  sleep 0.05
done
if [ -z "$line" ]; then
  echo "qemu gave no pty for the second UART:"
  cat "$dir/qemu.out"
  exit 1
fi
"$peer" --line "$line" --quiet --auth chap --user console:arm-secret --name echo.test=192.0.2.1 \
  --timeout "$limit" &
ppid=$!
wait "$qpid"
status=$?
qpid=""
cat "$dir/console.txt"
exit "$status"
