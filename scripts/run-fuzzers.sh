#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS each, two at a time, starting
# from the committed seeds (tests/fuzz-seeds/NAME); any crash, leak or
# time-out fails the run. Crash inputs are kept in the work folder printed
# with the failure.
set -euo pipefail
dir=$1
seconds=${2:-10}
seeds_root=$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz-seeds
work=$(mktemp -d)
targets=()
for f in "$dir"/*; do
  [ -f "$f" ] && [ -x "$f" ] && targets+=("$f")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $dir" >&2
  exit 1
fi

fail=0
run_one() {
  local f=$1 name
  name=$(basename "$f")
  mkdir -p "$work/$name/corpus"
  local seeds=()
  [ -d "$seeds_root/$name" ] && seeds=("$seeds_root/$name")
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$work/$name/" "$work/$name/corpus" "${seeds[@]}" > "$work/$name.log" 2>&1
}

report() {
  local pid=$1 name=$2
  if wait "$pid"; then
    echo "fuzz: $name ok"
  else
    echo "fuzz: $name failed (inputs in $work/$name):"
    tail -40 "$work/$name.log"
    fail=1
  fi
}

pids=()
names=()
for f in "${targets[@]}"; do
  run_one "$f" &
  pids+=($!)
  names+=("$(basename "$f")")
  if [ ${#pids[@]} -eq 2 ]; then
    for i in 0 1; do report "${pids[$i]}" "${names[$i]}"; done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do report "${pids[$i]}" "${names[$i]}"; done
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
