"""The rows of the benchmark table, one function per family.

Each function takes the build folder, a scratch folder of its own and the
number of rounds, and returns its rows. The goals are the figures the kit
promises; a row without a goal is there to be read.
"""
import filecmp
import os
import re
import shutil
import subprocess

from . import arm_cost
from .rows import Row
from .timing import CheckFailed, Side, command_rounds, gbench_rounds


def _tool(build, name):
    for folder in ("bin", "bench", "tests"):
        path = os.path.join(build, folder, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(f"{name} is not built in {build}")


def _run(*argv, **kw):
    return subprocess.run(list(argv), check=True, capture_output=True, **kw)


def _same_files(a, b, what):
    if not filecmp.cmp(a, b, shallow=False):
        raise CheckFailed(f"{what}: {a} differs from {b}")


# ---- device library against its physical limits -----------------------------

def storage_low(build, work, rounds):
    """The ECC rows give the cost of one 512-byte sector (two halves) on
    this PC, to be read as it is: a memcpy of cached bytes is no limit for
    ECC (a plain read pass over the same bytes reaches only half of its
    speed), so it stands beside them without a goal. The ECC goal is the
    ARM row's instruction count."""
    ecc = [Row("ECC encode per 512-byte sector (PC)"), Row("ECC check per 512-byte sector (PC)")]
    sector = Row("sector write+read, chip driver over the mapping", 0.3)
    for r in ecc:
        r.peer_name = "memcpy of its bytes"
    sector.peer_name = "memcpy"
    gbench_rounds(_tool(build, "storage_low_bench"),
                  [(ecc[0], "BM_EccEncode256K", "BM_Memcpy256K"),
                   (ecc[1], "BM_EccDecode256K", "BM_Memcpy256K"),
                   (sector, "BM_SectorWriteReadDriver", "BM_SectorWriteReadMapping")], rounds,
                  min_time=0.02, repetitions=5)
    sectors = 1024 // 2  # the benchmarks code 1024 halves
    for r in ecc:
        r.ours = [t / sectors for t in r.ours]
        r.peer = [t / sectors for t in r.peer]
    return ecc + [sector]


def graphics(build, work, rounds):
    table = [("full-screen YxRectFill", 0.5, "BM_RectFill/8", "BM_Memset/8", "memset"),
            ("full-screen YxRectFill16", 0.5, "BM_RectFill/16", "BM_Memset/16", "memset"),
            ("YxBitUDBlt", 0.25, "BM_BitUDBlt/8", "BM_Memcpy/8", "memcpy"),
            ("YxBitUDBlt16", 0.25, "BM_BitUDBlt/16", "BM_Memcpy/16", "memcpy"),
            ("YxTransUDBlt", 0.25, "BM_TransUDBlt/8", "BM_Memcpy/8", "memcpy"),
            ("YxTransUDBlt16", 0.25, "BM_TransUDBlt/16", "BM_Memcpy/16", "memcpy"),
            ("YxBitBlt 8-bit", 0.5, "BM_BitBlt/8", "BM_Memcpy/8", "memcpy"),
            ("YxBitBlt16", 0.5, "BM_BitBlt/16", "BM_Memcpy/16", "memcpy"),
            ("YxTransBlt 8-bit", 0.25, "BM_TransBlt/8", "BM_Memcpy/8", "memcpy")]
    rows, pairs = [], []
    for work_name, goal, ours, limit, peer in table:
        row = Row(work_name, goal)
        row.peer_name = peer
        rows.append(row)
        pairs.append((row, ours, limit))
    gbench_rounds(_tool(build, "graphics_bench"), pairs, rounds)
    return rows


def kernel(build, work, rounds):
    row = Row("kernel task-switch pair")
    row.peer_name = "bare context pair"
    gbench_rounds(_tool(build, "kernel_bench"), [(row, "BM_TaskSwitchPair", "BM_BareContextPair")], rounds)
    return [row]


# ---- the card command line against mtools -----------------------------------

def _fresh_copy(template, target):
    return lambda: shutil.copyfile(template, target)


def _fresh_folder(folder):
    """A setup that leaves `folder` empty."""
    def setup():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    return setup


def card_vs_mcopy(build, work, rounds):
    ab = _tool(build, "assetbench")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    card_tpl, fat_tpl = os.path.join(work, "card.tpl"), os.path.join(work, "fat.tpl")
    card, fat = os.path.join(work, "card.smc"), os.path.join(work, "fat.img")
    _run(ab, "card", "create", "--maker", "samsung", "--model", "DI_64M", card_tpl, env=env)
    _run(ab, "card", "format", "--image", card_tpl, env=env)
    # A FAT16 volume of the same size as the card's.
    _run("mkfs.fat", "-F", "16", "-C", fat_tpl, "65536")

    big = os.path.join(work, "BIG.BIN")
    with open(big, "wb") as f:
        f.write(os.urandom(8 << 20))
    ours_back, peer_back = os.path.join(work, "ours.bin"), os.path.join(work, "peer.bin")
    large = Row("card put+get of an 8 MiB file (processes)", 0.5)
    large.peer_name = "mcopy"
    command_rounds(
        large,
        Side(["sh", "-c", f"'{ab}' card put --image '{card}' 'yx:\\' '{big}' && "
                          f"'{ab}' card get --image '{card}' 'yx:\\BIG.BIN' '{ours_back}'"],
             setup=_fresh_copy(card_tpl, card), check=lambda: _same_files(big, ours_back, "card get"), env=env),
        Side(["sh", "-c", f"mcopy -i '{fat}' '{big}' ::BIG.BIN && mcopy -n -i '{fat}' ::BIG.BIN '{peer_back}'"],
             setup=_fresh_copy(fat_tpl, fat), check=lambda: _same_files(big, peer_back, "mcopy")),
        rounds)

    # 200 files under the same 8.3 names on both sides: mcopy invents no
    # long names, the card stores none.
    small_dir = os.path.join(work, "small")
    os.makedirs(small_dir)
    names = [f"F{i:03d}.DAT" for i in range(200)]
    for n in names:
        with open(os.path.join(small_dir, n), "wb") as f:
            f.write(os.urandom(1024))
    paths = [os.path.join(small_dir, n) for n in names]

    def card_names():
        out = _run(ab, "card", "ls", "--image", card, "yx:\\", env=env).stdout.decode()
        return sorted(line.split()[-1] for line in out.splitlines() if line.strip().endswith(".DAT"))

    def fat_names():
        out = _run("mdir", "-b", "-i", fat, "::").stdout.decode()
        return sorted(os.path.basename(line.strip()) for line in out.splitlines() if line.strip())

    def expect(got, what):
        if got != names:
            raise CheckFailed(f"{what} lists {len(got)} of the 200 files")

    small = Row("card put of 200 x 1 KiB files (processes)", 0.5)
    small.peer_name = "mcopy"
    command_rounds(
        small,
        Side([ab, "card", "put", "--image", card, "yx:\\", *paths], setup=_fresh_copy(card_tpl, card),
             check=lambda: expect(card_names(), "card ls"), env=env),
        Side(["mcopy", "-i", fat, *paths, "::"], setup=_fresh_copy(fat_tpl, fat),
             check=lambda: expect(fat_names(), "mdir")),
        rounds)
    return [large, small, _card_linear(ab, env, card_tpl, card, work, rounds)] + _card_whole(ab, env, work, rounds)


def _same_trees(a, b, what):
    """Every file below a and b, by relative path and contents."""
    def files(root):
        out = {}
        for folder, _, names in os.walk(root):
            for n in names:
                path = os.path.join(folder, n)
                out[os.path.relpath(path, root).upper()] = path
        return out
    fa, fb = files(a), files(b)
    if sorted(fa) != sorted(fb):
        raise CheckFailed(f"{what}: {len(fa)} files against {len(fb)}")
    for rel, path in fa.items():
        _same_files(path, fb[rel], f"{what}: {rel}")


def _card_whole(ab, env, work, rounds):
    """A long put (64 MiB) on a 128 MB card, and a get of everything on a
    full card (that file and 2000 small files in 20 folders), each against
    mcopy on a FAT16 volume of the same size."""
    card_tpl, fat_tpl = os.path.join(work, "card128.tpl"), os.path.join(work, "fat128.tpl")
    card, fat = os.path.join(work, "card128.smc"), os.path.join(work, "fat128.img")
    _run(ab, "card", "create", "--maker", "samsung", "--model", "DI_128M", card_tpl, env=env)
    _run(ab, "card", "format", "--image", card_tpl, env=env)
    _run("mkfs.fat", "-F", "16", "-C", fat_tpl, "131072")
    tree = os.path.join(work, "TREE")
    big = os.path.join(tree, "LONG.BIN")
    os.makedirs(tree)
    with open(big, "wb") as f:
        f.write(os.urandom(64 << 20))
    for d in range(20):
        sub = os.path.join(tree, f"D{d:02d}")
        os.makedirs(sub)
        for i in range(100):
            with open(os.path.join(sub, f"F{i:03d}.DAT"), "wb") as f:
                f.write(os.urandom(2048))
    back = os.path.join(work, "back.bin")

    put = Row("card put of a 64 MiB file (processes)", 0.5)
    put.peer_name = "mcopy"

    def got_back(argv, what):
        def check():
            _run(*argv, back, env=env)
            _same_files(big, back, what)
        return check
    command_rounds(
        put,
        Side([ab, "card", "put", "--image", card, "yx:\\", big], setup=_fresh_copy(card_tpl, card),
             check=got_back([ab, "card", "get", "--image", card, "yx:\\LONG.BIN"], "card get"), env=env),
        Side(["mcopy", "-i", fat, big, "::LONG.BIN"], setup=_fresh_copy(fat_tpl, fat),
             check=got_back(["mcopy", "-n", "-i", fat, "::LONG.BIN"], "mcopy")),
        rounds)

    # The full card, once: the same tree on both sides.
    shutil.copyfile(card_tpl, card)
    shutil.copyfile(fat_tpl, fat)
    _run(ab, "card", "put", "--image", card, "-r", "yx:\\", *[os.path.join(tree, n) for n in sorted(os.listdir(tree))],
         env=env)
    _run("mcopy", "-s", "-i", fat, *[os.path.join(tree, n) for n in sorted(os.listdir(tree))], "::")
    ours_out, peer_out = os.path.join(work, "ours-get"), os.path.join(work, "peer-get")
    get = Row("card get -r of a full card, 64 MiB and 2000 files (processes)", 0.5)
    get.peer_name = "mcopy -s"
    command_rounds(
        get,
        Side([ab, "card", "get", "--image", card, "-r", "yx:\\", ours_out], setup=_fresh_folder(ours_out),
             check=lambda: _same_trees(tree, ours_out, "card get -r"), env=env),
        Side(["mcopy", "-s", "-n", "-i", fat, "::*", peer_out], setup=_fresh_folder(peer_out),
             check=lambda: _same_trees(tree, peer_out, "mcopy -s")),
        rounds)
    return [put, get]


def _card_linear(ab, env, card_tpl, card, work, rounds):
    """3000 files into one folder against 3 x 1000: 1.0 is linear."""
    def files(n):
        folder = os.path.join(work, f"linear{n}")
        os.makedirs(folder)
        for i in range(n):
            with open(os.path.join(folder, f"L{i:04d}.BIN"), "wb") as f:
                f.write(os.urandom(1024))
        return sorted(os.path.join(folder, x) for x in os.listdir(folder))

    def fresh():
        shutil.copyfile(card_tpl, card)
        _run(ab, "card", "mkdir", "--image", card, "yx:\\d", env=env)

    def listed(n):
        def check():
            out = _run(ab, "card", "ls", "--image", card, "yx:\\d", env=env).stdout.decode()
            if sum(1 for line in out.splitlines() if line.strip().endswith(".BIN")) != n:
                raise CheckFailed(f"card ls does not list the {n} files")
        return check

    row = Row("card put of 3000 files into one folder")
    row.peer_name = "3 x 1000 files"
    thousand, three_thousand = files(1000), files(3000)
    one = Side([ab, "card", "put", "--image", card, "yx:\\d", *thousand], setup=fresh, check=listed(1000), env=env)
    three = Side([ab, "card", "put", "--image", card, "yx:\\d", *three_thousand], setup=fresh,
                 check=listed(3000), env=env)
    command_rounds(row, three, one, rounds, peer_times=3)
    return row


# ---- the card protocol over a serial line -----------------------------------

def card_serial(build, work, rounds):
    """A put of one file through yxconsole. Over a bare pseudo-terminal the
    line has no speed of its own, so those rows stand against a raw copy of
    the same bytes without a goal (the PC pauses 10 ms after every file's
    size and the console answers each 32 KiB block before the next one
    comes). The paced row holds the line to 115200 baud, the console's
    wire, and sets the put against the wire's 11520 bytes a second."""
    rows = []
    for label, args, peer, goal, times in (
            ("4 MiB", ["--mib=4"], "raw pty copy", None, rounds),
            ("16 MiB", ["--mib=16"], "raw pty copy", None, rounds),
            ("256 KiB paced at 115200 baud", ["--kib=256", "--paced-baud=115200"], "11520 bytes/s", 0.9,
             min(rounds, 2))):
        row = Row(f"card put over the serial line, {label}", goal)
        row.peer_name = peer
        out = subprocess.run([_tool(build, "card_serial_bench"), f"--rounds={times}", *args],
                             capture_output=True, text=True, env=dict(os.environ, TMPDIR=work))
        pairs = re.findall(r"^round (\S+) (\S+)$", out.stderr, re.M)
        if out.returncode != 0 or not pairs:
            row.failure = f"card_serial_bench exited with {out.returncode}: {out.stderr.strip()[-300:]}"
        for ours, raw in pairs:
            row.add(float(ours), float(raw))
        rows.append(row)
    return rows


# ---- Packwright against tar ---------------------------------------------------

def _tree(root, folders, per_folder, size):
    for d in range(folders):
        sub = os.path.join(root, f"g{d:03d}")
        os.makedirs(sub)
        for i in range(per_folder):
            with open(os.path.join(sub, f"f{i:04d}.dat"), "wb") as f:
                f.write(os.urandom(size))


def _package_files(package):
    """(folder, name, contents) of every file entry of a package, read from
    the file itself (layout in tools/common/package/package.h; the bench
    trees have ASCII names only)."""
    with open(package, "rb") as f:
        data = f.read()
    at = 4 + 4 + 9 + 2 + 2 + 64 + 32 + 2 + 1 + 1
    at += 2 + int.from_bytes(data[at:at + 2], "little")
    count = int.from_bytes(data[at + 4:at + 8], "little")
    at += 8
    out = []

    def text():
        nonlocal at
        n = data[at]
        value = data[at + 1:at + 1 + n].split(b"\0")[0].decode("ascii")
        at += 1 + n
        return value

    for _ in range(count):
        kind = data[at:at + 1]
        at += 1
        if kind == b"2":
            break
        folder, name = text(), text()
        if kind == b"1":
            size = int.from_bytes(data[at:at + 4], "little")
            out.append((folder.lstrip("\\"), name, data[at + 4:at + 4 + size]))
            at += 4 + size
    return sorted(out)


def _tree_files(root):
    out = []
    for folder, _, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for f in files:
            with open(os.path.join(folder, f), "rb") as fh:
                out.append(("" if rel == "." else rel.replace("/", "\\"), f, fh.read()))
    return sorted(out)


def packwright(build, work, rounds):
    pw = _tool(build, "packwright")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    rows = []
    for label, folders, per_folder, size, goal in (("10,000 files of 1 KiB", 100, 100, 1024, 1.0),
                                                   ("32 files of 4 MiB", 4, 8, 4 << 20, 1.0)):
        tree = os.path.join(work, f"tree{size}")
        _tree(tree, folders, per_folder, size)
        expected = _tree_files(tree)
        subprocess.run(["cat"] + [os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs],
                       stdout=subprocess.DEVNULL)  # both sides start from a warm page cache
        package, archive = os.path.join(work, "out.fpk"), os.path.join(work, "out.tar")

        def check_package():
            if _package_files(package) != expected:
                raise CheckFailed("the package's files (names or contents) differ from the tree's")

        def check_archive():
            names = _run("tar", "-tf", archive).stdout.decode().split()
            if len([n for n in names if n.endswith(".dat")]) != len(expected):
                raise CheckFailed("tar holds another number of files")

        row = Row(f"packwright make, {label}", goal)
        row.peer_name = "tar -cf"
        command_rounds(row,
                       Side([pw, "make", "--app", "bench", "--version", "1.0", "--title", "bench",
                             "--developer", "bench", "--date", "2024-01-01", tree, "-o", package],
                            check=check_package, env=env),
                       Side(["tar", "-cf", archive, "-C", tree, "."], check=check_archive),
                       rounds)
        rows.append(row)
        shutil.rmtree(tree)
    return rows


# ---- conversions against sox and ImageMagick ----------------------------------

def conversions(build, work, rounds):
    wav = os.path.join(work, "in.wav")
    _run("sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "30", "sine", "200-4000", "pinknoise")
    sef, raw = os.path.join(work, "out.sef"), os.path.join(work, "out.raw")

    def same_samples():
        # The card form: "sef ", a 32-bit size, then the samples as unsigned
        # 16-bit words, which is what sox writes with -e unsigned-integer.
        with open(sef, "rb") as a, open(raw, "rb") as b:
            if a.read()[8:] != b.read():
                raise CheckFailed("the .sef samples differ from sox's unsigned raw samples")

    sound = Row("WAV to .sef, 30 s 16-bit stereo")
    sound.peer_name = "sox -e unsigned-integer"
    command_rounds(sound, Side([_tool(build, "sef_export_run"), wav, sef]),
                   Side(["sox", wav, "-t", "raw", "-e", "unsigned-integer", raw], check=same_samples), rounds)
    return [sound, _image_export(build, work, rounds), _quantize_export(build, work, rounds),
            _image_export_many(build, work, rounds)]


def _write_bmp(path, width, height):
    """An 8-bit BMP of 256 distinct colours; returns (palette, rows bottom-up)."""
    palette = bytes(c for i in range(256) for c in (i, (i * 7) % 256, 255 - i))
    rows = [bytes((x * 3 + y * 5 + (x * y >> 7)) % 256 for x in range(width)) for y in range(height)]
    table = b"".join(bytes((palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)) for i in range(256))
    pixels = b"".join(rows)  # width is a multiple of 4: no row padding
    offset = 14 + 40 + len(table)
    header = b"BM" + (offset + len(pixels)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
    info = b"".join(v.to_bytes(n, "little", signed=True) for v, n in (
        (40, 4), (width, 4), (height, 4), (1, 2), (8, 2), (0, 4), (len(pixels), 4), (2835, 4), (2835, 4),
        (256, 4), (0, 4)))
    with open(path, "wb") as f:
        f.write(header + info + table + pixels)
    return palette, rows


def _column_words(rows, width, height):
    """The picture as one frame of column words: column 0 first, each column
    bottom row first, four rows a word, the lowest row in the lowest byte."""
    out = bytearray()
    for x in range(width):
        column = bytes(rows[y][x] for y in range(height))
        out += column + bytes(-height % 4)
    return bytes(out)


def _image_export(build, work, rounds):
    width = height = 1024
    bmp, act = os.path.join(work, "in.bmp"), os.path.join(work, "std.act")
    palette, rows = _write_bmp(bmp, width, height)
    with open(act, "wb") as f:
        f.write(palette)  # the picture's own colours: remapping keeps every index
    expected = b"yxg " + (width * height).to_bytes(4, "little") + _column_words(rows, width, height)
    yxg, gray = os.path.join(work, "out.yxg"), os.path.join(work, "out.gray")

    def check_yxg():
        with open(yxg, "rb") as f:
            if f.read() != expected:
                raise CheckFailed("the .yxg differs from the picture's column words")

    def check_gray():
        if os.path.getsize(gray) != width * height:
            raise CheckFailed("convert wrote another number of pixels")

    row = Row("BMP to .yxg, 1024 x 1024 8-bit")
    row.peer_name = "convert to gray"
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    command_rounds(row,
                   Side([_tool(build, "assetbench"), "image", "export", "--palette", act, bmp, "-o", yxg],
                        check=check_yxg, env=env),
                   Side(["convert", bmp, "-depth", "8", "gray:" + gray], check=check_gray),
                   rounds)
    return row


def _write_bmp24(path, palette, rows, width, height):
    """The 24-bit form of an indexed picture: each pixel its palette colour
    moved by at most 1 in each channel, 27 shades of each colour. The
    colours of _write_bmp's palette lie at least 7 apart, so each pixel's
    nearest standard colour is still its own index."""
    shades = [(dr, dg, db) for dr in (-1, 0, 1) for dg in (-1, 0, 1) for db in (-1, 0, 1)]

    def clamp(v):
        return min(255, max(0, v))
    bgr = [[bytes((clamp(palette[3 * i + 2] + db), clamp(palette[3 * i + 1] + dg), clamp(palette[3 * i] + dr)))
            for (dr, dg, db) in shades] for i in range(256)]
    pixels = b"".join(b"".join(bgr[row[x]][(x * 31 + y * 17) % 27] for x in range(width))
                      for y, row in enumerate(rows))  # 3 * width is a multiple of 4: no padding
    offset = 14 + 40
    header = b"BM" + (offset + len(pixels)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
    info = b"".join(v.to_bytes(n, "little", signed=True) for v, n in (
        (40, 4), (width, 4), (height, 4), (1, 2), (24, 2), (0, 4), (len(pixels), 4), (2835, 4), (2835, 4),
        (0, 4), (0, 4)))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def _quantize_export(build, work, rounds):
    """--quantize of a 24-bit picture against the 8-bit export of the same
    picture: the nearest-colour search may cost at most as much again as
    the export itself. Both give the same file, checked against the
    picture's column words."""
    width = height = 2000
    bmp8, bmp24, act = (os.path.join(work, n) for n in ("q8.bmp", "q24.bmp", "q.act"))
    palette, rows = _write_bmp(bmp8, width, height)
    _write_bmp24(bmp24, palette, rows, width, height)
    with open(act, "wb") as f:
        f.write(palette)
    expected = b"yxg " + (width * height).to_bytes(4, "little") + _column_words(rows, width, height)
    out24, out8 = os.path.join(work, "q24.yxg"), os.path.join(work, "q8.yxg")

    def check(path):
        def run():
            with open(path, "rb") as f:
                if f.read() != expected:
                    raise CheckFailed(f"{os.path.basename(path)} differs from the picture's column words")
        return run

    row = Row("BMP to .yxg, 2000 x 2000 24-bit --quantize", 0.5)
    row.peer_name = "the same picture 8-bit"
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    ab = _tool(build, "assetbench")
    command_rounds(row,
                   Side([ab, "image", "export", "--quantize", "--palette", act, bmp24, "-o", out24],
                        check=check(out24), env=env),
                   Side([ab, "image", "export", "--palette", act, bmp8, "-o", out8], check=check(out8), env=env),
                   rounds)
    return row


def _image_export_many(build, work, rounds):
    """500 small pictures in one process against mogrify doing the same
    pictures into one folder."""
    count, width, height = 500, 64, 48
    pictures = os.path.join(work, "many")
    os.makedirs(pictures)
    act = os.path.join(work, "many.act")
    expected = None
    paths = []
    for i in range(count):
        path = os.path.join(pictures, f"p{i:03d}.bmp")
        palette, rows = _write_bmp(path, width, height)
        paths.append(path)
        if expected is None:
            expected = b"yxg " + (width * height).to_bytes(4, "little") + _column_words(rows, width, height)
    with open(act, "wb") as f:
        f.write(palette)
    ours_dir, peer_dir = os.path.join(work, "many-yxg"), os.path.join(work, "many-gray")

    def check_ours():
        for i in range(count):
            with open(os.path.join(ours_dir, f"p{i:03d}.yxg"), "rb") as f:
                if f.read() != expected:
                    raise CheckFailed(f"p{i:03d}.yxg differs from the picture's column words")

    def check_peer():
        for i in range(count):
            if os.path.getsize(os.path.join(peer_dir, f"p{i:03d}.gray")) != width * height:
                raise CheckFailed("mogrify wrote another number of pixels")

    row = Row(f"BMP to .yxg, {count} pictures of {width} x {height} in one run", 1.0)
    row.peer_name = "mogrify to gray"
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    command_rounds(row,
                   Side([_tool(build, "assetbench"), "image", "export", "--palette", act, *paths, "-o", ours_dir],
                        setup=_fresh_folder(ours_dir), check=check_ours, env=env),
                   Side(["mogrify", "-path", peer_dir, "-format", "gray", "-depth", "8", *paths],
                        setup=_fresh_folder(peer_dir), check=check_peer),
                   rounds)
    return row


# ---- the network over the dial-up link ------------------------------------------

def net(build, work, rounds):
    row = Row("TCP echo over PPP on a pty, 4 MiB")
    row.peer_name = "same bytes, pty, no PPP"
    script = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "net", "net_throughput.sh")
    for _ in range(max(1, rounds // 2)):
        out = subprocess.run(["sh", script, build], capture_output=True, text=True, env=dict(os.environ, TMPDIR=work))
        ppp = re.search(r"TCP over PPP:\s+(\d+) ms", out.stdout)
        raw = re.search(r"pty without PPP:\s+(\d+) ms", out.stdout)
        if out.returncode != 0 or not ppp or not raw:
            row.failure = f"net_throughput.sh exited with {out.returncode}: {(out.stderr or out.stdout).strip()[-300:]}"
            break
        row.add(int(ppp.group(1)) / 1e3, int(raw.group(1)) / 1e3)
    return [row]


FAMILIES = [("arm", arm_cost.arm), ("storage_low", storage_low), ("graphics", graphics), ("kernel", kernel),
            ("card", card_vs_mcopy), ("card_serial", card_serial), ("packwright", packwright),
            ("conversions", conversions), ("net", net)]
