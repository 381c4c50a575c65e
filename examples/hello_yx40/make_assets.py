#!/usr/bin/env python3
"""Makes the source assets of the hello_yx40 sample, the way an artist's
tools would hand them over:

    make_assets.py OUTDIR

OUTDIR/standard.act  the standard palette: 768 bytes, 256 red, green, blue
                     triples (a 6 x 6 x 6 colour cube, then 40 greys)
OUTDIR/sprites.bmp   a 256-colour BMP sprite sheet, 5 frames of 32 x 32 in
                     a row: the hero standing, the hero walking (3 frames),
                     and a star; index 0 is the transparent colour
OUTDIR/icon.bmp      the 32 x 32 program icon (the hero) for GXF and FXE
OUTDIR/blip.wav      the catch sound: 8-bit mono 11025 Hz, a quarter second

Everything is drawn with integer arithmetic, so the files are the same on
every machine; the kit's tools convert them (assetbench image export,
assetbench sound export).
"""
import struct
import sys
import wave

FRAME = 32
FRAMES = 5


# ---- the standard palette ------------------------------------------------

def cube(r, g, b):
    """Palette index of a colour of the 6 x 6 x 6 cube, components 0..5."""
    return 36 * r + 6 * g + b


def standard_palette():
    pal = []
    for i in range(216):
        pal.append((51 * (i // 36), 51 * (i // 6 % 6), 51 * (i % 6)))
    for i in range(1, 41):
        v = i * 255 // 41
        pal.append((v, v, v))
    assert len(set(pal)) == 256, "standard palette colours must be distinct"
    return pal


TRANSPARENT = cube(0, 0, 0)
BODY = cube(5, 3, 0)      # orange
SHADE = cube(4, 2, 0)     # darker orange
WHITE = cube(5, 5, 5)
PUPIL = 216 + 3           # dark grey (black is the transparent colour)
FEET = cube(3, 1, 0)      # brown
STAR = cube(5, 5, 1)      # yellow
STAR_EDGE = cube(5, 3, 1)


# ---- the sprite sheet ----------------------------------------------------

def hero(step):
    """A round hero; step 0 stands, steps 1 to 3 walk (the feet move)."""
    px = [[TRANSPARENT] * FRAME for _ in range(FRAME)]
    bob = 1 if step in (1, 3) else 0
    for y in range(FRAME):
        for x in range(FRAME):
            dx, dy = 2 * x - 31, 2 * (y + bob) - 30
            d = dx * dx + dy * dy
            if d <= 26 * 26:
                px[y][x] = SHADE if d > 23 * 23 else BODY
    for ex in (11, 20):                      # eyes
        for y in range(9 + bob, 15 + bob):
            for x in range(ex - 2, ex + 2):
                px[y][x] = WHITE
        for y in range(11 + bob, 14 + bob):
            for x in range(ex - 1, ex + 1):
                px[y][x] = PUPIL
    feet = {0: (9, 20), 1: (7, 22), 2: (9, 20), 3: (11, 18)}[step]
    lift = {0: (0, 0), 1: (1, 0), 2: (0, 0), 3: (0, 1)}[step]
    for foot, up in zip(feet, lift):
        for y in range(28 - up, 31 - up):
            for x in range(foot, foot + 5):
                px[y][x] = FEET
    return px


def star():
    px = [[TRANSPARENT] * FRAME for _ in range(FRAME)]
    for y in range(FRAME):
        for x in range(FRAME):
            dx, dy = abs(2 * x - 31), abs(2 * y - 31)
            # a four-pointed star: |dx| * |dy| small near the axes
            if dx * dy <= 90 and dx + dy <= 30 or dx + dy <= 12:
                px[y][x] = STAR if dx + dy <= 22 else STAR_EDGE
    return px


def sheet():
    frames = [hero(0), hero(1), hero(2), hero(3), star()]
    return [[frames[x // FRAME][y][x % FRAME] for x in range(FRAME * FRAMES)]
            for y in range(FRAME)]


def write_bmp(path, rows, pal):
    """An 8-bit BMP with a 256-entry colour table, rows bottom up."""
    h, w = len(rows), len(rows[0])
    stride = (w + 3) & ~3
    pixels = b"".join(bytes(row) + bytes(stride - w) for row in reversed(rows))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + table + pixels)


# ---- the sound -------------------------------------------------------------

def blip(rate=11025, ms=250):
    """A falling square-wave chirp with a linear fade, as unsigned bytes."""
    n = rate * ms // 1000
    out = bytearray()
    phase = 0
    for i in range(n):
        freq = 1760 - 1100 * i // n                 # Hz, falling
        phase += freq * 65536 // rate
        level = 96 * (n - i) // n                   # amplitude, fading out
        out.append(128 + (level if phase & 0x8000 else -level))
    return bytes(out)


def write_wav(path, samples, rate=11025):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(samples)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    pal = standard_palette()
    with open(f"{out}/standard.act", "wb") as f:
        f.write(b"".join(bytes(c) for c in pal))
    rows = sheet()
    write_bmp(f"{out}/sprites.bmp", rows, pal)
    write_bmp(f"{out}/icon.bmp", [row[:FRAME] for row in rows], pal)
    write_wav(f"{out}/blip.wav", blip())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
