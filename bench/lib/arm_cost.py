"""The console's processor: instructions per unit of work of the library's
hot paths, counted by qemu in instruction-count mode (-icount shift=0, one
nanosecond of machine time per instruction), next to the eight-register
LDM/STM copy and fill measured in the same program (bench/arm/cost_arm.cpp).
The counts are the same in every run, so one run is all the rounds.

The goals are set for the console's speed: about 31 million instructions a
second, 33 ms a frame.
"""
import os
import re
import shutil
import subprocess

from .rows import Row

CONSOLE_IPS = 31e6
MIX_BUDGET = 0.05 * CONSOLE_IPS / 22050  # instructions per frame for 4-channel mixing
MUSIC_BUDGET = 0.15 * CONSOLE_IPS / (16 * 22050)  # per voice and frame: 16 voices in 15% of the processor

PX, BYTE, GLYPH, FRAME, ENTRY = "instr/px", "instr/byte", "instr/glyph", "instr/frame", "instr/entry"

# work, key, unit, limit key (a ratio goal is set against it), goal, at most
ROWS = [
    ("full-screen YxRectFill", "fill8", PX, "limit.fill8", 1 / 1.5, None),
    ("full-screen YxRectFill16", "fill16", PX, "limit.fill16", 1 / 1.5, None),
    ("full-screen YxBitBlt", "blit8", PX, "limit.copy8", 1 / 1.5, None),
    ("full-screen YxBitBlt16", "blit16", PX, "limit.copy16", 1 / 2, None),
    ("full-screen YxBitLRBlt", "lr8", PX, "limit.copy8", None, 1.5),
    ("full-screen YxBitLRBlt16", "lr16", PX, "limit.copy16", None, None),
    ("full-screen YxBitUDBlt", "ud8", PX, "limit.copy8", None, 1.5),
    ("full-screen YxBitUDBlt16", "ud16", PX, "limit.copy16", None, None),
    ("full-screen YxTransBlt", "trans8", PX, None, None, 3),
    ("full-screen YxTransLRBlt", "translr8", PX, None, None, 3),
    ("full-screen YxTransUDBlt", "transud8", PX, None, None, 3),
    ("full-screen YxTransBlt16", "trans16", PX, None, None, None),
    ("full-screen YxTransLRBlt16", "translr16", PX, None, None, None),
    ("full-screen YxTransUDBlt16", "transud16", PX, None, None, None),
    ("32 x 32 YxBitBlt (a sprite, call included)", "sprite32.plain8", PX, None, None, 1.5),
    ("32 x 32 YxTransBlt (a sprite, call included)", "sprite32.trans8", PX, None, None, 4),
    ("32 x 32 YxBitBlt16", "sprite32.plain16", PX, None, None, None),
    ("32 x 32 YxTransBlt16", "sprite32.trans16", PX, None, None, None),
    ("16 x 16 YxBitBlt", "sprite16.plain8", PX, None, None, None),
    ("16 x 16 YxTransBlt", "sprite16.trans8", PX, None, None, None),
    ("16 x 16 YxBitBlt16", "sprite16.plain16", PX, None, None, None),
    ("16 x 16 YxTransBlt16", "sprite16.trans16", PX, None, None, None),
    ("YxCharOut, English 8 x 16", "text.eng8", GLYPH, None, None, None),
    ("YxCharOut, Korean 16 x 16", "text.kor8", GLYPH, None, None, None),
    ("YxCharOut16, English 8 x 16", "text.eng16", GLYPH, None, None, None),
    ("YxCharOut16, Korean 16 x 16", "text.kor16", GLYPH, None, None, None),
    ("Hangul syllable composition (its glyph parts)", "text.compose", "instr/syllable", None, None, None),
] + [
    (f"PCM mixing, {n} channel{'s' if n > 1 else ''}, {fmt}", f"mix.{fmt}.{n}", FRAME, None, None,
     MIX_BUDGET if n == 4 and fmt.startswith("stereo") else None)
    for fmt in ("mono8", "mono16", "stereo8", "stereo16") for n in (1, 2, 3, 4)
] + [
    (f"music, one of 16 voices, {fmt}", f"music.{key}", "instr/voice-frame", None, None,
     MUSIC_BUDGET)
    for fmt, key in (("mono", "mono"), ("stereo, centred", "stereo"), ("stereo, panned", "stereo_panned"))
] + [
    ("ECC encode of a 256-byte half", "ecc.encode", "instr/half", None, None, None),
    ("ECC check of a clean 256-byte half", "ecc.decode", "instr/half", None, None, None),
    ("64 KiB written through the file API", "file.write", BYTE, None, None, None),
    ("64 KiB read through the file API", "file.read", BYTE, None, None, None),
    ("listing a folder of 100 entries, 8 a call", "list.100", ENTRY, None, None, None),
    ("listing a folder of 1000 entries, 8 a call", "list.1000", ENTRY, "list.100", None, None),
    ("kernel task-switch pair", "kernel.switch_pair", "instr/pair", None, None, None),
    ("resource hand-off", "kernel.handoff", "instr/hand-off", None, None, None),
    ("a store the stack guard carries out (heap block below a thread's stack)", "kernel.guarded_store",
     "instr/store", None, None, None),
]

