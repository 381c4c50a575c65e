#!/bin/sh
# The LCD on both processors: a program built for the PC and for the board
# writes its frames (--frames: each flip and each palette change the panel
# shows) and a screenshot on each; every frame must be the same pixels on
# both, and there must be as many.
#   same-frames.sh ARM_ELF HOST_PROGRAM YXARM
# Exit status 77 (skipped) when the host build's program or yxarm is missing.
set -u
elf=$1 host=$2 yxarm=$3
for f in "$host" "$yxarm"; do
  [ -x "$f" ] || { echo "no $f (build the host kit first): skipped"; exit 77; }
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/same-frames-XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$host" --frames "$dir/pc" --screenshot "$dir/pc.png" > "$dir/pc.log" || { echo "the PC run failed"; exit 1; }
"$yxarm" "$elf" --frames "$dir/arm" --screenshot "$dir/arm.png" > "$dir/arm.log" 2> "$dir/arm.err" ||
  { cat "$dir/arm.err"; echo "the ARM run failed"; exit 1; }
cat "$dir/arm.log"
cmp "$dir/pc.log" "$dir/arm.log" || { echo "the program printed something else on ARM"; exit 1; }
n_pc=$(ls "$dir/pc" | wc -l)
n_arm=$(ls "$dir/arm" | wc -l)
[ "$n_pc" -eq "$n_arm" ] && [ "$n_pc" -gt 2 ] || { echo "frames: $n_pc on the PC, $n_arm on ARM"; exit 1; }
# Frames are named by the tick they were shown at, which the two clocks
# need not share: the n-th frame of one run stands against the n-th of the
# other.
ls "$dir/pc" | sed "s|^|$dir/pc/|" > "$dir/pc.list"
ls "$dir/arm" | sed "s|^|$dir/arm/|" > "$dir/arm.list"
echo "$dir/pc.png" >> "$dir/pc.list"
echo "$dir/arm.png" >> "$dir/arm.list"
paste -d ' ' "$dir/pc.list" "$dir/arm.list" | while read -r a b; do
  differ=$(compare -metric AE "$a" "$b" /dev/null 2>&1) || true
  [ "$differ" = "0" ] || { echo "$(basename "$a") and $(basename "$b"): $differ pixels differ"; exit 1; }
done || exit 1
echo "$n_pc frames and the screenshot: the same pixels on both processors"
