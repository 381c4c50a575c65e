#!/usr/bin/env bash
# Installs the kit's Debian package on a clean Debian 12 and uses it there as
# a developer would:
#
#   check-clean-debian.sh DEB MIRROR WORK_DIR
#
#   DEB       the package (yx40-kit_VERSION_ARCH.deb, from check-deb.sh or
#             `cpack` in a configured build folder)
#   MIRROR    a Debian mirror, e.g. http://<mirror host>/debian
#   WORK_DIR  scratch folder; the clean system is unpacked there (about
#             2 GB with the package's dependencies) and kept in
#             WORK_DIR/base for the next run, with the downloaded packages
#             in WORK_DIR/archives (delete WORK_DIR to fetch anew); the
#             logs of each round are in WORK_DIR/logs-ROUND
#
# Needs root (debootstrap, chroot, mounts), the debootstrap package and
# network to the mirror (about 200 MB for the base system, more for the
# package's dependencies). Takes minutes; it is not part of ./test.sh.
#
# Two rounds, each in a fresh copy of a bookworm root (debootstrap
# --variant=minbase):
#   depends   `apt-get install --no-install-recommends ./yx40-kit_*.deb`:
#             the host checks below, so that the Depends alone are enough;
#   default   `apt-get install ./yx40-kit_*.deb` (Recommends included, as
#             apt-get does by default): every check below.
# As a plain user with no display, the host checks:
#   - assetbench --version, assetbench card create/format/info, and the --help of
#     packwright, stampwright and yxconsole;
#   - assetbench with no arguments prints its no-display message and exits 1;
#   - copies /usr/share/yx40/template, configures it with cmake against the
#     installed kit, builds it with ninja, runs it headless from its card and
#     checks its screenshot (outside the root: check_screen.py); the same
#     with cmake's default generator and make;
#   - builds and runs a C program with `pkg-config --cflags --libs yxhost`;
#   - with Xvfb and xdotool on this machine: assetbench, stampwright and
#     packwright, started in the root, each show a window on its display;
# and in the default round besides:
#   - with the ARM compiler installed, cross-builds the template with the
#     installed toolchain file.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mirror=$2
work=$3
fail() { echo "check-clean-debian: $*" >&2; exit 1; }
say() { printf '  %s\n' "$*"; }
[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, chroot)"
[ -f "$deb" ] || fail "no package $deb"
command -v debootstrap > /dev/null || fail "needs debootstrap (apt-get install debootstrap)"

mkdir -p "$work"
work=$(cd "$work" && pwd)
base=$work/base

if [ ! -f "$base/.complete" ]; then
  say "debootstrap bookworm from $mirror into $base"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" > "$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; fail "debootstrap failed"; }
  touch "$base/.complete"
