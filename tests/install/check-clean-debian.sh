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
#             1 GB with the package's dependencies) and kept in
#             WORK_DIR/base for the next run, with the downloaded packages
#             in WORK_DIR/archives (delete WORK_DIR to fetch anew)
#
# Needs root (debootstrap, chroot, mounts), the debootstrap package and
# network to the mirror (about 200 MB for the base system, more for the
# package's dependencies). Takes minutes; it is not part of ./test.sh.
#
# In a fresh bookworm root (debootstrap --variant=minbase) it runs
# `apt-get install ./yx40-kit_*.deb` (Recommends included, as apt-get does
# by default), then, as a plain user with no display:
#   - assetbench --version, assetbench card create/format/info, and the --help of
#     packwright, stampwright and yxconsole;
#   - assetbench with no arguments prints its no-display message and exits 1;
#   - copies /usr/share/yx40/template, configures it with cmake against the
#     installed kit, builds it with ninja, runs it headless from its card and
#     checks its screenshot (outside the root: check_screen.py);
#   - builds and runs a C program with `pkg-config --cflags --libs yxhost`;
#   - with Xvfb and xdotool on this machine: assetbench, stampwright and
#     packwright, started in the root, each show a window on its display;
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
root=$work/root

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
trap unmount_all EXIT
bind() {  # SOURCE TARGET_IN_ROOT [OPTIONS]
  mount ${3:+-o "$3"} --bind "$1" "$root$2"
  mounted+=("$root$2")
}

say "a fresh copy of the clean root in $root"
rm -rf "$root"
cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
bind /dev /dev
bind /dev/pts /dev/pts
# The downloaded packages outlive the root, so that a second run fetches
# only what changed on the mirror.
mkdir -p "$work/archives/partial"
bind "$work/archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

say "apt-get install ./$(basename "$deb")"
in_root apt-get update > "$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "apt-get update failed"; }
in_root sh -c "cd /tmp && apt-get install -y ./$(basename "$deb")" >> "$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log"; fail "apt-get install of the package failed"; }
in_root dpkg -s yx40-kit | grep -q '^Status: install ok installed' || fail "yx40-kit is not installed"

in_root useradd -m -s /bin/bash dev
# A plain user's shell with no display and no Qt platform chosen.
as_dev() { chroot --userspec=dev:dev "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin \
  HOME=/home/dev LANG=C.UTF-8 /bin/bash -c "cd ~ && $1"; }

say "the tools start"
as_dev 'assetbench --version' > "$work/version.txt" 2>&1 || { cat "$work/version.txt"; fail "assetbench --version failed"; }
grep -q '[0-9]\.[0-9]' "$work/version.txt" || fail "assetbench --version printed: $(cat "$work/version.txt")"
as_dev 'assetbench card create --maker toshiba --model DI_16M card.smc &&
  assetbench card format --image card.smc && assetbench card info --image card.smc' > "$work/card.txt" 2>&1 ||
  { cat "$work/card.txt"; fail "assetbench card create/format/info failed"; }
grep -q "TOSHIBA" "$work/card.txt" || { cat "$work/card.txt"; fail "card info shows no Toshiba card"; }
for tool in packwright stampwright yxconsole; do
  as_dev "$tool --help" > "$work/$tool-help.txt" 2>&1 || { cat "$work/$tool-help.txt"; fail "$tool --help failed"; }
  grep -qi "usage" "$work/$tool-help.txt" || fail "$tool --help printed no usage: $(head -n 3 "$work/$tool-help.txt")"
done
rc=0
as_dev 'assetbench' > "$work/nodisplay.out" 2> "$work/nodisplay.err" || rc=$?
[ "$rc" = 1 ] || fail "assetbench with no display exited $rc (want 1): $(cat "$work/nodisplay.err")"
grep -qF "no display: set DISPLAY, or use a command (see --help)" "$work/nodisplay.err" ||
  fail "assetbench with no display printed: $(cat "$work/nodisplay.err")"

say "the template, built by the user against the installed kit"
as_dev 'cp -r /usr/share/yx40/template template &&
  cmake -S template -B template/build -G Ninja &&
  ninja -C template/build' > "$work/template.log" 2>&1 || { tail -n 40 "$work/template.log"; fail "the template does not build"; }
as_dev 'cd template && cp build/template.smc run.smc &&
  build/template --card run.smc --ticks 2000 --screenshot screen.png' > "$work/run.txt" 2>&1 ||
  { cat "$work/run.txt"; fail "the template does not run"; }
grep -qx "template: picture and sound from the card" "$work/run.txt" || fail "the template printed: $(cat "$work/run.txt")"
[ -s "$root/home/dev/template/screen.png" ] || fail "the template left no screenshot"
python3 "$here/check_screen.py" "$root/home/dev/template/screen.png" "$root/home/dev/template/picture.bmp" ||
  fail "wrong screenshot"

say "a C program built with pkg-config against the installed kit"
cp "$here/../pkgconfig/hello.c" "$here/../pkgconfig/build_and_run.sh" "$root/tmp/"
chmod a+r "$root/tmp/hello.c" "$root/tmp/build_and_run.sh"
as_dev 'mkdir -p pkgconfig && sh /tmp/build_and_run.sh /tmp/hello.c pkgconfig' > "$work/pkgconfig.log" 2>&1 ||
  { cat "$work/pkgconfig.log"; fail "the pkg-config build does not run"; }

# The desktop programs' windows, drawn on an X server of this machine: the
# program loads its window module and Qt's X plugin from the package.
xvfb_pid=
stop_display() { [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null || true; }; }
trap 'stop_display; unmount_all' EXIT
visible_window() { DISPLAY=$display xdotool search --onlyvisible --name . > /dev/null 2>&1; }
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
  say "the desktop programs open their windows on an X display"
  for n in $(seq $((100 + $$ % 100)) 299); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  display=:$n
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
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
      DISPLAY="$display" timeout 60 "$tool" > "$work/$tool-window.log" 2>&1 &
    pid=$!
    end=$((SECONDS + 30))
    until visible_window; do
      kill -0 "$pid" 2> /dev/null || { cat "$work/$tool-window.log"; fail "$tool ended without a window"; }
      [ $SECONDS -lt $end ] || { kill "$pid"; cat "$work/$tool-window.log"; fail "$tool showed no window in 30s"; }
      sleep 0.2
    done
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    end=$((SECONDS + 10))
    while visible_window && [ $SECONDS -lt $end ]; do sleep 0.2; done
  done
else
  say "(no Xvfb or xdotool here: the windows are left out)"
fi

if in_root sh -c 'command -v arm-none-eabi-gcc' > /dev/null; then
  say "the template cross-built with the installed toolchain file"
  as_dev 'cmake -S template -B template/build-arm -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/yx40/toolchain-arm-none-eabi.cmake &&
    ninja -C template/build-arm' > "$work/template-arm.log" 2>&1 ||
    { tail -n 40 "$work/template-arm.log"; fail "the ARM template does not build"; }
  [ -s "$root/home/dev/template/build-arm/template.gxf" ] || fail "the ARM build made no template.gxf"
else
  say "(no arm-none-eabi-gcc in the root: the ARM template is left out)"
fi
say "the package installs and works on a clean Debian 12"
