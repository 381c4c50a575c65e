"""A row of the benchmark table: one piece of work timed on our side and on
its peer's round by round, and how the table prints it."""
import statistics


class Row:
    """goal: the least ratio (peer / ours) the row must reach; at_most: the
    most our figure may be (a row counted in `unit`, such as instructions
    per pixel, rather than timed)."""

    def __init__(self, work, goal=None, every=False, unit=None, at_most=None):
        self.work, self.goal, self.every = work, goal, every
        self.unit, self.at_most = unit, at_most
        self.ours, self.peer, self.ratios = [], [], []
        self.peer_name = ""
        self.note = ""
        self.failure = ""
        self.cannot_start = ""  # why a side could not run at all

    def add(self, ours_s, peer_s):
        self.ours.append(ours_s)
        self.peer.append(peer_s)
        self.ratios.append(peer_s / ours_s if ours_s > 0 else float("inf"))

    def judged_ratio(self):
        return min(self.ratios) if self.every else statistics.median(self.ratios)

    def add_count(self, ours, limit=None):
        """A counted figure, with the limit it is set against when there is one."""
        self.ours.append(ours)
        if limit is not None:
            self.peer.append(limit)
            self.ratios.append(limit / ours if ours > 0 else float("inf"))

    def verdict(self):
        if self.cannot_start:
            return "CANNOT START"
        if self.failure:
            return "OUTPUT DIFFERS"
        if not self.ours:
            return "not run"
        if self.at_most is not None:
            return "met" if statistics.median(self.ours) <= self.at_most else "MISSED"
        if self.goal is None:
            return "-"
        if not self.ratios:
            return "not run"
        return "met" if self.judged_ratio() >= self.goal else "MISSED"

    def figure_text(self, v):
        return f"{v:.3f} {self.unit}" if self.unit else seconds_text(v)

    def goal_text(self):
        if self.at_most is not None:
            return f"<= {self.at_most:.4g} {self.unit or ''}".rstrip()
        if self.goal is None:
            return ""
        return f">= {self.goal:.3g}" + (" every" if self.every else "")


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
        ours = r.figure_text(statistics.median(r.ours)) if r.ours else ""
        if r.ratios:
            ratio = f"{statistics.median(r.ratios):.2f} ({min(r.ratios):.2f}..{max(r.ratios):.2f})"
            peer = f"{r.figure_text(statistics.median(r.peer))} {r.peer_name}"
        else:
            ratio, peer = "", r.peer_name
        lines.append((r.work, ours, peer, ratio, r.goal_text(), r.verdict()))
    widths = [max(len(x[i]) for x in lines + [head]) for i in range(len(head))]
    fmt = " | ".join("{:<%d}" % w for w in widths)
    print(fmt.format(*head))
    print("-+-".join("-" * w for w in widths))
    for line in lines:
        print(fmt.format(*line))
    for r in rows:
        if r.cannot_start:
            print(f"  {r.work}: {r.cannot_start}")
        elif r.failure:
            print(f"  {r.work}: {r.failure}")
        elif r.note:
            print(f"  {r.work}: {r.note}")


