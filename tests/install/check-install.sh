#!/usr/bin/env bash
# Builds the template application out of tree against an installed kit, the
# way a user's project is built, and checks what it makes:
#
#   check-install.sh PREFIX WORK_DIR
#
# - each installed tool prints its usage with --help;
# - host: find_package(YX40) from PREFIX, the asset rules (quiet, with their
#   headers) and the card; the program runs headless from the play copy of
#   its card and its screenshot shows the picture; after one asset changes,
#   only that asset's rule, the card's and the play copy's run again, and
#   what was saved on the play copy stays; the replay test passes, fails on
#   one changed pixel of its expected screen (leaving the actual screen and
#   a difference picture), and YX_UPDATE_EXPECTED=1 accepts the run;
# - a wrong argument of an asset rule stops the configure step;
# - every asset rule with its options (tests/install/rules): what each made,
#   the package's listing, the card's folders;
# - pkg-config: a C program built with `pkg-config --cflags --libs yxhost`
#   from PREFIX runs;
# - ARM (when PREFIX holds the ARM build and arm-none-eabi-gcc exists): the
#   same project cross-built with the installed toolchain file gives the ELF
#   program, its GXF file and a card holding it, and the rules project its
#   GXF and FXE files.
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
ab() { "$prefix/bin/assetbench" "$@"; }

# The resource form: a four-byte magic, then the count of the bytes after it.
resource() {  # FILE MAGIC [PAYLOAD_BYTES]
  python3 - "$@" <<'PY' || fail "$1 is not a '$2' file ${3:+of $3 bytes}"
import struct, sys
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<I", data, 4)[0] if len(data) >= 8 else -1
want = int(sys.argv[3]) if len(sys.argv) > 3 else count
sys.exit(0 if data[:4] == sys.argv[2].encode() and count == want == len(data) - 8 else 1)
PY
}

# What the rules project (tests/install/rules) made in DIR (host or arm).
check_rules() {
  local dir=$1 kind=$2
  resource "$dir/frames.yxg" "yxg " $((2 * 32 * 48))
  resource "$dir/glyphs.gft" "gft " $((4 * 8))
  resource "$dir/tone.sef" "sef "
  resource "$dir/note.sbg" "sbg "
  grep -q "pictext\[" "$dir/pictext.c" || fail "pictext.c is no text form"
  grep -q "tonetext\[" "$dir/tonetext.c" || fail "tonetext.c is no text form"
  grep -q "glyphtxt" "$dir/glyphtxt.c" || fail "glyphtxt.c is no text form"
  "$prefix/bin/packwright" list "$dir/rules.fpk" | tr -d '\r' > "$dir/fpk.txt"
  grep -qxF 'root target path : yx:\' "$dir/fpk.txt" || { cat "$dir/fpk.txt"; fail "rules.fpk: wrong target"; }
  for name in readme.txt frames.yxg tone.sef; do
    grep -q "name : $name" "$dir/fpk.txt" || { cat "$dir/fpk.txt"; fail "rules.fpk holds no $name"; }
  done
  local card=$dir/rules_card.smc want
  ab card info --image "$card" | grep -q "TOSHIBA" || fail "the rules card is no Toshiba card"
  ab card ls --image "$card" 'yx:\' | grep -q " GLYPHS.GFT$" || fail "no GLYPHS.GFT in the card's root"
  ab card ls --image "$card" 'yx:\game' | grep -q " GLYPHS.GFT$" || fail "no GLYPHS.GFT in yx:\game"
  want="FRAMES.YXG NOTE.SBG RULES.FPK TONE.GMF TONE.SEF"
  [ "$kind" = arm ] && want="FRAMES.YXG NOTE.SBG RULES.FPK RULES.FXE RULES.GXF TONE.GMF TONE.SEF"
  local got
  got=$(ab card ls --image "$card" 'yx:\game\data' | awk '$1 != "<DIR>" {print $NF}' | sort | tr '\n' ' ')
  [ "$got" = "$want " ] || fail "yx:\game\data holds: $got"
}

say "the installed tools start"
for tool in assetbench stampwright packwright yxconsole yxnetpeer; do
  "$prefix/bin/$tool" --help > "$work/$tool-help.txt" 2>&1 ||
    { cat "$work/$tool-help.txt"; fail "$tool --help failed"; }
  grep -q "usage" "$work/$tool-help.txt" || fail "$tool --help printed no usage"
done

# A copy of the installed template, as a user starts: the test changes one
# of its assets.
src=$work/template
[ -f "$prefix/share/yx40/template/CMakeLists.txt" ] || fail "no template in $prefix/share/yx40"
cp -r "$prefix/share/yx40/template" "$src"

say "host build of the template against $prefix"
cmake -S "$src" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/host.log" 2>&1 ||
  { cat "$work/host.log"; fail "configure failed"; }
ninja -C "$work/host" >> "$work/host.log" 2>&1 || { cat "$work/host.log"; fail "build failed"; }
grep -q "$prefix/bin/assetbench" "$work/host/build.ninja" || fail "the asset rules do not run the installed assetbench"
for f in template picture.yxg sound.sef picture.h sound.h template.smc template_card-play.smc; do
  [ -s "$work/host/$f" ] || fail "the build made no $f"
done
# The rules print nothing but ninja's own status lines.
grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^ninja: ' "$work/host.log" | grep -v -e '^--' -e '^$' > "$work/chatter.txt" || true
[ ! -s "$work/chatter.txt" ] || { cat "$work/chatter.txt"; fail "the build printed more than its steps"; }
grep -q '^#define PICTURE_BYTES  *3072 ' "$work/host/picture.h" || { cat "$work/host/picture.h"; fail "picture.h"; }
grep -q '^#define SOUND_RATE  *11025 ' "$work/host/sound.h" || { cat "$work/host/sound.h"; fail "sound.h"; }

