#!/usr/bin/env bash
# Runs the sample game from its card and collects what it left:
#
#   play.sh BUILD_DIR OUT_DIR [ARM_ELF]
#
# BUILD_DIR  a host build of the kit; its build made the game's assets and
#            card (BUILD_DIR/examples/hello_yx40, the hello_card target)
# OUT_DIR    where everything lands (made if missing):
#   assets/      the source assets (make_assets.py) and their conversions
#   card.smc     a copy of the 16 MB virtual card; the game writes its
#                high score onto it
#   card-fat.img the card's FAT volume as a raw disk image (for mtools, fsck)
#   screen.png   the LCD at the end of the run
#   sound.wav    everything the sound hardware played: the music with the
#                sound effects over it
#   music.wav    the same run with no key but START: the music alone
#   hiscore.dat  the high-score file the game wrote, read back from the card
#   run.log      what the game printed
# ARM_ELF    the game built for the console's processor (build-arm/bin/
#            hello_yx40.elf): it also runs from a copy of the card on the
#            emulated board (BUILD_DIR/bin/yxarm) with the same keys, into
#            card-arm.smc, screen-arm.png, sound-arm.wav, hiscore-arm.dat,
#            run-arm.log and figures-arm.txt, and both runs' figures are shown
# Every step is echoed; the first failing step stops the script.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,/^# Every step/p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 2 ] || [ $# -eq 3 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]
  exit $?
fi
arm_elf=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
bin=$build/bin
made=$build/examples/hello_yx40
export QT_QPA_PLATFORM=offscreen
# The tools' settings of this run stay inside OUT_DIR.
export XDG_CONFIG_HOME=$out/config

step() { printf '  %-44s' "$1"; }
done_() { echo "${1:-ok}"; }
quiet() { "$@" > "$out/step.log" 2>&1 || { echo "FAILED"; cat "$out/step.log" >&2; exit 1; }; }
assetbench() { quiet "$bin/assetbench" "$@"; }

step "assets and card of the build"
[ -f "$made/card.smc" ] || { echo "FAILED"; echo "no $made/card.smc: build the hello_card target" >&2; exit 1; }
rm -rf "$out/assets"
mkdir -p "$out/assets"
cp "$made"/source/* "$out/assets/"
for f in sprites.yxg blip.sef song.sbg music.gmf hello.fpk hello.gxf hello.fxe; do
  [ ! -f "$made/$f" ] || cp "$made/$f" "$out/assets/"
done
cp "$made/card.smc" "$out/card.smc"
done_ "$(cd "$out/assets" && echo *)"

card=$out/card.smc
step "hello_yx40 on the card (deterministic)"
rm -f "$out/screen.png" "$out/sound.wav"
pc_start=$(date +%s%N)
quiet "$bin/hello_yx40" --card "$card" --keys "$here/demo.keys" --ticks 3000 \
  --screenshot "$out/screen.png" --wav "$out/sound.wav"
pc_ms=$(( ($(date +%s%N) - pc_start) / 1000000 ))
cp "$out/step.log" "$out/run.log"
done_ "$(tail -n 1 "$out/run.log")"

step "the music alone (START only)"
cp "$made/card.smc" "$out/card-music.smc"
# The same run with no key but START, when the script presses it.
awk '$2 == "START" { print $1, "START"; print $1 + 20, "-" }' "$here/demo.keys" > "$out/music.keys"
rm -f "$out/music.wav"
quiet "$bin/hello_yx40" --card "$out/card-music.smc" --keys "$out/music.keys" --ticks 3000 --wav "$out/music.wav"
rm -f "$out/card-music.smc" "$out/music.keys"
done_ "music.wav"

step "high score back from the card"
rm -f "$out/hiscore.dat"
assetbench card get --image "$card" 'yx:\hello\hiscore.dat' "$out/hiscore.dat"
done_ "hiscore.dat"

step "FAT volume of the card"
rm -f "$out/card-fat.img"
assetbench card export-fat --image "$card" "$out/card-fat.img"
done_ "card-fat.img"
if [ -n "$arm_elf" ]; then
  step "hello_yx40 on the ARM board (yxarm)"
  cp "$made/card.smc" "$out/card-arm.smc"
  rm -f "$out/screen-arm.png" "$out/sound-arm.wav"
  "$bin/yxarm" "$arm_elf" --card "$out/card-arm.smc" --keys "$here/demo.keys" --ticks 3000 \
    --screenshot "$out/screen-arm.png" --wav "$out/sound-arm.wav" > "$out/run-arm.log" 2> "$out/figures-arm.txt" ||
    { echo "FAILED"; cat "$out/figures-arm.txt" >&2; exit 1; }
  done_ "$(tail -n 1 "$out/run-arm.log")"
  step "high score back from the ARM run's card"
  rm -f "$out/hiscore-arm.dat"
  assetbench card get --image "$out/card-arm.smc" 'yx:\hello\hiscore.dat' "$out/hiscore-arm.dat"
  cmp -s "$out/hiscore.dat" "$out/hiscore-arm.dat" && done_ "the same as the PC run's" || done_ "DIFFERS from the PC run's"
  step "ARM screenshot and sound against the PC's"
  differ=$(compare -metric AE "$out/screen.png" "$out/screen-arm.png" /dev/null 2>&1) || true
  # The music is the same sample for sample; where in it the catch sound
  # falls depends on each port's speed, so the ARM run is held against the
  # music alone with the catch sound over it.
  same_wav="the music with the catch sound over it twice"
  python3 "$here/../../tests/demo/sound_over_music.py" "$out/sound-arm.wav" "$out/music.wav" \
    "$out/assets/blip.sef" > "$out/step.log" || same_wav=$(cat "$out/step.log")
  done_ "pixels differing: $differ; WAV: $same_wav"
  echo "  figures of the two runs:"
  echo "    PC:  ${pc_ms} ms of wall-clock time on this PC (the deterministic clock)"
  sed 's/^yxarm: /    ARM: /' "$out/figures-arm.txt"
fi
rm -f "$out/step.log"
