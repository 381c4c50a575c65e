#!/usr/bin/env python3
"""Runs storage_fat_bench and prints each workbench case as a ratio to
mcopy doing the same in the same run (above 1: faster than mcopy), and the
logical-block rewrites per 1 KiB file.

usage: ratios.py [BUILD_DIR]   (default: build)"""
import json
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
out = subprocess.run([f"{build}/bench/storage_fat_bench", "--benchmark_format=json"],
                     check=True, capture_output=True, text=True).stdout
runs = {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}
for case, label in (("LargeFile", "8 MiB file written and read back"),
                    ("SmallFiles", "200 files of 1 KiB into one directory")):
    ours, peer = runs[f"BM_{case}_Yx"], runs[f"BM_{case}_Mcopy"]
    print(f"{label}: {ours['real_time']:.1f} ms, mcopy {peer['real_time']:.1f} ms, "
          f"ratio {peer['real_time'] / ours['real_time']:.2f}")
print(f"logical-block rewrites per 1 KiB file: {runs['BM_SmallFiles_Yx']['rewrites']:.2f}")