LIMIT_NAMES = {"limit.fill8": "STM fill", "limit.fill16": "STM fill", "limit.copy8": "LDM/STM copy",
               "limit.copy16": "LDM/STM copy", "list.100": "per entry of 100"}


def arm_build_dir(build):
    """The ARM tree next to the host build: YX_ARM_BUILD, else build-arm/."""
    return os.environ.get("YX_ARM_BUILD") or os.path.join(os.path.dirname(os.path.abspath(build)), "build-arm")


def run_probe(elf):
    """{key: instructions per unit}, or raises RuntimeError with the reason."""
    argv = ["qemu-system-arm", "-M", "versatilepb", "-m", "128M", "-display", "none", "-monitor", "none",
            "-serial", "stdio", "-semihosting-config", "enable=on,target=native", "-icount", "shift=0",
            "-kernel", elf]
    out = subprocess.run(argv, capture_output=True, text=True, timeout=600, env=dict(os.environ, QEMU_AUDIO_DRV="none"))
    errors = re.findall(r"^cost-error (.*)$", out.stdout, re.M)
    if errors:
        raise RuntimeError("; ".join(errors))
    if "cost-end" not in out.stdout:
        raise RuntimeError(f"the probe stopped early (status {out.returncode}): {out.stderr.strip()[-300:]}")
    return {k: float(v) for k, v in re.findall(r"^cost (\S+) (\S+)$", out.stdout, re.M)}


def arm(build, work, rounds):
    rows = []
    for work_name, key, unit, limit, goal, at_most in ROWS:
        row = Row(f"ARM: {work_name}", goal, unit=unit, at_most=at_most)
        row.key, row.limit = key, limit
        row.peer_name = LIMIT_NAMES.get(limit, "")
        rows.append(row)
    elf = os.path.join(arm_build_dir(build), "bin", "cost_arm.elf")
    why = ""
    if not shutil.which("qemu-system-arm"):
        why = "qemu-system-arm is not installed"
    elif not os.path.exists(elf):
        why = f"{elf} is not built (bench/run.sh builds it in the ARM tree)"
    if why:
        for row in rows:
            row.cannot_start = why
        return rows + demo_frames(build, work)
    try:
        counts = run_probe(elf)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        for row in rows:
            row.failure = str(e)
        return rows + demo_frames(build, work)
    for row in rows:
        if row.key not in counts:
            row.note = "not counted by this probe"
            continue
        row.add_count(counts[row.key], counts.get(row.limit) if row.limit else None)
        flash = counts.get(row.key + ".flash")
        if flash is not None:
            row.note = f"of it the flash emulation of the card: {flash:.1f} {row.unit}"
    return rows + demo_frames(build, work)


def demo_frames(build, work):
    """The sample game's demo run on the emulated board through yxarm (its
    figures: instructions between two flips, idle time left out), from a
    copy of its card with its key script. Every frame is to fit 33 ms.
    A frame counts every thread's work between its two flips: while the
    game saves its high score, the saving thread's work in the game loop's
    sleep is in the frames it spans."""
    median = Row("ARM: a frame of hello_yx40, median", unit="instr/frame")
    worst = Row("ARM: a frame of hello_yx40, maximum", unit="instr/frame", at_most=0.033 * CONSOLE_IPS)
    rows = [median, worst]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    yxarm = os.path.join(build, "bin", "yxarm")
    card = os.path.join(build, "examples", "hello_yx40", "card.smc")
    elf = os.path.join(arm_build_dir(build), "bin", "hello_yx40.elf")
    missing = [p for p in (yxarm, card, elf) if not os.path.exists(p)]
    if missing or not shutil.which("qemu-system-arm"):
        for row in rows:
            row.cannot_start = "not built: " + ", ".join(missing) if missing else "qemu-system-arm is not installed"
        return rows
    copy = os.path.join(work, "hello.smc")
    shutil.copyfile(card, copy)
    out = subprocess.run([yxarm, elf, "--card", copy, "--keys", os.path.join(root, "examples", "hello_yx40", "demo.keys"),
                          "--speed", "max"], capture_output=True, text=True, timeout=600,
                         env=dict(os.environ, TMPDIR=work))
    found = re.search(r"instructions per frame .*?: median (\d+), 95th percentile \d+, maximum (\d+)", out.stderr)
    if out.returncode != 0 or not found:
        for row in rows:
            row.failure = f"yxarm exited with {out.returncode}: {out.stderr.strip()[-300:]}"
        return rows
    median.add_count(float(found.group(1)))
    worst.add_count(float(found.group(2)))
    frames = re.search(r"(\d+) frames flipped", out.stderr)
    if frames:
        median.note = f"{frames.group(1)} frames of the demo run (examples/hello_yx40/demo.keys)"
    worst.note = ("every thread's work between two flips, idle time left out: the frames drawn while the "
                  "high score is saved include the lower-priority saving thread's work in the game's sleep")
    return rows
