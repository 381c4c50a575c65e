#!/bin/sh
# Runs an ARM image that must fail in a given way:
#   expect-exit.sh STATUS ELF TEXT...
# passes when the emulator exits with STATUS and the output holds every TEXT.
set -u
want=$1 elf=$2
shift 2
out=$("$(dirname "$0")/run-qemu.sh" "$elf" 2>&1)
got=$?
printf '%s\n' "$out"
if [ "$got" -ne "$want" ]; then
    echo "expected exit status $want, got $got"
    exit 1
fi
for text in "$@"; do
    case $out in
    *"$text"*) ;;
    *) echo "expected '$text' in the output"; exit 1 ;;
    esac
done