say "the template runs headless from the play copy of its card"
out=$("$work/host/template" --card "$work/host/template_card-play.smc" --ticks 2000 --screenshot "$work/screen.png" \
  --wav "$work/sound.wav")
[ "$out" = "template: picture and sound from the card" ] || fail "the template printed: $out"
python3 "$here/check_screen.py" "$work/screen.png" "$src/picture.bmp" || fail "wrong screenshot"
[ "$(stat -c %s "$work/sound.wav")" -gt 2000 ] || fail "the template played no sound"

say "the replay test passes, fails on one changed pixel, and is updated"
ctest --test-dir "$work/host" > "$work/ctest.log" 2>&1 || { cat "$work/ctest.log"; fail "the replay test fails"; }
cp "$src/screen.png" "$work/screen-expected.png"
convert "$src/screen.png" -fill '#010203' -draw 'point 7,9' "PNG24:$src/screen.png"
if ctest --test-dir "$work/host" --output-on-failure > "$work/ctest-pixel.log" 2>&1; then
  fail "the replay test passes with one pixel of its expected screen changed"
fi
grep -q "differs from '$src/screen.png' in 1 pixels" "$work/ctest-pixel.log" ||
  { cat "$work/ctest-pixel.log"; fail "the failing replay test does not name the one pixel"; }
[ -s "$src/screen.actual.png" ] && [ -s "$src/screen.diff.png" ] || fail "no actual screen and difference picture beside screen.png"
YX_UPDATE_EXPECTED=1 ctest --test-dir "$work/host" > "$work/ctest-update.log" 2>&1 ||
  { cat "$work/ctest-update.log"; fail "YX_UPDATE_EXPECTED=1 does not accept the run"; }
ctest --test-dir "$work/host" > "$work/ctest.log" 2>&1 || { cat "$work/ctest.log"; fail "the accepted screen does not pass"; }
[ "$(compare -metric AE "$src/screen.png" "$work/screen-expected.png" /dev/null 2>&1)" = 0 ] ||
  fail "the accepted screen is not the run's"

say "one changed asset: only its rule, the card and the play copy run again"
ninja -C "$work/host" -n | grep -q "no work to do" || fail "a second build is not empty"
printf 'saved' > "$work/hiscore.dat"
ab card put --image "$work/host/template_card-play.smc" 'yx:\template' "$work/hiscore.dat" > /dev/null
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
[ "$ran" = "Card template_card|Play card template_card_play|Sound sound.sef|" ] || fail "the rebuild ran: $ran"
ab card get --image "$work/host/template_card-play.smc" 'yx:\template\hiscore.dat' "$work/hiscore-back.dat" > /dev/null ||
  fail "the rebuild lost the file saved on the play copy"
ab card get --image "$work/host/template_card-play.smc" 'yx:\template\sound.sef' "$work/sound-back.sef" > /dev/null
cmp -s "$work/sound-back.sef" "$work/host/sound.sef" || fail "the play copy does not hold the rebuilt sound.sef"

say "a wrong argument of an asset rule stops the configure step"
bad=$work/bad
mkdir -p "$bad"
cp "$src/sound.wav" "$bad/"
for rule in 'yx_add_sound(OUTPUT s.sef SOURCE sound.wav RATE 12345)|RATE is '"'"'12345'"'"'; it takes 11025, 22050, 44100' \
            'yx_add_image(OUTPUT p.yxg SOURCE p.gif)|SOURCE p.gif is not one of .bmp .pcx' \
            'yx_add_image(OUTPUT p.yxg SOURCE p.bmp FRAMES 2 1)|FRAMES takes 3 whole numbers' \
            'yx_add_card(c SIZE DI_16M FILES sound.wav AS toolongname.wav)|is not an 8.3 name'; do
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(bad C)\nfind_package(YX40 REQUIRED)\n%s\n' "${rule%%|*}" > "$bad/CMakeLists.txt"
  if cmake -S "$bad" -B "$bad/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$bad/log.txt" 2>&1; then
    fail "configure accepted ${rule%%|*}"
  fi
  grep -qF "${rule#*|}" "$bad/log.txt" || { cat "$bad/log.txt"; fail "configure of ${rule%%|*} did not say why"; }
  rm -rf "$bad/build"
done

say "every asset rule and its options"
rules=$work/rules
cmake -S "$here/rules" -B "$rules" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/rules.log" 2>&1 ||
  { cat "$work/rules.log"; fail "configure of the rules project failed"; }
ninja -C "$rules" >> "$work/rules.log" 2>&1 || { cat "$work/rules.log"; fail "the rules project does not build"; }
check_rules "$rules" host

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
  [ -r "$prefix/lib/yx40-arm/yxlaunch.elf" ] || fail "the console's launcher yxlaunch.elf is not installed"
  "$prefix/bin/assetbench" card ls --image "$work/arm/template.smc" 'yx:\template' > "$work/arm-card.txt"
  grep -qi "template.gxf" "$work/arm-card.txt" || { cat "$work/arm-card.txt"; fail "the ARM card has no template.gxf"; }
  cmake -S "$here/rules" -B "$rules-arm" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/share/yx40/toolchain-arm-none-eabi.cmake" > "$work/rules-arm.log" 2>&1 ||
    { cat "$work/rules-arm.log"; fail "ARM configure of the rules project failed"; }
  ninja -C "$rules-arm" >> "$work/rules-arm.log" 2>&1 || { cat "$work/rules-arm.log"; fail "ARM rules build failed"; }
  check_rules "$rules-arm" arm
else
  say "(no ARM build in $prefix or no arm-none-eabi-gcc: the ARM template is left out)"
fi
say "the installed kit builds and runs the template"
