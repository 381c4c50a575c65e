#!/usr/bin/env bash
# yxarm's window on a real X display: a virtual X server (Xvfb) with a
# window manager (openbox), keys typed into the emulator's window through
# the XTEST extension (xdotool). RIGHT and ENTER must reach the program's
# key pad (it prints each change), the tone ENTER starts must reach the
# speakers through the board's audio interface (SDL's disk driver takes
# the emulator's sound), and Esc must end the run with status 0.
#   window-arm.sh KEYS_WINDOW_ARM_ELF YXARM
# Exit status 77 (skipped) without yxarm, an X server, openbox or xdotool.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
elf=$1 yxarm=${2:-}
wait_limit=${YX_SESSION_WAIT:-30}
[ -x "$yxarm" ] || { echo "no yxarm at '$yxarm' (build the host kit first): skipped"; exit 77; }
for tool in Xvfb openbox xdotool; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/install-deps.sh): skipped"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/window-arm-XXXXXX")
background=()
# cleanup, within, start_display, window_manager_ready
# shellcheck source=../support/x_session.sh
. "$here/../support/x_session.sh"
trap cleanup EXIT
fail() {
  echo "window-arm: $*" >&2
  for log in "$scratch"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2; done
  exit 1
}
start_display
openbox > "$scratch/openbox.log" 2>&1 &
background+=($!)
within "window manager" window_manager_ready

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" \
  "$yxarm" "$elf" --window > "$scratch/program.log" 2> "$scratch/yxarm.log" &
pid=$!
background+=($pid)
within "ready program" grep -q "keys_window: ready" "$scratch/program.log"
window() { xdotool search --onlyvisible --name QEMU 2> /dev/null | head -n1; }
within "emulator window" test -n "$(window)"
w=$(window)
xdotool windowactivate --sync "$w" > /dev/null 2>&1 || xdotool windowfocus --sync "$w"
# Each key is held for a while, as a hand holds it: the program looks at
# the pad every 10 ms.
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.3; }
press Right
within "RIGHT on the pad" grep -q "keys 0x004" "$scratch/program.log"
press Return
within "ENTER on the pad" grep -q "keys 0x040" "$scratch/program.log"
sleep 0.5  # the tone (200 ms) plays out
press Escape
end=$((SECONDS + wait_limit))
while kill -0 "$pid" 2> /dev/null; do
  [ $SECONDS -lt $end ] || fail "Esc did not end the run"
  sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the run ended with status $status, not 0"
! grep -q "no Esc came" "$scratch/program.log" || fail "the program ran out of time before Esc"
# The emulator resamples the board's 11025 Hz to the speakers' rate: the
# 2200 samples of the tone become more, every one of them loud.
heard=$(python3 -c 'import sys, array; a = array.array("h", open(sys.argv[1], "rb").read()); print(sum(1 for v in a if abs(v) > 1000))' "$scratch/audio.raw")
[ "$heard" -ge 2200 ] || fail "the speakers got $heard loud samples of the 2200-sample tone"
echo "window: RIGHT and ENTER reached the program, its tone the speakers ($heard samples), Esc ended the run with status 0"
