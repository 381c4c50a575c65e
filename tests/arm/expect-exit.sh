#!/bin/sh
# Runs an ARM image that must fail in a given way:
#   expect-exit.sh STATUS TEXT ELF [YXARM]
# passes when the run exits with STATUS and the output holds TEXT.
set -u
want=$1 text=$2 elf=$3
out=$("$(dirname "$0")/run-qemu.sh" "$elf" "${4:-}" 2>&1)
got=$?
printf '%s\n' "$out"
if [ "$got" -ne "$want" ]; then
    echo "expected exit status $want, got $got"
    exit 1
fi
case $out in
*"$text"*) exit 0 ;;
*) echo "expected '$text' in the output"; exit 1 ;;
esac
