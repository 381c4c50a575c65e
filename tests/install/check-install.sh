#!/usr/bin/env bash
# Builds the template application out of tree against an installed kit, the
# way a user's project is built, and checks what it makes:
#
#   check-install.sh PREFIX WORK_DIR
#
# - host: find_package(YX40) from PREFIX, the asset rules and the card; the
#   program runs headless from its card and its screenshot shows the picture;
#   after one asset changes, only that asset's rule and the card's run again;
# - pkg-config: a C program built with `pkg-config --cflags --libs yxhost`
#   from PREFIX runs;
# - ARM (when PREFIX holds the ARM build and arm-none-eabi-gcc exists): the
#   same project cross-built with the installed toolchain file gives the ELF
#   program, its GXF file and a card holding it.
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
prefix=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

say() { printf '  %s\n' "$*"; }
fail() { echo "check-install: $*" >&2; exit 1; }

# A copy of the template: the test changes one of its assets.
src=$work/template
cp -r "$root/examples/template" "$src"

say "host build of the template against $prefix"
cmake -S "$src" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/host.log" 2>&1 ||
  { cat "$work/host.log"; fail "configure failed"; }
ninja -C "$work/host" >> "$work/host.log" 2>&1 || { cat "$work/host.log"; fail "build failed"; }
grep -q "$prefix/bin/assetbench" "$work/host/build.ninja" || fail "the asset rules do not run the installed assetbench"
for f in template picture.yxg sound.sef template.smc; do
  [ -s "$work/host/$f" ] || fail "the build made no $f"
done

say "the template runs headless from its card"
cp "$work/host/template.smc" "$work/card.smc"
out=$("$work/host/template" --card "$work/card.smc" --ticks 2000 --screenshot "$work/screen.png" \
  --wav "$work/sound.wav")
[ "$out" = "template: picture and sound from the card" ] || fail "the template printed: $out"
python3 "$here/check_screen.py" "$work/screen.png" "$src/picture.bmp" || fail "wrong screenshot"
[ "$(stat -c %s "$work/sound.wav")" -gt 2000 ] || fail "the template played no sound"

say "one changed asset: only its rule and the card run again"
ninja -C "$work/host" -n | grep -q "no work to do" || fail "a second build is not empty"
python3 - "$src/sound.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "rb") as w:
    params, frames = w.getparams(), bytearray(w.readframes(w.getnframes()))
frames[100] ^= 0x40
with wave.open(sys.argv[1], "wb") as w:
    w.setparams(params)
    w.writeframes(bytes(frames))
PY
ninja -C "$work/host" > "$work/rebuild.log" 2>&1 || { cat "$work/rebuild.log"; fail "rebuild failed"; }
ran=$(sed -n 's/^\[[0-9]*\/[0-9]*\] //p' "$work/rebuild.log" | sort | tr '\n' '|')
[ "$ran" = "Card template_card|Sound sound.sef|" ] || fail "the rebuild ran: $ran"

say "pkg-config from the prefix"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name yxhost.pc | head -n 1)") \
  sh "$root/tests/pkgconfig/build_and_run.sh" "$root/tests/pkgconfig/hello.c" "$work" > /dev/null ||
  fail "the pkg-config build does not run"
grep -rq "$root" "$(find "$prefix" -name yxhost.pc | head -n 1)" && fail "yxhost.pc names the source tree"

if [ -d "$prefix/lib/yx40-arm" ] && command -v arm-none-eabi-gcc > /dev/null; then
  say "ARM build of the template with the installed toolchain file"
  cmake -S "$src" -B "$work/arm" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/share/yx40/toolchain-arm-none-eabi.cmake" > "$work/arm.log" 2>&1 ||
    { cat "$work/arm.log"; fail "ARM configure failed"; }
  ninja -C "$work/arm" >> "$work/arm.log" 2>&1 || { cat "$work/arm.log"; fail "ARM build failed"; }
  arm-none-eabi-readelf -h "$work/arm/template.elf" | grep -q "Machine: *ARM" || fail "no ARM template.elf"
  "$prefix/bin/assetbench" card ls --image "$work/arm/template.smc" 'yx:\template' > "$work/arm-card.txt"
  grep -qi "template.gxf" "$work/arm-card.txt" || { cat "$work/arm-card.txt"; fail "the ARM card has no template.gxf"; }
else
  say "(no ARM build in $prefix or no arm-none-eabi-gcc: the ARM template is left out)"
fi
say "the installed kit builds and runs the template"
