# Helpers of the tests that run programs on a virtual X display (Xvfb with
# openbox), for bash scripts that source this file. The script defines
# fail (prints and exits), wait_limit (seconds a wait may take), scratch
# (its folder) and the array background (processes to end at exit).

# At exit: ends the background processes and removes the scratch folder.
cleanup() {
  local p
  for p in "${background[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$scratch"
}

# Polls COMMAND until it succeeds, at most wait_limit seconds.
within() {
  local what=$1; shift
  local end=$((SECONDS + wait_limit))
  until "$@" > /dev/null 2>&1; do
    [ $SECONDS -lt $end ] || fail "no $what after ${wait_limit}s"
    sleep 0.1
  done
}

# A display nobody else uses: other programs on this machine may expect :0
# to be theirs or to be absent.
start_display() {
  local n
  for n in $(seq $((100 + $$ % 100)) 299); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset > "$scratch/xvfb.log" 2>&1 &
    background+=($!)
    export DISPLAY=":$n"
    local end=$((SECONDS + wait_limit))
    while [ $SECONDS -lt $end ]; do
      xdotool getdisplaygeometry > /dev/null 2>&1 && return 0
      kill -0 "${background[-1]}" 2> /dev/null || break
      sleep 0.1
    done
  done
  fail "no X server could be started"
}

window_manager_ready() {
  # Without a manager xdotool says it does not support the active window.
  local said
  said=$(xdotool getactivewindow 2>&1 || true)
  [[ $said != *"claims not to support"* ]]
}
