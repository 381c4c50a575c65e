#!/usr/bin/env python3
"""Runs graphics_bench and prints each full-screen drawing call against the
C library doing the same bytes in the same run:

    RESULT <name> <ours_seconds> <peer_seconds> <ratio>

with ratio = peer time / our time (1.0: as fast as memset or memcpy). The
fills are compared with memset, the blits with memcpy. Exits non-zero when a
case reported wrong bytes or did not run.

usage: ratios.py [BUILD_DIR]   (default: build)"""
import json
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
proc = subprocess.run([f"{build}/bench/graphics_bench", "--benchmark_format=json",
                       "--benchmark_filter=Memcpy|Memset|RectFill|UDBlt|BitBlt|TransBlt",
                       "--benchmark_min_time=0.2"],
                      capture_output=True, text=True)
if proc.returncode != 0:
    sys.stderr.write(proc.stderr)
    sys.exit(1)
runs = {b["name"]: b for b in json.loads(proc.stdout)["benchmarks"]}

failed = [name for name, b in runs.items() if b.get("error_occurred")]
for name in failed:
    print(f"graphics_bench: {name}: {runs[name].get('error_message', 'failed')}", file=sys.stderr)

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(b):
    return b["real_time"] * SCALE[b.get("time_unit", "ns")]


CASES = [("RectFill", "Memset"), ("BitBlt", "Memcpy"), ("TransBlt", "Memcpy"),
         ("BitUDBlt", "Memcpy"), ("TransUDBlt", "Memcpy")]
missing = False
for ours, peer in CASES:
    for depth in (8, 16):
        a, b = runs.get(f"BM_{ours}/{depth}"), runs.get(f"BM_{peer}/{depth}")
        if not a or not b or a.get("error_occurred") or b.get("error_occurred"):
            missing = True
            continue
        t_ours, t_peer = seconds(a), seconds(b)
        suffix = "16" if depth == 16 else ""
        print(f"RESULT Yx{ours}{suffix}_fullscreen {t_ours:.9f} {t_peer:.9f} {t_peer / t_ours:.3f}")
sys.exit(1 if failed or missing else 0)
