"""A row of the benchmark table: one piece of work timed on our side and on
its peer's round by round, and how the table prints it."""
import statistics


class Row:
    def __init__(self, work, goal=None, every=False):
        self.work, self.goal, self.every = work, goal, every
        self.ours, self.peer, self.ratios = [], [], []
        self.peer_name = ""
        self.note = ""
        self.failure = ""

    def add(self, ours_s, peer_s):
        self.ours.append(ours_s)
        self.peer.append(peer_s)
        self.ratios.append(peer_s / ours_s if ours_s > 0 else float("inf"))

    def judged_ratio(self):
        return min(self.ratios) if self.every else statistics.median(self.ratios)

    def verdict(self):
        if self.failure:
            return "OUTPUT DIFFERS"
        if not self.ratios:
            return "not run"
        if self.goal is None:
            return "-"
        return "met" if self.judged_ratio() >= self.goal else "MISSED"


def seconds_text(s):
    if s >= 1:
        return f"{s:.2f} s"
    if s >= 1e-3:
        return f"{s * 1e3:.1f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.1f} us"
    return f"{s * 1e9:.1f} ns"


def print_table(rows):
    head = ("work", "ours", "peer or limit", "ratio (min..max)", "goal", "verdict")
    lines = []
    for r in rows:
        if r.ratios:
            ratio = f"{statistics.median(r.ratios):.2f} ({min(r.ratios):.2f}..{max(r.ratios):.2f})"
            ours = seconds_text(statistics.median(r.ours))
            peer = f"{seconds_text(statistics.median(r.peer))} {r.peer_name}"
        else:
            ratio, ours, peer = "", "", r.peer_name
        goal = "" if r.goal is None else f">= {r.goal:g}" + (" every" if r.every else "")
        lines.append((r.work, ours, peer, ratio, goal, r.verdict()))
    widths = [max(len(x[i]) for x in lines + [head]) for i in range(len(head))]
    fmt = " | ".join("{:<%d}" % w for w in widths)
    print(fmt.format(*head))
    print("-+-".join("-" * w for w in widths))
    for line in lines:
        print(fmt.format(*line))
    for r in rows:
        if r.failure:
            print(f"  {r.work}: {r.failure}")
        elif r.note:
            print(f"  {r.work}: {r.note}")


