#!/bin/sh
# The sample game on the console's processor against the PC: from copies
# of the same card with the same key script, the ARM run (through yxarm)
# must leave the PC run's screenshot pixel for pixel, the same hiscore.dat
# and the same sound: the music sample for sample, with the catch sound
# over it twice (where in the music the key press falls differs with each
# port's speed, so each run is checked against the music alone of a PC run
# without keys); and two ARM runs must give the same bytes (screenshot,
# frames, WAV, card). A file that is not a card image is refused on the
# board with the host runner's reason and status.
#   hello-arm-check.sh HELLO_ARM_ELF HOST_BUILD KEYS
# Exit status 77 (skipped) when the host build lacks what it needs.
set -u
elf=$1 host=$2 keys=$3
for f in bin/yxarm bin/hello_yx40 bin/assetbench examples/hello_yx40/card.smc; do
  if [ ! -e "$host/$f" ]; then
    echo "the host build at $host has no $f (build it and its hello_card target first): skipped"
    exit 77
  fi
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/hello-arm-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir/config"

cp "$host/examples/hello_yx40/card.smc" "$dir/pc.smc"
"$host/bin/hello_yx40" --card "$dir/pc.smc" --keys "$keys" --ticks 3000 \
  --screenshot "$dir/pc.png" --wav "$dir/pc.wav" > "$dir/pc.log" || fail "the PC run"
for run in 1 2; do
  cp "$host/examples/hello_yx40/card.smc" "$dir/arm$run.smc"
  "$host/bin/yxarm" "$elf" --card "$dir/arm$run.smc" --keys "$keys" --ticks 3000 --frames "$dir/frames$run" \
    --screenshot "$dir/arm$run.png" --wav "$dir/arm$run.wav" > "$dir/arm$run.log" 2> "$dir/arm$run.err" ||
    { cat "$dir/arm$run.err"; fail "ARM run $run (status $?)"; }
done
cat "$dir/arm1.log" "$dir/arm1.err"

# Pixels, not file bytes: the two PNG writers need not compress alike.
differ=$(compare -metric AE "$dir/pc.png" "$dir/arm1.png" "$dir/diff.png" 2>&1) || true
[ "$differ" = "0" ] || fail "the ARM screenshot differs from the PC's in $differ pixels"
echo "screenshot: equal to the PC's, pixel for pixel"
for side in pc arm1; do
  "$host/bin/assetbench" card get --image "$dir/$side.smc" 'yx:\hello\hiscore.dat' "$dir/$side-hiscore.dat" ||
    fail "no hiscore.dat on the $side card"
done
cmp "$dir/pc-hiscore.dat" "$dir/arm1-hiscore.dat" || fail "hiscore.dat differs"
echo "hiscore.dat: the same"
cp "$host/examples/hello_yx40/card.smc" "$dir/music.smc"
# The same run with no key but START, when the script presses it.
awk '$2 == "START" { print $1, "START"; print $1 + 20, "-" }' "$keys" > "$dir/music.keys"
"$host/bin/hello_yx40" --card "$dir/music.smc" --keys "$dir/music.keys" --ticks 3000 --wav "$dir/music.wav" \
  > /dev/null || fail "the PC run of the music alone"
"$host/bin/assetbench" card get --image "$dir/pc.smc" 'yx:\hello\blip.sef' "$dir/blip.sef" || fail "no blip.sef on the card"
here=$(cd "$(dirname "$0")" && pwd)
for side in pc arm1; do
  python3 "$here/../demo/sound_over_music.py" "$dir/$side.wav" "$dir/music.wav" "$dir/blip.sef" ||
    fail "the $side run's sound is not the music with the catch sound over it"
done
echo "WAV: the music sample for sample, the catch sound over it twice, on both"
cmp "$dir/pc.log" "$dir/arm1.log" || fail "the game printed something else on ARM"

for f in arm.png arm.wav arm.smc arm.log; do
  cmp "$dir/${f%.*}1.${f#*.}" "$dir/${f%.*}2.${f#*.}" || fail "two ARM runs differ in $f"
done
diff -r "$dir/frames1" "$dir/frames2" > /dev/null || fail "two ARM runs differ in their frames"
echo "two ARM runs: the same screenshot, frames, WAV, card and output"

# Both streams into one file opened without append (a shell's `> log 2>&1`):
# the runner's own lines must not overwrite the program's. It records the
# sound as the first runs do: a run without --wav can flip one frame more in
# its ticks, and the figures compared below must come from the same run.
cp "$host/examples/hello_yx40/card.smc" "$dir/both.smc"
"$host/bin/yxarm" "$elf" --card "$dir/both.smc" --keys "$keys" --ticks 3000 --wav "$dir/both.wav" > "$dir/both.log" 2>&1 ||
  { cat "$dir/both.log"; fail "the ARM run into one log"; }
grep -v -x -F -f "$dir/both.log" "$dir/arm1.log" > "$dir/lost.log"
[ ! -s "$dir/lost.log" ] || { cat "$dir/both.log"; fail "the program's output was overwritten in a shared log"; }
tail -n 1 "$dir/arm1.err" > "$dir/last.err"
grep -q -x -F -f "$dir/last.err" "$dir/both.log" || { cat "$dir/both.log"; fail "the runner's figures are missing from a shared log"; }
echo "one log for both streams: the program's output and the runner's figures, none over the other"

head -c 4096 /dev/zero > "$dir/zero.smc"
"$host/bin/yxarm" "$elf" --card "$dir/zero.smc" > /dev/null 2> "$dir/zero.err"
status=$?
[ "$status" -eq 2 ] && grep -q "cannot open card image '.*zero.smc': not a card image" "$dir/zero.err" ||
  { cat "$dir/zero.err"; fail "a zero-filled file as the card gave status $status"; }
echo "a file that is not a card image: refused, status 2"
