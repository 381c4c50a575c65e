#!/usr/bin/env bash
# Makes the kit's Debian package from a configured host build and checks it:
#
#   check-deb.sh BUILD_DIR WORK_DIR
#
# the file is named yx40-kit_VERSION_ARCH.deb, declares its dependencies,
# holds the tools, libraries, headers, fonts, manual pages, the copyright
# file and the CMake package, passes lintian and names no build path; unpacked
# into a scratch root (dpkg -x), it builds and runs the template
# (check-install.sh against that root).
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() { echo "check-deb: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/yx40-kit_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "  $(basename "$deb"): $(stat -c %s "$deb") bytes"

# Each need is a dependency of its own, not one side of an alternative
# ("a | b"), which apt may satisfy with the other side.
depends=$(dpkg-deb -f "$deb" Depends)
for need in cmake ninja-build make g++ pkg-config python3 libpng-dev libqt6widgets6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ *(.*$//' | grep -qx "$need" ||
    fail "Depends does not name $need on its own: $depends"
done

# Debian's own checks: lintian finds no error (what it warns of is listed).
# It leaves scratch files behind (mldbm-*): they stay in the work folder.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian finds errors in $(basename "$deb")"; }
sed -n 's/^W: /  lintian warns: /p' "$work/lintian.log"

dpkg -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents.txt"
for path in /usr/bin/assetbench /usr/bin/stampwright /usr/bin/packwright /usr/bin/yxconsole \
            /usr/bin/yxnetpeer /usr/include/yx40/yxlib.h /usr/share/cmake/YX40/YX40Config.cmake \
            /usr/share/yx40/fonts/kor16.gft /usr/share/yx40/fonts/yx_font_eng.c \
            /usr/share/yx40/power-on.act /usr/share/yx40/toolchain-arm-none-eabi.cmake \
            /usr/share/yx40/template/CMakeLists.txt /usr/share/yx40/template/template.c \
            /usr/lib/yx40/tools/assetbench_window.so /usr/lib/yx40/tools/stampwright_window.so \
            /usr/lib/yx40/tools/packwright_window.so; do
  grep -qx "$path" "$work/contents.txt" || fail "the package has no $path"
done
grep -q '/libyxhost\.a$' "$work/contents.txt" || fail "the package has no libyxhost.a"
grep -q '/yxhost\.pc$' "$work/contents.txt" || fail "the package has no yxhost.pc"
grep -q '^/usr/share/doc/yx40-kit/reference/.*\.md$' "$work/contents.txt" || fail "the package has no reference pages"
for path in /usr/share/doc/yx40-kit/copyright /usr/share/doc/yx40-kit/changelog.gz; do
  grep -qx "$path" "$work/contents.txt" || fail "the package has no $path"
done
for tool in assetbench stampwright packwright yxconsole yxnetpeer yxarm; do
  grep -qx "/usr/share/man/man1/$tool.1.gz" "$work/contents.txt" || fail "the package has no manual page of $tool"
done

dpkg -x "$deb" "$work/root"
# Nothing installed names the trees the kit was built from (__FILE__
# strings, debug information).
source=$(cd "$here/../.." && pwd)
for tree in "$source" "$build"; do
  named=$(grep -rlF "$tree/" "$work/root" || true)
  [ -z "$named" ] || fail "these installed files name the build machine's $tree: $named"
done
"$here/check-install.sh" "$work/root/usr" "$work/template"
