#!/bin/sh
# window_test.sh no-display|offscreen APP OUT_DIR
# no-display: without any display --window must say so and fail.
# offscreen:  on SDL's offscreen video driver (named explicitly) the window
#             runs the application to its end on the wall clock; the
#             screenshot shows the frame it drew, and SDL's disk audio driver
#             received every sample of its tone (the gaps SDL fills while it
#             waits for sound are silent, the tone never is).
set -u
mode=$1 app=$2 out=$3
# SDL loads and unloads platform libraries (GL, audio) whose allocations a
# sanitizer build reports as leaks of unknown modules; they are not the kit's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
mkdir -p "$out"
case $mode in
no-display)
  if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$app" --window 2> "$out/err.txt"; then
    echo "--window without a display exited 0"; exit 1
  fi
  grep -q -- "--window: \(no display\|this runner was built without SDL2\)" "$out/err.txt" ||
    { echo "no reason given:"; cat "$out/err.txt"; exit 1; }
  # The kit's message alone: nothing of the video drivers' own complaints.
  [ "$(grep -c '' "$out/err.txt")" -eq 1 ] || { echo "more than the kit's message:"; cat "$out/err.txt"; exit 1; }
  ;;
offscreen)
  rm -f "$out/shot.png" "$out/audio.raw"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw" \
    "$app" --window --scale 2 \
    --screenshot "$out/shot.png" > "$out/log.txt" 2>&1 || { cat "$out/log.txt"; exit 1; }
  grep -q "window_app: done" "$out/log.txt" || { echo "YxMain did not finish:"; cat "$out/log.txt"; exit 1; }
  # 0xe0 is pure red in the power-on palette.
  pixel=$(convert "$out/shot.png" -format '%[pixel:p{10,10}]' info:)
  case $pixel in
  *"255,0,0"*|red) ;;
  *) echo "screenshot pixel is $pixel, not red"; exit 1 ;;
  esac
  heard=$(python3 -c 'import sys, array; a = array.array("h", open(sys.argv[1], "rb").read()); print(sum(1 for v in a if v))' "$out/audio.raw")
  # Every sample of the tone must be heard. On a loaded machine the sound
  # thread can miss a reload on the wall clock; the hardware then plays its
  # previous buffer again, as the console's does, so more is no fault.
  [ "$heard" -ge 2200 ] || { echo "the speakers got $heard samples of the 2200-sample tone"; exit 1; }
  ;;
esac
