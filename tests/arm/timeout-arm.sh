#!/bin/sh
# --timeout on the board: a program that does not end by itself is stopped
# after the given wall-clock seconds with status 5, and the run's exit
# actions still leave its screenshot (as the host runner's do).
#   timeout-arm.sh ELF YXARM      (ELF shows a red screen and keeps running)
set -u
elf=$1 yxarm=${2:-}
[ -x "$yxarm" ] || { echo "no yxarm at '$yxarm' (build the host kit first): skipped"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/timeout-arm-XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$yxarm" "$elf" --timeout 2 --screenshot "$dir/shot.png" > "$dir/out.txt" 2> "$dir/err.txt"
status=$?
cat "$dir/err.txt"
[ "$status" -eq 5 ] || { echo "status $status, not 5"; exit 1; }
grep -q "yxarm: --timeout reached after 2 seconds" "$dir/err.txt" || { echo "no time-out message"; exit 1; }
# 0xe0 is pure red in the power-on palette.
pixel=$(convert "$dir/shot.png" -format '%[pixel:p{10,10}]' info:) || { echo "no screenshot"; exit 1; }
case $pixel in
*"255,0,0"*|red) echo "status 5 after 2 s, the screenshot kept" ;;
*) echo "screenshot pixel is $pixel, not red"; exit 1 ;;
esac
