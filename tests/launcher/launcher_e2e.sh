#!/usr/bin/env bash
# The console's launcher on the emulated ARM board, end to end:
#   launcher_e2e.sh YXARM ASSETBENCH HELLO_BUILD_DIR DEMO_KEYS HELLO_ELF [PICTURE.png]
# - --boot of hello.fxe and of hello.gxf leave the screenshot and the card
#   (high score included) of running hello_yx40.elf directly;
# - --install of hello.fpk on a card without the game's files gives back
#   the files Packwright packed, byte for byte, also when an install was
#   cut short (its journal left); a card without room for it is refused;
# - an FXE with its code and data regions swapped, a truncated GXF and a
#   package with a path leaving its target are refused with a message and
#   leave the card as it was;
# - the launcher's list (both programs, their icons and titles; PICTURE.png
#   when asked) starts the FXE chosen with the key pad and is back when the
#   game's YxMain returns.
set -euo pipefail
export LC_ALL=C  # the console writes its Korean texts as KS C 5601 bytes
yxarm=$1 ab=$2 hello=$3 keys=$4 elf=$5 picture=${6:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-e2e.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "launcher_e2e: $*" >&2; exit 1; }
card=$hello/card.smc
# The logs are appended to: the emulator appends the console's output to
# the file yxarm's own messages go to.

# --- booting the card's programs against the direct run ---------------------
cp "$card" "$work/direct.smc"
"$yxarm" "$elf" --card "$work/direct.smc" --keys "$keys" --screenshot "$work/direct.png" >> "$work/direct.log" 2>&1 ||
  { cat "$work/direct.log"; fail "the direct run failed"; }
for kind in fxe gxf; do
  cp "$card" "$work/$kind.smc"
  "$yxarm" --card "$work/$kind.smc" --boot "yx:\\hello\\hello.$kind" --keys "$keys" --screenshot "$work/$kind.png" \
    > "$work/$kind.log" 2>&1 || { cat "$work/$kind.log"; fail "--boot hello.$kind failed"; }
  cmp -s "$work/$kind.png" "$work/direct.png" || fail "--boot hello.$kind: the screenshot differs from the direct run's"
  cmp -s "$work/$kind.smc" "$work/direct.smc" || fail "--boot hello.$kind: the card (hiscore.dat) differs from the direct run's"
  echo "  --boot hello.$kind: the direct run's screenshot and card"
done

