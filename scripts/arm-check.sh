#!/usr/bin/env bash
# Compiles every device source for the console's processor, so the library
# stays portable: no host-only headers or calls under yxlib/src.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${ARM_CXX:-arm-none-eabi-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flags=(-mcpu=arm920t -marm -fno-exceptions -fno-rtti -std=c++20 -O2 -Wall -Wextra -Werror
       -I"$root/yxlib/include" -I"$root/yxlib/src" -I"$root/yxlib/port/include")
# Sources that need a third-party stack's headers declare them in a file
# next to them (arm-check.flags), one flag per line.
fail=0
count=0
while IFS= read -r src; do
  extra=()
  dir=$(dirname "$src")
  [ -f "$dir/arm-check.flags" ] && mapfile -t extra < "$dir/arm-check.flags"
  [ -f "$dir/arm-check.skip" ] && grep -qx "$(basename "$src")" "$dir/arm-check.skip" && continue
  count=$((count + 1))
  if ! "$cxx" "${flags[@]}" "${extra[@]}" -c "$src" -o "$out/$(echo "$src" | tr / _).o"; then
    echo "arm-check: $src does not compile for ARM" >&2
    fail=1
  fi
done < <(find "$root/yxlib/src" -name '*.cpp' | sort)
if [ $fail -ne 0 ]; then exit 1; fi
echo "arm-check: $count device sources compile for arm920t"