fi

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || umount -l "${mounted[i]}"; done
  mounted=()
}
xvfb_pid=
stop_display() { [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null || true; }; }
trap 'stop_display; unmount_all' EXIT
bind() {  # SOURCE TARGET_IN_ROOT
  mount --bind "$1" "$root$2"
  mounted+=("$root$2")
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
# A plain user's shell with no display and no Qt platform chosen.
as_dev() { chroot --userspec=dev:dev "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin \
  HOME=/home/dev LANG=C.UTF-8 /bin/bash -c "cd ~ && $1"; }

# A fresh copy of the clean root as WORK_DIR/root-ROUND with the package
# installed by `apt-get install [OPTIONS] ./PACKAGE.deb`, and its user dev.
new_root() {  # ROUND [APT_OPTIONS]
  root=$work/root-$1
  log=$work/logs-$1
  rm -rf "$root" "$log"
  mkdir -p "$log"
  cp -a "$base" "$root"
  mount -t proc proc "$root/proc"
  mounted+=("$root/proc")
  bind /dev /dev
  bind /dev/pts /dev/pts
  # The downloaded packages outlive the root, so that a second round or
  # run fetches only what changed on the mirror.
  mkdir -p "$work/archives/partial"
  bind "$work/archives" /var/cache/apt/archives
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
  cp "$deb" "$root/tmp/"
  local install="apt-get install -y ${2:+$2 }./$(basename "$deb")"
  say "$1: a fresh root, $install"
  in_root apt-get update > "$log/apt.log" 2>&1 || { tail -n 20 "$log/apt.log"; fail "apt-get update failed"; }
  in_root sh -c "cd /tmp && $install" >> "$log/apt.log" 2>&1 ||
    { tail -n 30 "$log/apt.log"; fail "$install failed"; }
  in_root dpkg -s yx40-kit | grep -q '^Status: install ok installed' || fail "yx40-kit is not installed"
  in_root useradd -m -s /bin/bash dev
}

drop_root() {
  unmount_all
  rm -rf "$root"
}

tools_start() {
  say "the tools start"
  as_dev 'assetbench --version' > "$log/version.txt" 2>&1 || { cat "$log/version.txt"; fail "assetbench --version failed"; }
  grep -q '[0-9]\.[0-9]' "$log/version.txt" || fail "assetbench --version printed: $(cat "$log/version.txt")"
  as_dev 'assetbench card create --maker toshiba --model DI_16M card.smc &&
    assetbench card format --image card.smc && assetbench card info --image card.smc' > "$log/card.txt" 2>&1 ||
    { cat "$log/card.txt"; fail "assetbench card create/format/info failed"; }
  grep -q "TOSHIBA" "$log/card.txt" || { cat "$log/card.txt"; fail "card info shows no Toshiba card"; }
  local tool rc=0
  for tool in packwright stampwright yxconsole; do
    as_dev "$tool --help" > "$log/$tool-help.txt" 2>&1 || { cat "$log/$tool-help.txt"; fail "$tool --help failed"; }
    grep -qi "usage" "$log/$tool-help.txt" || fail "$tool --help printed no usage: $(head -n 3 "$log/$tool-help.txt")"
  done
  as_dev 'assetbench' > "$log/nodisplay.out" 2> "$log/nodisplay.err" || rc=$?
  [ "$rc" = 1 ] || fail "assetbench with no display exited $rc (want 1): $(cat "$log/nodisplay.err")"
  grep -qF "no display: set DISPLAY, or use a command (see --help)" "$log/nodisplay.err" ||
    fail "assetbench with no display printed: $(cat "$log/nodisplay.err")"
}

template_builds() {
  say "the template, built by the user against the installed kit"
  as_dev 'cp -r /usr/share/yx40/template template &&
    cmake -S template -B template/build -G Ninja &&
    ninja -C template/build' > "$log/template.log" 2>&1 || { tail -n 40 "$log/template.log"; fail "the template does not build"; }
  as_dev 'cd template && cp build/template.smc run.smc &&
    build/template --card run.smc --ticks 2000 --screenshot screen.png' > "$log/run.txt" 2>&1 ||
    { cat "$log/run.txt"; fail "the template does not run"; }
  grep -qx "template: picture and sound from the card" "$log/run.txt" || fail "the template printed: $(cat "$log/run.txt")"
  [ -s "$root/home/dev/template/screen.png" ] || fail "the template left no screenshot"
  python3 "$here/check_screen.py" "$root/home/dev/template/screen.png" "$root/home/dev/template/picture.bmp" ||
    fail "wrong screenshot"

  say "the template with cmake's default generator (make)"
  as_dev 'cmake -S template -B template/build-make && make -C template/build-make &&
    cd template && cp build-make/template.smc make.smc && build-make/template --card make.smc --ticks 2000' \
    > "$log/template-make.log" 2>&1 || { tail -n 40 "$log/template-make.log"; fail "the template does not build with make"; }
  grep -qx "template: picture and sound from the card" "$log/template-make.log" ||
    fail "the make-built template printed: $(tail -n 3 "$log/template-make.log")"

  say "a C program built with pkg-config against the installed kit"
  cp "$here/../pkgconfig/hello.c" "$here/../pkgconfig/build_and_run.sh" "$root/tmp/"
  chmod a+r "$root/tmp/hello.c" "$root/tmp/build_and_run.sh"
  as_dev 'mkdir -p pkgconfig && sh /tmp/build_and_run.sh /tmp/hello.c pkgconfig' > "$log/pkgconfig.log" 2>&1 ||
    { cat "$log/pkgconfig.log"; fail "the pkg-config build does not run"; }
}

# The desktop programs' windows, drawn on an X server of this machine: the
# program loads its window module and Qt's X plugin from the package.
visible_window() { DISPLAY=$display xdotool search --onlyvisible --name . > /dev/null 2>&1; }
windows_open() {
  if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null; then
    say "(no Xvfb or xdotool here: the windows are left out)"
    return
  fi
  say "the desktop programs open their windows on an X display"
  local n end tool pid
  for n in $(seq $((100 + $$ % 100)) 299); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  display=:$n
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$log/xvfb.log" 2>&1 &
  xvfb_pid=$!
  end=$((SECONDS + 20))
  until DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1; do
    [ $SECONDS -lt $end ] || fail "no X server could be started"
    sleep 0.2
  done
  mkdir -p "$root/tmp/.X11-unix"
  bind /tmp/.X11-unix /tmp/.X11-unix
  for tool in assetbench stampwright packwright; do
    chroot --userspec=dev:dev "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/dev LANG=C.UTF-8 \
      DISPLAY="$display" timeout 60 "$tool" > "$log/$tool-window.log" 2>&1 &
    pid=$!
    end=$((SECONDS + 30))
    until visible_window; do
      kill -0 "$pid" 2> /dev/null || { cat "$log/$tool-window.log"; fail "$tool ended without a window"; }
      [ $SECONDS -lt $end ] || { kill "$pid"; cat "$log/$tool-window.log"; fail "$tool showed no window in 30s"; }
      sleep 0.2
    done
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    end=$((SECONDS + 10))
    while visible_window && [ $SECONDS -lt $end ]; do sleep 0.2; done
  done
  stop_display
  xvfb_pid=
}

arm_template_builds() {
  if ! in_root sh -c 'command -v arm-none-eabi-gcc' > /dev/null; then
    say "(no arm-none-eabi-gcc in the root: the ARM template is left out)"
    return
  fi
  say "the template cross-built with the installed toolchain file"
  as_dev 'cmake -S template -B template/build-arm -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/yx40/toolchain-arm-none-eabi.cmake &&
    ninja -C template/build-arm' > "$log/template-arm.log" 2>&1 ||
    { tail -n 40 "$log/template-arm.log"; fail "the ARM template does not build"; }
  [ -s "$root/home/dev/template/build-arm/template.gxf" ] || fail "the ARM build made no template.gxf"
}

new_root depends --no-install-recommends
tools_start
template_builds
windows_open
drop_root

new_root default
tools_start
template_builds
windows_open
arm_template_builds
drop_root
say "the package installs and works on a clean Debian 12"
