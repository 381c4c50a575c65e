#!/usr/bin/env bash
# Builds everything and runs every test: the unit and GUI tests, the three
# programs on an X display (Xvfb with openbox), the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz
# target briefly, the ARM compile check of the device library, the
# library's tests on an emulated ARM board, and the kit as a user installs
# it: the template built against an install prefix and against the
# unpacked Debian package. Warnings are errors in all these builds.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${YX_FUZZ_SECONDS:-10}

step() { printf '\n==== %s (at %d s) ====\n' "$*" "$SECONDS"; }

step "dependencies"
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

step "reference documentation"
# Every public function, global and constant of yxlib/include carries a
# comment, and docs/reference holds what the headers give now.
python3 scripts/gen_reference.py --check

step "scratch space"
# The tests write card images of up to 128 MB into TMPDIR. The run keeps
# them in one folder of its own and after each step fails on anything a
# test left there: scratch that outlives its test fills the disk run after
# run. The folder sits under /tmp, not in the clone: its path stays short
# wherever the tree was cloned, and socket names and the paths the tests
# build inside it keep well within the system's limits.
scratch=$(mktemp -d /tmp/yx40-test.XXXXXX)
mkdir -p "$scratch/xdg"
chmod 700 "$scratch/xdg"
echo "  TMPDIR is $scratch"
# Kept when a step fails: a fuzz target's crash input is among them.
trap 'if [ $? -eq 0 ]; then rm -rf "$scratch"; else echo "test.sh: scratch files kept in $scratch" >&2; fi' EXIT
export TMPDIR="$scratch" XDG_RUNTIME_DIR="$scratch/xdg"
scratch_clean() {
  local left
  left=$(find "$scratch" -mindepth 1 -maxdepth 1 ! -name xdg -printf '  %f\n' | head -20)
  if [ -n "$left" ]; then
    printf 'test.sh: %s left files in TMPDIR (%s):\n%s\n' "$1" "$scratch" "$left" >&2
    exit 1
  fi
}
need_mb=2500
free_mb=$(( $(df -Pk . | awk 'NR == 2 { print $4 }') / 1024 ))
echo "  ${free_mb} MB free in $root (a whole run needs about ${need_mb} MB)"
if [ "$free_mb" -lt "$need_mb" ]; then
  echo "test.sh: only ${free_mb} MB free in $root; the builds and the tests need about ${need_mb} MB" >&2
  exit 1
fi
scratch_mb=1000
free_mb=$(( $(df -Pk "$scratch" | awk 'NR == 2 { print $4 }') / 1024 ))
if [ "$free_mb" -lt "$scratch_mb" ]; then
  echo "test.sh: only ${free_mb} MB free in /tmp; the tests' scratch files need about ${scratch_mb} MB" >&2
  exit 1
fi

step "build (build/)"
# Line tables only (-g1): a third less compile time than full debug
# information, and crash reports and profiles still name file and line.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_WERROR=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ninja -C build -j "$jobs"

step "tests"
ctest --test-dir build --output-on-failure -j "$jobs"
scratch_clean "the tests"

step "the programs on an X display (Xvfb and openbox)"
# Opens each program, switches every utility by keyboard and closes it;
# each wait inside is bounded, the whole run too.
timeout 300 tests/desktop/desktop_session.sh build
scratch_clean "the desktop run"

step "sanitizer build (build-asan/)"
# -O1 with line tables: quick to build, still readable reports.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" \
  -DCMAKE_CXX_FLAGS="-O1 -g1" -DYX_SANITIZE=ON -DYX_BUILD_BENCH=OFF -DYX_WERROR=ON
ninja -C build-asan -j "$jobs"
step "tests under ASan and UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
scratch_clean "the sanitizer tests"

step "fuzz targets (build-fuzz/, ${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYX_FUZZ=ON -DYX_BUILD_BENCH=OFF -DYX_WERROR=ON
ninja -C build-fuzz -j "$jobs" fuzzers
scripts/run-fuzzers.sh build-fuzz/fuzz "$fuzz_seconds"
scratch_clean "the fuzz targets"

step "ARM compile check"
scripts/arm-check.sh

step "ARM port under qemu-system-arm (build-arm/)"
cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-none-eabi.cmake -DYX_WERROR=ON
ninja -C build-arm -j "$jobs"
ctest --test-dir build-arm --output-on-failure -j "$jobs"
scratch_clean "the ARM tests"

step "the console's launcher on the ARM board (yxlaunch.elf)"
# The sample game's card with its GXF and FXE of this ARM build: booted,
# installed and hostile files refused (tests/launcher/launcher_e2e.sh).
cmake -S . -B build -DYX_HELLO_ARM_ELF="$root/build-arm/bin/hello_yx40.elf" > /dev/null
ninja -C build -j "$jobs" hello_card
tests/launcher/launcher_e2e.sh build/bin/yxarm build/bin/assetbench build/examples/hello_yx40 \
  examples/hello_yx40/demo.keys build-arm/bin/hello_yx40.elf
scratch_clean "the launcher checks"

step "documented option combinations configure (build-options/)"
mkdir -p build-options
for opts in "-DYX_BUILD_TOOLS=OFF" "-DYX_BUILD_TESTS=OFF" "-DYX_BUILD_BENCH=OFF" \
            "-DYX_BUILD_TOOLS=OFF -DYX_BUILD_TESTS=OFF -DYX_BUILD_BENCH=OFF"; do
  dir=build-options/$(echo "$opts" | tr -d ' =-' | tr 'A-Z' 'a-z')
  # shellcheck disable=SC2086  # the options are separate words
  cmake -S . -B "$dir" -G Ninja $opts > "$dir.log" 2>&1 || { cat "$dir.log"; echo "$opts: configure failed"; exit 1; }
  echo "  $opts: configures"
done

step "the installed kit: the template against an install prefix (build-install/)"
rm -rf build-install
cmake --install build --prefix build-install/prefix > /dev/null
cmake --install build-arm --prefix build-install/prefix > /dev/null
tests/install/check-install.sh build-install/prefix build-install/template

step "the Debian package, unpacked into a scratch root (build-install/deb/)"
cmake -S . -B build -DYX_ARM_BUILD_DIR="$root/build-arm" > /dev/null
tests/install/check-deb.sh build build-install/deb
scratch_clean "the install checks"

step "done"
echo "all tests passed"
