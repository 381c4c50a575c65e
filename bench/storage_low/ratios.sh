#!/bin/sh
# Runs the lower storage benchmarks and prints each one as a ratio to its
# physical limit (higher is better; 1.0 is as fast as the limit).
#   bench/storage_low/ratios.sh [BUILD_DIR]
set -e
build=${1:-build}
out=$(mktemp)
"$build/bench/storage_low_bench" --benchmark_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true > "$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
def ratio(name, limit):
    print("%-26s %.2f  (%s)" % (name, runs[limit] / runs[name], "vs " + limit))
ratio("BM_EccEncode256", "BM_Memcpy256")
ratio("BM_EccDecode256", "BM_Memcpy256")
ratio("BM_SectorWriteReadDriver", "BM_SectorWriteReadPwrite")
PY
rm -f "$out"
