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
out=$(mktemp -d "${TMPDIR:-/tmp}/yxrecord.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  cd /
  rm -rf "$out"
}
trap cleanup EXIT
fail() {
  echo "record test: $*" >&2
  [ -f "$out/rec.keys" ] && { echo "--- rec.keys"; cat "$out/rec.keys"; } >&2
  for log in "$out"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2; done
  exit 1
}
within() {  # within SECONDS COMMAND...: polls COMMAND until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@" > /dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# A display of our own: the server names a free one itself.
exec 3> "$out/display.txt"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
pids+=($!)
within 20 test -s "$out/display.txt" || fail "no X server"
export DISPLAY=":$(head -n1 "$out/display.txt")"
openbox > "$out/openbox.log" 2>&1 &
pids+=($!)
within 20 sh -c '! xdotool getactivewindow 2>&1 | grep -q "claims not to support"' || fail "no window manager"

cd "$out"  # where F12 saves the screen
SDL_AUDIODRIVER=dummy "$app" --window --record "$out/rec.keys" --screenshot "$out/win.png" \
  --wav "$out/win.wav" > "$out/window.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
within 20 xdotool search --name '^YX40$' || fail "the window did not open"
win=$(xdotool search --name '^YX40$' | head -n1)
xdotool windowactivate --sync "$win" 2> /dev/null || xdotool windowfocus --sync "$win"
within 10 sh -c "[ \"\$(xdotool getactivewindow)\" = $win ]" || fail "the window did not get the keyboard"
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
within 20 sh -c "! kill -0 $app_pid" || fail "Esc did not close the window"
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
