#!/usr/bin/env bash
# record_test.sh APP
# A session played in the window on an X display (Xvfb with openbox), keys
# typed through xdotool, recorded with --record and closed with Esc; the
# recording replayed headless must end on the same screen, pixel for
# pixel, and hold the same sound. F12 in the window saves the screen as a
# PNG named by its tick.
set -euo pipefail
app=$1
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
for tool in Xvfb openbox xdotool compare; do
  command -v "$tool" > /dev/null || { echo "record test: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
# Scratch under TMPDIR, removed at the end; a failure shows the logs first.
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/yxrecord.XXXXXX")
out=$scratch
wait_limit=20
background=()
# cleanup, within, start_display, window_manager_ready
# shellcheck source=../support/x_session.sh
. "$here/../support/x_session.sh"
trap 'cd /; cleanup' EXIT
fail() {
  echo "record test: $*" >&2
  [ -f "$out/rec.keys" ] && { echo "--- rec.keys"; cat "$out/rec.keys"; } >&2
  for log in "$out"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2; done
  exit 1
}
start_display
openbox > "$out/openbox.log" 2>&1 &
background+=($!)
within "window manager" window_manager_ready

cd "$out"  # where F12 saves the screen
SDL_AUDIODRIVER=dummy "$app" --window --record "$out/rec.keys" --screenshot "$out/win.png" \
  --wav "$out/win.wav" > "$out/window.log" 2>&1 &
app_pid=$!
background+=($app_pid)
within "window" xdotool search --name '^YX40$'
win=$(xdotool search --name '^YX40$' | head -n1)
xdotool windowactivate --sync "$win" 2> /dev/null || xdotool windowfocus --sync "$win"
within "keyboard in the window" sh -c "[ \"\$(xdotool getactivewindow)\" = $win ]"
sleep 0.3
type_key() {  # type_key KEY HOLD_SECONDS
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.15
}
type_key Right 0.4
type_key Down 0.25
type_key Return 0.1
type_key Left 0.15
type_key Up 0.3
xdotool key F12
sleep 0.3
xdotool key Escape
within "end of the run after Esc" sh -c "! kill -0 $app_pid"
wait "$app_pid" || fail "the window run ended with status $?"

grep -q ' END$' "$out/rec.keys" || fail "the recording has no END line"
shot=$(ls "$out"/tick*.png 2> /dev/null | head -n1)
[ -n "$shot" ] || fail "F12 saved no tickNNNNNNNN.png"
[ "$(identify -format '%w x %h' "$shot")" = "320 x 240" ] || fail "$shot is not a 320 x 240 picture"
grep -q "saved the screen as $(basename "$shot")" "$out/window.log" || fail "the window did not say where F12 saved"
[ "$(grep -c -E '^[0-9]+ (LEFT|RIGHT|UP|DOWN|ENTER)' "$out/rec.keys")" -ge 5 ] ||
  fail "the recording misses key presses: $(cat "$out/rec.keys")"
"$app" --keys "$out/rec.keys" --screenshot "$out/rep.png" --wav "$out/rep.wav" > "$out/replay.log" 2>&1 ||
  fail "the replay ended with status $?"
diff=$(compare -metric AE "$out/win.png" "$out/rep.png" "$out/diff.png" 2>&1) || true
[ "$diff" = 0 ] || fail "the replay's screen differs from the window's in $diff pixels (see $out/diff.png)"
cmp -s "$out/win.wav" "$out/rep.wav" || fail "the replay's sound differs from the window's"
echo "record test: $(grep -c '' "$out/rec.keys") lines replayed to the same screen and sound"
