#!/usr/bin/env bash
# From source assets to a running game on a virtual card:
#
#   make_card.sh BUILD_DIR ARM_BUILD_DIR OUT_DIR
#
# BUILD_DIR      a host build of the kit (assetbench, stampwright, packwright,
#                hello_yx40 and the default fonts built)
# ARM_BUILD_DIR  a cross build holding bin/hello_yx40.elf, or "-" to pack
#                no program files
# OUT_DIR        where everything lands (made if missing):
#   assets/      the source assets (make_assets.py) and their conversions
#   package/     the data folder packed into hello.fpk
#   card.smc     the 16 MB virtual card image, game and fonts on it
#   card-fat.img the card's FAT volume as a raw disk image (for mtools, fsck)
#   screen.png   the LCD at the end of the run
#   sound.wav    everything the sound hardware played
#   hiscore.dat  the high-score file the game wrote, read back from the card
#   run.log      what the game printed
# Every step is echoed; the first failing step stops the script.
set -euo pipefail
if [ $# -ne 3 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,/^# Every step/p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 3 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]
  exit $?
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
arm=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
bin=$build/bin
export QT_QPA_PLATFORM=offscreen
# The tools' settings (remembered folders, the registered palette) of this
# run stay inside OUT_DIR; every input is named on the command line.
export XDG_CONFIG_HOME=$out/config

step() { printf '  %-44s' "$1"; }
done_() { echo "${1:-ok}"; }
quiet() { "$@" > "$out/step.log" 2>&1 || { echo "FAILED"; cat "$out/step.log" >&2; exit 1; }; }
assetbench() { quiet "$bin/assetbench" "$@"; }

rm -rf "$out/assets" "$out/package"
mkdir -p "$out/assets" "$out/package/hello"
a=$out/assets

step "source assets (make_assets.py)"
quiet python3 "$here/make_assets.py" "$a"
done_ "sprites.bmp icon.bmp standard.act blip.wav"

step "sprite sheet -> sprites.yxg"
assetbench image export --palette "$a/standard.act" --frames 5 1 5 --frame-size 32 32 \
  "$a/sprites.bmp" -o "$a/sprites.yxg"
done_

step "sound -> blip.sef"
assetbench sound export "$a/blip.wav" -o "$a/blip.sef"
done_

programs=()
if [ "$arm" != "-" ]; then
  elf=$arm/bin/hello_yx40.elf
  step "ARM program -> hello.gxf"
  assetbench gxf --title "hello_yx40" --axf "$elf" --icon "$a/icon.bmp" -o "$a/hello.gxf"
  done_
  step "ARM program image -> hello.fxe"
  quiet arm-none-eabi-objcopy -O binary "$elf" "$a/hello.mem"
  quiet python3 "$here/fxe_image.py" "$elf" "$a/hello.mem" "$a/hello.bin"
  quiet "$bin/stampwright" --axf "$a/hello.bin" --icon "$a/icon.bmp" --title "hello_yx40" \
    --author "YX40 kit sample" -o "$a/hello.fxe"
  done_
  programs=("$a/hello.gxf" "$a/hello.fxe")
fi

step "game data -> hello.fpk"
cp "$a/sprites.yxg" "$a/blip.sef" "$a/standard.act" "$out/package/hello/"
quiet "$bin/packwright" make --app hello --version 1.0 --title "hello_yx40" \
  --developer "YX40 kit" --date 2026-01-01 --target 'yx:\' "$out/package" -o "$a/hello.fpk"
done_

card=$out/card.smc
rm -f "$card"
step "16 MB virtual card"
assetbench card create --maker samsung --model DI_16M "$card"
# "NO NAME" is how FAT tools spell "no label" (fsck.fat flags a blank one).
assetbench card format --image "$card" --label "NO NAME"
done_ "card.smc"

step "files onto the card"
assetbench card mkdir --image "$card" 'yx:\font'
assetbench card mkdir --image "$card" 'yx:\hello'
assetbench card put --image "$card" 'yx:\font' "$build/share/fonts/eng8x16.gft" "$build/share/fonts/kor16.gft"
assetbench card put --image "$card" 'yx:\hello' "$a/sprites.yxg" "$a/blip.sef" "$a/standard.act" \
  "$a/hello.fpk" "${programs[@]}"
done_ 'yx:\font  yx:\hello'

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
