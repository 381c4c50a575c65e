#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS each, two at a time; any crash,
# leak or time-out fails the run.
set -euo pipefail
dir=$1
seconds=${2:-10}
[ -d "$dir" ] || { echo "no fuzz targets built"; exit 0; }
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
fail=0
pids=()
names=()
for f in "$dir"/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  mkdir -p "$corpus/$name"
  seeds=()
  [ -d "$(dirname "$0")/../tests/fuzz-seeds/$name" ] && seeds=("$(dirname "$0")/../tests/fuzz-seeds/$name")
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       "$corpus/$name" "${seeds[@]}" > "$corpus/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge 2 ]; then
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then echo "fuzz: ${names[$i]} failed:"; tail -40 "$corpus/${names[$i]}.log"; fail=1
      else echo "fuzz: ${names[$i]} ok"; fi
    done
    pids=(); names=()
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then echo "fuzz: ${names[$i]} failed:"; tail -40 "$corpus/${names[$i]}.log"; fail=1
  else echo "fuzz: ${names[$i]} ok"; fi
done
exit $fail
