#!/bin/sh
# Runs an ARM image that must fail in a given way:
#   expect-exit.sh STATUS ELF YXARM TEXT...
# passes when the run exits with STATUS and the output holds every TEXT.
# YXARM is the host build's yxarm, or empty for a run straight through qemu.
set -u
want=$1 elf=$2 yxarm=$3
shift 3
out=$("$(dirname "$0")/run-qemu.sh" "$elf" "$yxarm" 2>&1)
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
