#!/usr/bin/env bash
# packwright make against tar -cf on the same tree, in the same run.
#
# Builds a tree of 2000 files totalling 200 MiB (40 folders of 50 files,
# sizes spread from 4 KiB to about 200 KiB), warms the page cache, then
# times each writer three times and keeps the best. Prints both times, the
# ratio packwright / tar and the peak resident memory of each.
#
# usage: bench/packwright/make_vs_tar.sh [PACKWRIGHT_BINARY] [WORK_DIR]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
packwright="${1:-$root/build/bin/packwright}"
work="${2:-$(mktemp -d /tmp/packwright-bench.XXXXXX)}"
[ -x "$packwright" ] || { echo "no packwright at $packwright (build it, or pass its path)"; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time, Debian package 'time')"; exit 2; }

tree="$work/tree"
if [ ! -f "$tree/.complete" ]; then
  rm -rf "$tree"
  total=0
  for d in $(seq -w 0 39); do
    mkdir -p "$tree/group$d/sub"
    for f in $(seq -w 0 49); do
      # 4 KiB .. 205 KiB, averaging 100 KiB over the 50 files of a folder.
      size=$(( 4096 + ((10#$f * 37 + 10#$d * 11) % 50) * 4208 ))
      where="$tree/group$d"; [ $((10#$f % 2)) -eq 1 ] && where="$where/sub"
      head -c "$size" /dev/urandom > "$where/file$f.dat"
      total=$((total + size))
    done
  done
  echo "$total" > "$tree/.complete"
fi
bytes=$(cat "$tree/.complete")
files=$(find "$tree" -type f -name '*.dat' | wc -l)
echo "tree: $files files, $((bytes / 1048576)) MiB in $tree"
cat $(find "$tree" -type f) > /dev/null  # warm the cache for both writers

# best_of CMD...: best wall time in seconds and peak RSS (KiB) of 3 runs.
best_of() {
  local best="" peak=0
  for _ in 1 2 3; do
    local start end t m
    start=$(date +%s.%N)
    /usr/bin/time -o "$work/time.txt" -f '%M' "$@" > /dev/null 2> /dev/null
    end=$(date +%s.%N)
    t=$(awk "BEGIN{print $end - $start}")
    m=$(tail -1 "$work/time.txt")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak"
}

read -r tar_t tar_m < <(best_of tar -cf "$work/out.tar" -C "$tree" .)
read -r pw_t pw_m < <(best_of "$packwright" make --app bench --version 1.0 --title bench \
  --developer bench --date 2024-01-01 "$tree" -o "$work/out.fpk")
"$packwright" list "$work/out.fpk" > /dev/null

echo "tar -cf:         ${tar_t} s, peak ${tar_m} KiB"
echo "packwright make: ${pw_t} s, peak ${pw_m} KiB"
awk "BEGIN{ if ($tar_t > 0) printf \"ratio packwright/tar: %.2f\n\", $pw_t / $tar_t;
            else print \"ratio packwright/tar: tar too fast to time\" }"
echo "package size: $(stat -c %s "$work/out.fpk") bytes, tar size: $(stat -c %s "$work/out.tar") bytes"
