#!/usr/bin/env python3
"""Every benchmark of the kit against its peer or its physical limit, in one
table.

Each row gives both sides the same work in the same run, interleaved round
by round (ours, then the peer, then the peer, then ours ...), checks what
both produced, and prints the median of the rounds with its spread:

    work | ours | peer or limit | ratio (min..max) | goal | verdict

A ratio is the peer's time over ours: 1.0 is as fast as the peer, 0.5 half
as fast. A goal marked "every" must hold in each round, not only in the
median. A row whose output differs from its peer's (or from the reference), or
one whose side cannot start ("CANNOT START": not installed, not built),
fails the run: the exit status is then 1. The rows of the console's
processor ("ARM: ...") count instructions under qemu instead of timing. Missed goals are reported in the
table; with --strict they fail the run too.

usage: bench/run.py BUILD_DIR [--rounds N] [--only FAMILY] [--strict]
Scratch files go to TMPDIR and are removed at the end.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lib import cases  # noqa: E402  (the rows, one function per family)
from lib.rows import Row, print_table  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="",
                    help="run only the family named WORD, or else the families whose name contains WORD")
    ap.add_argument("--strict", action="store_true", help="a missed goal fails the run")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    scratch = tempfile.mkdtemp(prefix="yx-bench-")
    rows = []
    try:
        names = [f for f, _ in cases.FAMILIES]
        exact = args.only in names
        for family, run in cases.FAMILIES:
            if args.only and (family != args.only if exact else args.only not in family):
                continue
            started = time.monotonic()
            print(f"[{family}] ...", file=sys.stderr, flush=True)
            work_dir = os.path.join(scratch, family)
            os.makedirs(work_dir)
            try:
                family_rows = run(build, work_dir, args.rounds)
            except FileNotFoundError as e:
                row = Row(f"{family} (every row)")
                row.cannot_start = str(e)
                family_rows = [row]
            rows.extend(family_rows)
            shutil.rmtree(work_dir, ignore_errors=True)
            print(f"[{family}] {time.monotonic() - started:.1f} s", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    print(f"\n{cores} cores; ratio = peer time / our time (higher is faster); "
          f"median of {args.rounds} interleaved rounds\n")
    print_table(rows)
    failed = any(r.failure or r.cannot_start for r in rows)
    missed = any(r.verdict() == "MISSED" for r in rows)
    return 1 if failed or (args.strict and missed) else 0


if __name__ == "__main__":
    sys.exit(main())
