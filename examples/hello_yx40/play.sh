#!/usr/bin/env bash
# Runs the sample game from its card and collects what it left:
#
#   play.sh BUILD_DIR OUT_DIR
#
# BUILD_DIR  a host build of the kit; its build made the game's assets and
#            card (BUILD_DIR/examples/hello_yx40, the hello_card target)
# OUT_DIR    where everything lands (made if missing):
#   assets/      the source assets (make_assets.py) and their conversions
#   card.smc     a copy of the 16 MB virtual card; the game writes its
#                high score onto it
#   card-fat.img the card's FAT volume as a raw disk image (for mtools, fsck)
#   screen.png   the LCD at the end of the run
#   sound.wav    everything the sound hardware played
#   hiscore.dat  the high-score file the game wrote, read back from the card
#   run.log      what the game printed
# Every step is echoed; the first failing step stops the script.
set -euo pipefail
if [ $# -ne 2 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,/^# Every step/p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 2 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]
  exit $?
fi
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
for f in sprites.yxg blip.sef hello.fpk hello.gxf hello.fxe; do
  [ ! -f "$made/$f" ] || cp "$made/$f" "$out/assets/"
done
cp "$made/card.smc" "$out/card.smc"
done_ "$(cd "$out/assets" && echo *)"

card=$out/card.smc
step "hello_yx40 on the card (deterministic)"
rm -f "$out/screen.png" "$out/sound.wav"
quiet "$bin/hello_yx40" --card "$card" --keys "$here/demo.keys" --ticks 3000 \
  --screenshot "$out/screen.png" --wav "$out/sound.wav"
cp "$out/step.log" "$out/run.log"
done_ "$(tail -n 1 "$out/run.log")"

step "high score back from the card"
rm -f "$out/hiscore.dat"
assetbench card get --image "$card" 'yx:\hello\hiscore.dat' "$out/hiscore.dat"
done_ "hiscore.dat"

step "FAT volume of the card"
rm -f "$out/card-fat.img"
assetbench card export-fat --image "$card" "$out/card-fat.img"
done_ "card-fat.img"
rm -f "$out/step.log"
