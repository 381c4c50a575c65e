#!/usr/bin/env bash
# Installs the Debian packages the kit needs, only when something is missing.
# Usage: scripts/install-deps.sh [--with-gui-test]
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libsdl2-dev
  qt6-base-dev qt6-base-dev-tools
  imagemagick netpbm sox lame fluidsynth fluid-soundfont-gm mtools dosfstools fonts-nanum fonts-dejavu-core unifont
  qt6-translations-l10n xvfb openbox xdotool
  qemu-system-arm dpkg-dev time gpgv debian-archive-keyring xz-utils python3
)
# Without recommends (with them they take gigabytes): the ARM toolchain,
# the Linux guest of the pppd interop test (a kernel with ppp_async,
# busybox, pppd, qemu for x86-64), and lintian for the Debian package.
LEAN_PACKAGES=(gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib
  qemu-system-x86 linux-image-amd64 busybox-static ppp cpio lintian)

missing() {
  local out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
  done
  echo "${out[@]:-}"
}

apt_install() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 "$@"
}

need=$(missing "${PACKAGES[@]}")
need_lean=$(missing "${LEAN_PACKAGES[@]}")
if [ -n "$need$need_lean" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: $need $need_lean"
  $sudo apt-get update -o DPkg::Lock::Timeout=600
  [ -z "$need" ] || apt_install $need
  [ -z "$need_lean" ] || apt_install --no-install-recommends $need_lean
fi
