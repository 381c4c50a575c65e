#!/usr/bin/env bash
# The kit's main job, headless, from a clean clone:
#   installs what is missing, builds the kit (host and ARM); the build
#   makes and converts the sample game's assets, packs the game (GXF, FXE)
#   and its data (package) and puts everything on a 16 MB virtual card; then
#   the game runs from the card on the deterministic clock with a key script
#   and leaves out/screen.png, out/sound.wav and out/card.smc behind.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
root=$(pwd)
jobs=$(nproc)
out=$root/out
log=$out/build.log
mkdir -p "$out"

step() { printf '\n== %s ==\n' "$*"; }

arm=""
if command -v arm-none-eabi-gcc > /dev/null; then
  step "the kit for the console's processor (build-arm/)"
  cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-none-eabi.cmake > "$log" 2>&1 ||
    { cat "$log"; exit 1; }
  ninja -C build-arm -j "$jobs" >> "$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
  arm=$root/build-arm/bin/hello_yx40.elf
  echo "  device library and ARM port, the tests for qemu, build-arm/bin/hello_yx40.elf"
else
  echo "arm-none-eabi-gcc is missing: the GXF and FXE files are left out" | tee "$log"
fi

step "building the kit (build/) and the sample game's card"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_HELLO_ARM_ELF="$arm" >> "$log" 2>&1 ||
  { tail -n 40 "$log"; exit 1; }
# The game's card (hello_card) is made by build rules: source assets,
# conversions, package, GXF and FXE, the card image.
ninja -C build -j "$jobs" assetbench stampwright packwright yxconsole yxnetpeer yxarm yx_fonts yx_palette \
  hello_yx40 hello_card kernel_tour bench/all >> "$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
echo "  device library, host port, Assetbench, Stampwright, Packwright, yxconsole, yxnetpeer, yxarm,"
echo "  fonts, benchmarks, hello_yx40 and its card (build/examples/hello_yx40/card.smc)"

step "the game from its card"
examples/hello_yx40/play.sh build "$out" $arm

step "the kernel tour (examples/kernel_tour), first lines"
./build/bin/kernel_tour --ticks 1000 | sed -n 1,8p

step "where everything is"
cat <<EOF
  out/screen.png        the LCD at the end of the run (320 x 240)
  out/sound.wav         everything the console played (16-bit mono 11025 Hz): the
                        music with the sound effects over it
  out/music.wav         the same run with no key but START: the music alone
  out/card.smc          the virtual card image: yx:\\font\\eng8x16.gft, kor16.gft,
                        yx:\\hello\\ sprites.yxg blip.sef song.sbg music.gmf
                        standard.act hello.fpk
                        hello.gxf hello.fxe and the game's hiscore.dat
  out/card-fat.img      its FAT volume as a raw disk image
  out/*-arm.*           the same run on the console's processor (yxarm): screen-arm.png,
                        sound-arm.wav, card-arm.smc, hiscore-arm.dat, run-arm.log and
                        figures-arm.txt (instructions per frame at the console's clock)
  out/assets/           the source assets and what the tools made of them
  build/examples/hello_yx40/   where the build made them (and card.smc, as built)
  build/share/fonts/    the default fonts (.gft to load, .c to link in)
  build/bin/            the tools and programs; build/bench/ the benchmarks
  build-arm/bin/        the ARM programs and tests (ctest --test-dir build-arm)
  out/build.log         the build output

  list the card:        build/bin/assetbench card ls --image out/card.smc 'yx:\\hello'
  play it in a window:  build/bin/hello_yx40 --window --scale 2 --card out/card.smc
  on the ARM board:     build/bin/yxarm build-arm/bin/hello_yx40.elf --card out/card-arm.smc --window
  run every test:       ./test.sh
  install the kit:      cmake --install build --prefix DIR   (and build-arm, the same DIR)
EOF