# --- installing the package on a card without the game's files ---------------
"$ab" card create --maker samsung --model DI_16M "$work/inst.smc" > /dev/null
"$ab" card format --image "$work/inst.smc" > /dev/null
"$ab" card mkdir --image "$work/inst.smc" 'yx:\font' > /dev/null
"$ab" card mkdir --image "$work/inst.smc" 'yx:\pkg' > /dev/null
"$ab" card get --image "$work/direct.smc" -r 'yx:\font' "$work/font" > /dev/null
"$ab" card put --image "$work/inst.smc" 'yx:\font' "$work"/font/* > /dev/null
"$ab" card put --image "$work/inst.smc" 'yx:\pkg' "$hello/hello.fpk" > /dev/null
# A card whose install was cut short: its journal names the package.
cp "$work/inst.smc" "$work/cut.smc"
printf 'yx:\\pkg\\hello.fpk\0' > "$work/yxinst.jnl"
"$ab" card put --image "$work/cut.smc" 'yx:\' "$work/yxinst.jnl" > /dev/null
"$yxarm" --card "$work/inst.smc" --install 'yx:\pkg\hello.fpk' >> "$work/inst.log" 2>&1 ||
  { cat "$work/inst.log"; fail "--install hello.fpk failed"; }
"$yxarm" --card "$work/cut.smc" --ticks 3000 >> "$work/cut.log" 2>&1 ||
  { cat "$work/cut.log"; fail "the launcher did not start on a card with an interrupted install"; }
check_installed() {
  rm -rf "$work/got"
  mkdir "$work/got"
  for f in sprites.yxg blip.sef song.sbg music.gmf source/standard.act; do
    name=$(basename "$f")
    "$ab" card get --image "$1" "yx:\\hello\\$name" "$work/got/$name" > /dev/null ||
      fail "$2: yx:\\hello\\$name is not on the card"
    cmp -s "$work/got/$name" "$hello/$f" || fail "$2: yx:\\hello\\$name differs from the packed file"
  done
  "$ab" card ls --image "$1" 'yx:\' | grep -qi "yxinst" && fail "$2: the journal or a scratch file is left"
  "$ab" card ls --image "$1" 'yx:\hello' | grep -qi "yxinst" && fail "$2: a scratch file is left"
  return 0
}
check_installed "$work/inst.smc" "--install"
echo "  --install hello.fpk: every packed file, byte for byte"
check_installed "$work/cut.smc" "an interrupted install"
echo "  an interrupted install (its journal left) is finished at the next start"

# --- hostile files are refused, the card unchanged ----------------------------
python3 - "$hello" "$work" <<'PY'
import struct, sys
hello, work = sys.argv[1], sys.argv[2]
fxe = open(hello + "/hello.fxe", "rb").read()
lc, ld = struct.unpack_from("<II", fxe, 1116)
data, code = fxe[1124:1124 + ld], fxe[1124 + ld:]
open(work + "/swapped.fxe", "wb").write(fxe[:1116] + struct.pack("<II", ld, lc) + code + data)
gxf = open(hello + "/hello.gxf", "rb").read()
open(work + "/cut.gxf", "wb").write(gxf[:len(gxf) - 4096])
def z(s, n): return s.encode() + b"\0" * (n - len(s))
head = b"YXKG" + b"\0" * 4 + z("evil", 9) + struct.pack("<HH", 1, 0) + z("evil", 64) + z("x", 32) + struct.pack("<HBB", 2026, 1, 1)
target = b"yx:\\pkg\0"
rel, name, body = b"\\..\0", b"evil.txt\0", b"escaped"
entry = b"1" + bytes([len(rel)]) + rel + bytes([len(name)]) + name + struct.pack("<I", len(body)) + body
open(work + "/evil.fpk", "wb").write(head + struct.pack("<H", len(target)) + target + struct.pack("<II", 0, 2) + entry + b"2")
PY
# A full card: 1 MB with a file that leaves less room than the package needs.
"$ab" card create --maker samsung --model DI_1M "$work/full.smc" > /dev/null
"$ab" card format --image "$work/full.smc" > /dev/null
"$ab" card mkdir --image "$work/full.smc" 'yx:\font' > /dev/null
"$ab" card mkdir --image "$work/full.smc" 'yx:\pkg' > /dev/null
"$ab" card put --image "$work/full.smc" 'yx:\font' "$work"/font/* > /dev/null
"$ab" card put --image "$work/full.smc" 'yx:\pkg' "$hello/hello.fpk" > /dev/null
head -c 700000 /dev/zero > "$work/filler.bin"
"$ab" card put --image "$work/full.smc" 'yx:\' "$work/filler.bin" > /dev/null
cp "$work/full.smc" "$work/full-before.smc"
rm -f "$work/bad.log"
"$yxarm" --card "$work/full.smc" --install 'yx:\pkg\hello.fpk' >> "$work/bad.log" 2>&1 && fail "--install on a full card went ahead"
grep -aq "no room" "$work/bad.log" || { cat "$work/bad.log"; fail "--install on a full card: no refusal shown"; }
cmp -s "$work/full.smc" "$work/full-before.smc" || fail "--install on a full card: the card changed"
echo "  --install on a full card: refused, the card unchanged"
cp "$card" "$work/bad.smc"
"$ab" card put --image "$work/bad.smc" 'yx:\hello' "$work/swapped.fxe" "$work/cut.gxf" "$work/evil.fpk" > /dev/null
for run in "--boot yx:\\hello\\swapped.fxe" "--boot yx:\\hello\\cut.gxf" "--install yx:\\hello\\evil.fpk"; do
  cp "$work/bad.smc" "$work/try.smc"
  rm -f "$work/bad.log"
  # shellcheck disable=SC2086  # the option and its value
  "$yxarm" --card "$work/try.smc" $run --ticks 3000 --screenshot "$work/refused.png" >> "$work/bad.log" 2>&1 || true
  grep -q "yxlaunch: .*: The" "$work/bad.log" || { cat "$work/bad.log"; fail "$run: no refusal shown"; }
  grep -q "starting\|installed" "$work/bad.log" && fail "$run: went ahead"
  cmp -s "$work/try.smc" "$work/bad.smc" || fail "$run: the card changed"
  echo "  $run: refused ($(grep -o 'The [^:]*' "$work/bad.log" | head -n 1)), the card unchanged"
done

# --- the list, and back to it when a program chosen there ends ----------------
cp "$card" "$work/list.smc"
"$yxarm" --card "$work/list.smc" --ticks 1500 --screenshot "$work/list.png" >> "$work/list.log" 2>&1 ||
  { cat "$work/list.log"; fail "the launcher's list did not run"; }
[ -z "$picture" ] || cp "$work/list.png" "$picture"
# DOWN twice to the FXE, ENTER starts it; the game's START (on its own
# ticks) ends it, and the board is back in the launcher's list.
printf '300 DOWN\n310 -\n320 DOWN\n330 -\n340 ENTER\n350 -\n1000 START\n1020 -\n' > "$work/round.keys"
cp "$card" "$work/round.smc"
"$yxarm" --card "$work/round.smc" --keys "$work/round.keys" --ticks 1500 --screenshot "$work/round.png" \
  >> "$work/round.log" 2>&1 || { cat "$work/round.log"; fail "the round trip from the list did not run"; }
grep -aq "starting yx:.HELLO.HELLO.FXE" "$work/round.log" || { cat "$work/round.log"; fail "the list did not start hello.fxe"; }
grep -aq "hello_yx40: score" "$work/round.log" || { cat "$work/round.log"; fail "the game did not end"; }
cmp -s "$work/round.png" "$work/list.png" || fail "after the game the screen is not the launcher's list"
echo "  the list started hello.fxe and was back when its YxMain returned"

echo "launcher_e2e: passed"
