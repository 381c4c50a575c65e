#!/usr/bin/env bash
# The three programs on a real X display, as a user meets them: a virtual
# X server (Xvfb) with a window manager (openbox), keys typed through the
# XTEST extension (xdotool). Assetbench is started, its medium question
# answered, every utility chosen from the "유틸리티" menu by keyboard (each
# window title checked, each question it asks dismissed) and the program
# ended with Ctrl+Q; Stampwright and Packwright are opened and closed the
# same way. Every program must end with status 0.
#
# Usage: tests/desktop/desktop_session.sh BUILD_DIR
# Every wait is bounded (YX_SESSION_WAIT seconds, default 20). With
# YX_SESSION_SHOTS=DIR each window is also saved there as a PNG, with the
# window manager's frame (ImageMagick's import).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: desktop_session.sh BUILD_DIR}" && pwd)
wait_limit=${YX_SESSION_WAIT:-20}
for tool in Xvfb openbox xdotool; do
  command -v "$tool" > /dev/null || { echo "desktop session: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

scratch=$(mktemp -d)
background=()
# cleanup, within, start_display, window_manager_ready
# shellcheck source=../support/x_session.sh
. "$here/../support/x_session.sh"
trap cleanup EXIT
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$scratch/config
cd "$scratch"

# On a failure the screen is kept as YX_SESSION_SCREEN (a PNG) when set.
fail() {
  echo "desktop session: $*" >&2
  if [ -n "${YX_SESSION_SCREEN:-}" ] && command -v import > /dev/null; then
    import -window root "$YX_SESSION_SCREEN" 2> /dev/null || true
  fi
  local log
  for log in "$scratch"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
  done
  exit 1
}


# The visible window whose title matches REGEX (PID names the program for
# the reader: the display is this session's own, so every window on it is
# one of the program's).
window_of() { xdotool search --onlyvisible --name "$2" 2> /dev/null | head -n1; }
has_window() { [ -n "$(window_of "$1" "$2")" ]; }

# Waits for the window, makes it active and types KEYS into it.
type_into() {
  local pid=$1 title=$2; shift 2
  within "window '$title'" has_window "$pid" "$title"
  local w
  w=$(window_of "$pid" "$title")
  xdotool windowactivate --sync "$w" > /dev/null 2>&1 || xdotool windowfocus --sync "$w"
  local key
  for key in "$@"; do
    xdotool key --delay 60 "$key"
    sleep 0.15
  done
}

# The visible windows other than MAIN.
other_windows() {
  local w
  for w in $(xdotool search --onlyvisible --class '.' 2> /dev/null); do
    [ "$w" = "$2" ] || echo "$w"
  done
}
has_other_window() { [ -n "$(other_windows "$1" "$2")" ]; }

# Declines, with Escape, the COUNT questions a view asks when it first
# appears (each a window of PID beside MAIN), then checks none is left.
decline() {
  local pid=$1 main=$2 count=$3 w
  for ((i = 0; i < count; i++)); do
    within "question $((i + 1)) of $count" has_other_window "$pid" "$main"
    w=$(other_windows "$pid" "$main" | head -n1)
    xdotool windowactivate --sync "$w" > /dev/null 2>&1 || true
    xdotool key Escape
    within "the question to close" bash -c "! xdotool search --onlyvisible --class '.' | grep -qv '^$main\$'"
  done
  sleep 0.3
  ! has_other_window "$pid" "$main" || fail "an unexpected window: $(xdotool getwindowname "$(other_windows "$pid" "$main" | head -n1)")"
}

# Ctrl+E with the cursor in a text field exports, as it does anywhere in
# the window: on X a line edit claims Ctrl+E as "end of line" unless the
# window takes it first. In the font utility, an export of the fresh
# view's zero sizes is refused with an error window, after which the
# cursor is in the width field; there Ctrl+E must be refused once more.
export_from_a_field() {
  local pid=$1 main=$2 title=$3 round
  for round in "from the view" "from the width field"; do
    type_into "$pid" "$title" ctrl+e
    within "answer to Ctrl+E $round" has_other_window "$pid" "$main"
    decline "$pid" "$main" 1
  done
  echo "  Ctrl+E in a text field: exported"
}

# Saves the window whose title matches REGEX as DIR/NAME.png when pictures
# are asked for.
shot() {
  [ -n "${YX_SESSION_SHOTS:-}" ] || return 0
  mkdir -p "$YX_SESSION_SHOTS"
  local w
  w=$(window_of "" "$1")
  sleep 0.5  # let it paint
  import -frame -window "$w" "$YX_SESSION_SHOTS/$2.png"
}

# Waits for the window of PID whose title matches REGEX and saves it as
# NAME.png when pictures are asked for.
appears() {
  within "window '$3'" has_window "$1" "$2"
  shot "$2" "$3"
}

# Starts the program NAME of the build; its process id is left in $started.
start() {
  echo "$1"
  "$build/bin/$1" > "$scratch/$1.log" 2>&1 &
  started=$!
}

# Waits for PID to end and checks its status.
ended_well() {
  local pid=$1 name=$2 end=$((SECONDS + wait_limit))
  while kill -0 "$pid" 2> /dev/null; do
    [ $SECONDS -lt $end ] || fail "$name did not end"
    sleep 0.1
  done
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$name ended with status $status"
  echo "  $name ended with status 0"
}

start_display
openbox --sm-disable > "$scratch/openbox.log" 2>&1 &
background+=($!)
within "window manager" window_manager_ready

start assetbench
ab=$started
# The medium question: the second entry, a virtual card (no serial line).
appears "$ab" '저장 매체 선택' assetbench_medium
type_into "$ab" '저장 매체 선택' Down Return
title='^YX40 Dev Utility Ver 2\.0\.0'
within "main window" has_window "$ab" "$title\$"
main=$(window_of "$ab" "$title\$")
# The utility menu in its order, each with the questions it asks when it
# first appears on a fresh install: the image utility says no standard
# palette is registered, the card utility in virtual-card mode asks for an
# image. Item 0, "초기화", is last so the run ends where it started.
utilities=("1 0 YXX Utility" "2 1 Image Utility" "3 0 Sound Utility" "4 0 Font Utility"
           "5 1 SMC Utility" "6 0 Sound Font Utility" "0 0 ")
for entry in "${utilities[@]}"; do
  read -r steps questions name <<< "$entry"
  keys=(alt Right Down)
  for ((i = 0; i < steps; i++)); do keys+=(Down); done
  keys+=(Return)
  type_into "$ab" "$title" "${keys[@]}"
  expected="$title\$"
  [ -z "$name" ] || expected="$title  -  $name\$"
  within "title '${name:-YX40 Dev Utility Ver 2.0.0}'" has_window "$ab" "$expected"
  decline "$ab" "$main" "$questions"
  [ "$name" != "Font Utility" ] || export_from_a_field "$ab" "$main" "$expected"
  shot "$expected" "assetbench_$steps"
  echo "  ${name:-start view}: shown"
done
type_into "$ab" "$title" ctrl+q
ended_well "$ab" assetbench

start stampwright
sw=$started
appears "$sw" '^Stampwright - YX40$' stampwright
type_into "$sw" '^Stampwright - YX40$' Escape
ended_well "$sw" stampwright

start packwright
pw=$started
# The focused "FPK" button opens the package maker; Escape closes it.
appears "$pw" '^Packwright$' packwright
type_into "$pw" '^Packwright$' space
appears "$pw" '^FPK maker$' packwright_maker
type_into "$pw" '^FPK maker$' Escape
within "the maker to close" bash -c "! xdotool search --onlyvisible --name '^FPK maker\$'"
type_into "$pw" '^Packwright$' ctrl+q
ended_well "$pw" packwright
echo "desktop session: all programs opened, used and closed"
