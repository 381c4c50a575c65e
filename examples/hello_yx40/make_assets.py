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
OUTDIR/song.mid      the music: a MIDI file (format 1, 500 ticks a quarter
                     note at 120 beats a minute, so a tick is 1 ms), four
                     bars of a lead (program 0) over a bass (program 33)
OUTDIR/music.sf2     the instruments of the song: a SoundFont 2 file of two
                     presets, each one looped wave made here (a soft square
                     for the lead, a triangle for the bass)

Everything is drawn with integer arithmetic, so the files are the same on
every machine; the kit's tools convert them (assetbench image export,
assetbench sound export, assetbench soundfont build).
"""
import math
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


# ---- the music -------------------------------------------------------------

LEAD, BASS = 0, 33          # General MIDI programs: piano, finger bass
QUARTER = 500               # ticks; a tick is 1 ms at 120 beats a minute


def song_notes():
    """(tick, length, channel, key, velocity) of the song: four bars."""
    lead = [72, 76, 79, 76, 77, 81, 79, 76, 74, 77, 81, 77, 76, 79, 84, 79]
    bass = [48, 48, 53, 53, 50, 50, 55, 55]
    notes = [(i * QUARTER, QUARTER - 40, 0, k, 96) for i, k in enumerate(lead)]
    notes += [(i * QUARTER * 2, 2 * QUARTER - 60, 1, k, 90) for i, k in enumerate(bass)]
    return notes


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def track(events):
    """A track chunk from (tick, bytes) events."""
    data, now = b"", 0
    for tick, msg in sorted(events, key=lambda e: e[0]):
        data += varlen(tick - now) + msg
        now = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def song_mid():
    tempo = [(0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))]
    music = [(0, bytes((0xC0, LEAD))), (0, bytes((0xC1, BASS))), (0, bytes((0xB1, 7, 90)))]
    for tick, length, ch, key, vel in song_notes():
        music.append((tick, bytes((0x90 | ch, key, vel))))
        music.append((tick + length, bytes((0x80 | ch, key, 64))))
    end = 16 * QUARTER
    music.append((end, bytes((0xB0, 123, 0))))   # the bar line closes the loop
    head = b"MThd" + struct.pack(">IHHH", 6, 1, 2, QUARTER)
    return head + track(tempo) + track(music)


def wave_period(kind, period):
    """One period of a wave, signed 16-bit values."""
    out = []
    for i in range(period):
        if kind == "square":
            # the first four odd harmonics: a square without its sharp edges
            v = sum(math.sin(2 * math.pi * h * i / period) / h for h in (1, 3, 5, 7))
            out.append(int(round(16000 * v)))
        else:
            x = i / period
            out.append(int(round(24000 * (4 * x - 1 if x < 0.5 else 3 - 4 * x))))
    return out


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) & 1 else b"")


def sf2_name(text):
    return text.encode("ascii")[:19].ljust(20, b"\x00")


def music_sf2(rate=22050):
    """Two presets, one instrument and one looped sample each. A period of
    42 samples sounds 525 Hz, 5.8 cents above key 72; the sample's pitch
    correction takes that back (and 84 samples for key 60 likewise)."""
    samples = [("lead", "square", 42, 72), ("bass", "triangle", 84, 60)]
    data, shdr = b"", b""
    for name, kind, period, root in samples:
        start = len(data) // 2
        wave = wave_period(kind, period) * (rate // 2 // period)   # half a second of whole periods
        data += struct.pack("<%dh" % len(wave), *wave) + bytes(2 * 46)
        end = start + len(wave)
        shdr += sf2_name(name) + struct.pack("<IIIIIBbHH", start, end, start, end, rate, root, -6, 0, 1)
    shdr += sf2_name("EOS") + bytes(26)
    presets = [("Lead", LEAD, 0), ("Bass", BASS, 1)]
    phdr = b"".join(sf2_name(n) + struct.pack("<HHHIII", prog, 0, i, 0, 0, 0) for i, (n, prog, _) in enumerate(presets))
    phdr += sf2_name("EOP") + struct.pack("<HHHIII", 0, 0, len(presets), 0, 0, 0)
    pbag = b"".join(struct.pack("<HH", i, 0) for i in range(len(presets) + 1))
    pgen = b"".join(struct.pack("<Hh", 41, inst) for _, _, inst in presets) + struct.pack("<HH", 0, 0)
    # per instrument: key range, volume envelope, loop, sample
    gens_of = lambda sample: [(43, 0x7F00), (34, -7200), (36, 2000), (37, 80), (38, -3600), (54, 1), (53, sample)]
    inst, ibag, igen = b"", b"", b""
    for i, name in enumerate(("Lead", "Bass")):
        inst += sf2_name(name) + struct.pack("<H", i)
        ibag += struct.pack("<HH", len(igen) // 4, 0)
        for oper, amount in gens_of(i):
            igen += struct.pack("<HH", oper, amount & 0xFFFF)
    inst += sf2_name("EOI") + struct.pack("<H", 2)
    ibag += struct.pack("<HH", len(igen) // 4, 0)
    igen += struct.pack("<HH", 0, 0)
    pdta = b"pdta" + b"".join(chunk(t, b) for t, b in (
        (b"phdr", phdr), (b"pbag", pbag), (b"pmod", bytes(10)), (b"pgen", pgen), (b"inst", inst),
        (b"ibag", ibag), (b"imod", bytes(10)), (b"igen", igen), (b"shdr", shdr)))
    info = b"INFO" + chunk(b"ifil", struct.pack("<HH", 2, 1)) + chunk(b"INAM", b"hello_yx40\x00\x00")
    sdta = b"sdta" + chunk(b"smpl", data)
    return chunk(b"RIFF", b"sfbk" + chunk(b"LIST", info) + chunk(b"LIST", sdta) + chunk(b"LIST", pdta))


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
    with open(f"{out}/song.mid", "wb") as f:
        f.write(song_mid())
    with open(f"{out}/music.sf2", "wb") as f:
        f.write(music_sf2())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
