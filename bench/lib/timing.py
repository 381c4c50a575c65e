"""Timing both sides of a row round by round.

gbench_rounds: Google Benchmark programs that hold our code and its limit
(memcpy, memset, a bare context switch) as two benchmarks; each round runs
both in one process, and a benchmark that found its own output wrong
reports an error, which fails the row.

command_rounds: whole processes, ours and the peer's, each set up afresh
(untimed) before every timed run, alternating which goes first, and each
output checked after its run.
"""
import json
import re
import statistics
import subprocess
import time


class CheckFailed(Exception):
    """What a side produced differs from its peer's or from the reference."""


class CannotStart(Exception):
    """A side's program could not be started at all (not installed, not built)."""


def _benchmark_names(binary):
    out = subprocess.run([binary, "--benchmark_list_tests=true"], capture_output=True, text=True, check=True)
    return set(out.stdout.split())


def gbench_rounds(binary, pairs, rounds, min_time=0.1, extra=(), repetitions=1):
    """pairs: (row, ours, limit) with benchmark names; fills each row.
    With repetitions > 1 each round runs every benchmark that many times,
    the runs of all of them shuffled together, and takes each one's median,
    so both sides of a ratio meet the same moments of the machine."""
    present = _benchmark_names(binary)
    live = []
    for row, ours, limit in pairs:
        missing = [n for n in (ours, limit) if n not in present]
        if missing:
            row.note = "not in this build: " + ", ".join(missing)
        else:
            live.append((row, ours, limit))
    if not live:
        return
    names = sorted({n for _, a, b in live for n in (a, b)})
    pattern = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    for _ in range(rounds):
        shuffled = (f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true")
        try:
            out = subprocess.run([binary, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                                  f"--benchmark_min_time={min_time}", *(shuffled if repetitions > 1 else ()), *extra],
                                 capture_output=True, text=True)
        except OSError as e:
            for row, _, _ in live:
                row.cannot_start = f"{binary}: {e.strerror}"
            return
        if out.returncode != 0:
            for row, _, _ in live:
                row.failure = f"{binary} exited with {out.returncode}: {out.stderr.strip()[-300:]}"
            return
        runs = {}
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                runs.setdefault(b["name"], []).append(b)
        for row, ours, limit in live:
            bad = [r.get("error_message", "error") for n in (ours, limit) for r in runs[n] if r.get("error_occurred")]
            if bad:
                row.failure = "; ".join(bad)
                continue
            row.add(_median_seconds(runs[ours]), _median_seconds(runs[limit]))


def _median_seconds(runs):
    return statistics.median(_seconds(r) for r in runs)


def _seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


class Side:
    """One side of a command row: `setup` runs untimed before each run,
    `argv` is timed, `check` raises CheckFailed when the output is wrong."""

    def __init__(self, argv, setup=None, check=None, env=None):
        self.argv, self.setup, self.check, self.env = argv, setup, check, env

    def run_once(self):
        if self.setup:
            self.setup()
        start = time.perf_counter()
        try:
            out = subprocess.run(self.argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.env)
        except OSError as e:
            raise CannotStart(f"{self.argv[0]}: {e.strerror}") from e
        spent = time.perf_counter() - start
        if out.returncode == 127 and self.argv[0] == "sh":
            # The shell found no such program.
            raise CannotStart(out.stderr.decode(errors="replace").strip()[-300:])
        if out.returncode != 0:
            raise CheckFailed(f"{' '.join(self.argv)[:120]} exited with {out.returncode}: "
                              f"{out.stderr.decode(errors='replace').strip()[-300:]}")
        if self.check:
            self.check()
        return spent


def command_rounds(row, ours, peer, rounds, peer_times=1):
    """peer_times: the peer's run counts that many times (a linearity row
    sets 3000 files against three runs of 1000)."""
    try:
        ours.run_once(), peer.run_once()  # warm-up: caches, page cache, dynamic loader
        for i in range(rounds):
            if i % 2 == 0:
                a = ours.run_once()
                b = peer.run_once()
            else:
                b = peer.run_once()
                a = ours.run_once()
            row.add(a, b * peer_times)
    except CannotStart as e:
        row.cannot_start = str(e)
    except CheckFailed as e:
        row.failure = str(e)
