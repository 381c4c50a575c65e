#!/usr/bin/env python3
"""Checks what the hello_yx40 pipeline left in OUT_DIR against expectations
computed from the sources, not from the kit's own code paths:

    check_demo.py OUT_DIR UNIFONT.hex FONT_DIR

- screen.png: the hero sprite (frame 0 of sprites.bmp) in its grid cell, the
  title, score and name lines glyph by glyph: English from GNU Unifont, a
  Hangul syllable the letter glyphs of kor16.gft that the font's layout
  rules pick, laid over each other, and within two pixels of Unifont's own
  glyph for the syllable; every colour the standard palette's as the LCD
  shows it;
- sound.wav: the catch sound played twice over the music, sample for
  sample: each of its samples added to the music of music.wav (the same
  run without the keys), saturating, and the music alone everywhere else;
  the music really sounds;
- the card's FAT volume passes fsck.fat -n, and mtools reads the same
  high-score file back that the kit's card tool got;
- hiscore.dat: score 1 and the name typed through the Hangul automaton;
- the default fonts in FONT_DIR: the English glyphs are Unifont's, a few
  syllables composed from the Korean glyphs are Unifont's, both in the
  column layout of a font resource; their text forms hold the same bytes;
  Unifont's license lies beside them.
Prints each failed check and exits 1 when any failed.
"""
import os
import re
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
sys.dont_write_bytecode = True
import jaso_fit  # noqa: E402  (the Korean font's layout rules)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_over_music  # noqa: E402

W, H = 320, 240
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


# ---- sources ---------------------------------------------------------------

def read_palette(path):
    data = open(path, "rb").read()
    return [tuple(data[3 * i:3 * i + 3]) for i in range(256)]


def lcd_colour(rgb):
    """A palette colour as the LCD shows it: 5 bits a component, widened."""
    return tuple((c >> 3) << 3 | (c >> 3) >> 2 for c in rgb)


def read_bmp8(path):
    """Rows (top first) of palette indices of an 8-bit BMP."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w + 3) & ~3
    rows = [list(data[offset + r * stride:offset + r * stride + w]) for r in range(h)]
    return rows[::-1]


def read_unifont(path):
    glyphs = {}
    for line in open(path, encoding="ascii"):
        code, _, digits = line.strip().partition(":")
        glyphs[int(code, 16)] = digits
    return glyphs


def glyph_rows(glyphs, code):
    """16 rows of booleans of one Unifont glyph."""
    digits = glyphs[code]
    per_row = len(digits) // 16
    width = per_row * 4
    return [[(int(digits[r * per_row:(r + 1) * per_row], 16) >> (width - 1 - x)) & 1 == 1
             for x in range(width)] for r in range(16)]


def font_glyph_rows(font, number):
    """16 rows of booleans of glyph number of a 16 x 16 font resource's glyph
    bytes (columns of two bytes, bit 0 of the first the bottom row)."""
    g = font[32 * number:32 * (number + 1)]
    return [[(g[2 * x + (15 - y) // 8] >> ((15 - y) % 8)) & 1 == 1 for x in range(16)]
            for y in range(16)]


def syllable_rows(kor, ch):
    """A Hangul syllable as the text output composes it from the font."""
    n = ord(ch) - 0xAC00
    layers = [font_glyph_rows(kor, g) for g in jaso_fit.slots_of(n // 588 + 1, n % 588 // 28 + 1, n % 28)]
    return [[any(l[y][x] for l in layers) for x in range(16)] for y in range(16)]


def text_ink(glyphs, kor, text):
    """Ink pixels {(x, y)} of a one-line text as YxTextOut lays it out from
    (0, 0) with 16 x 16 Korean and 8 x 16 English cells and a 1-pixel gap:
    Korean cells from the line top, English cells 2 pixels lower."""
    ink, pen = set(), 0
    for ch in text:
        if ord(ch) < 0x80:
            rows, dy, advance = glyph_rows(glyphs, ord(ch)), 2, 9
        else:
            rows, dy, advance = syllable_rows(kor, ch), 0, 17
            theirs = glyph_rows(glyphs, ord(ch))
            off = sum(rows[y][x] != theirs[y][x] for y in range(16) for x in range(16))
            check(off <= 2, f"{ch} differs from Unifont's glyph in {off} pixels")
        for y, row in enumerate(rows):
            for x, on in enumerate(row):
                if on:
                    ink.add((pen + x, dy + y))
        pen += advance
    return ink, pen


def read_screen(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    if len(raw) != W * H * 3:
        raise SystemExit(f"{path}: not a {W} x {H} picture")
    return lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])


# ---- checks ------------------------------------------------------------------

def check_text(px, glyphs, kor, x0, y0, text, ink_rgb, back_rgb):
    ink, width = text_ink(glyphs, kor, text)
    wrong = [(x, y) for y in range(18) for x in range(width) if y0 + y < H
             and px(x0 + x, y0 + y) != (ink_rgb if (x, y) in ink else back_rgb)]
    check(not wrong, f"text {text!r} at ({x0}, {y0}): {len(wrong)} pixels differ, first {wrong[:3]}")


def check_screen(out, glyphs, font_dir):
    kor = open(f"{font_dir}/kor16.gft", "rb").read()[8:]
    pal = read_palette(f"{out}/assets/standard.act")
    colour = lambda r, g, b: lcd_colour(pal[36 * r + 6 * g + b])
    back, field = colour(0, 0, 2), colour(0, 1, 3)
    white, yellow = colour(5, 5, 5), colour(5, 5, 1)
    px = read_screen(f"{out}/screen.png")

    # The hero stands (frame 0) in cell (4, 1) of the grid at (0, 48): two
    # steps right of its start, where it caught the first star.
    hero = [row[:32] for row in read_bmp8(f"{out}/assets/sprites.bmp")]
    wrong = [(x, y) for y in range(32) for x in range(32)
             if px(128 + x, 80 + y) != (lcd_colour(pal[hero[y][x]]) if hero[y][x] else field)]
    check(not wrong, f"hero sprite at (128, 80): {len(wrong)} pixels differ, first {wrong[:3]}")
    check(px(0, 0) == back and px(0, 60) == field, "background and field colours")

    check_text(px, glyphs, kor, 8, 4, "안녕하세요 YX40!", yellow, back)
    check_text(px, glyphs, kor, 8, 26, "Score 1  Best 1", white, back)
    check_text(px, glyphs, kor, 8, 222, "이름: 하나", white, back)


def check_sound(out):
    try:
        why = sound_over_music.problem(sound_over_music.read_mono16(f"{out}/sound.wav"),
                                       sound_over_music.read_mono16(f"{out}/music.wav"),
                                       sound_over_music.read_blip(f"{out}/assets/blip.sef"))
    except (OSError, ValueError) as e:
        why = str(e)
    check(why is None, f"sound.wav is the music with the catch sound added twice ({why})")


def check_card(out):
    # The FAT volume itself, as other FAT tools take it: a boot record, not
    # a partition table, and nothing mtools has to be told to skip.
    volume = f"{out}/card-fat.img"
    img = open(volume, "rb").read(512)
    check(img[510:512] == b"\x55\xaa" and img[0] in (0xEB, 0xE9) and img[54:57] == b"FAT",
          "card-fat.img begins with the volume's boot record")
    fsck = subprocess.run(["fsck.fat", "-n", volume], capture_output=True, text=True)
    check(fsck.returncode == 0, "fsck.fat -n passes the card's volume:\n" + fsck.stdout + fsck.stderr)
    mtype = subprocess.run(["mtype", "-i", volume, "::/HELLO/HISCORE.DAT"], capture_output=True,
                           env={"PATH": "/usr/bin:/bin"})
    record = open(f"{out}/hiscore.dat", "rb").read()
    check(mtype.returncode == 0 and mtype.stdout == record,
          "mtools reads the same hiscore.dat from the volume")
    check(len(record) == 24 and record[:4] == b"hsc ", "hiscore.dat: 24 bytes, magic 'hsc '")
    score, = struct.unpack_from("<I", record, 4)
    name = record[8:].rstrip(b"\0").decode("euc-kr", "replace")
    check(score == 1 and name == "하나", f"hiscore.dat holds score 1 and 하나, not {score} and {name!r}")


def column_glyph(rows, width):
    """A glyph of 16 rows as a font resource holds it: column after column,
    each two bytes, the first the bottom 8 rows with bit 0 the bottom row."""
    out = bytearray()
    for x in range(width):
        for byte in range(2):
            out.append(sum(1 << k for k in range(8) if rows[15 - (8 * byte + k)][x]))
    return bytes(out)


def check_fonts(font_dir, glyphs):
    for name, width, count in (("eng8x16.gft", 8, 256), ("kor16.gft", 16, 344)):
        data = open(f"{font_dir}/{name}", "rb").read()
        size = width * 2
        check(data[:4] == b"gft " and struct.unpack_from("<I", data, 4)[0] == count * size
              and len(data) == 8 + count * size, f"{name}: header and size of {count} glyphs")
    eng = open(f"{font_dir}/eng8x16.gft", "rb").read()
    for v in range(0x20, 0x7F):
        check(eng[8 + 16 * v:8 + 16 * (v + 1)] == column_glyph(glyph_rows(glyphs, v), 8),
              f"eng8x16.gft: glyph {v:#04x} is Unifont's in column layout")
    check(not any(eng[8:8 + 0x20 * 16]) and not any(eng[8 + 0x7F * 16:]),
          "eng8x16.gft: bytes below 0x20 and from 0x7F are blank cells")
    # glyphs a syllable is made of, and whether it then is Unifont's own
    kor = open(f"{font_dir}/kor16.gft", "rb").read()[8:]
    for numbers, code in (([0, 152], 0xAC00),               # 가: first initial, first vowel
                          ([95, 194, 236], 0xAC01),         # 각: with the first final
                          ([113, 235, 283], 0xD79D)):       # 힝: last initial and vowel
        layers = [font_glyph_rows(kor, n) for n in numbers]
        rows = [[any(l[y][x] for l in layers) for x in range(16)] for y in range(16)]
        check(column_glyph(rows, 16) == column_glyph(glyph_rows(glyphs, code), 16),
              f"kor16.gft: glyphs {numbers} compose U+{code:04X} as Unifont draws it")
    license_text = open(f"{font_dir}/UNIFONT-LICENSE.txt", encoding="utf-8").read()
    check("GNU Unifont" in license_text and "GNU GENERAL PUBLIC LICENSE" in license_text,
          "UNIFONT-LICENSE.txt: Unifont's copyright and the GPL beside the fonts")
    for gft, text, array in (("eng8x16.gft", "yx_font_eng.c", "yx_font_eng"),
                             ("kor16.gft", "yx_font_kor.c", "yx_font_kor")):
        source = open(f"{font_dir}/{text}", "rb").read().decode("ascii")
        values = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-f]{2}),", source))
        check(f"const unsigned char {array}[] = {{" in source
              and values == open(f"{font_dir}/{gft}", "rb").read()[8:],
              f"{text} declares {array} with the bytes of {gft}")


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    out, unifont, font_dir = argv[1], argv[2], argv[3]
    glyphs = read_unifont(unifont)
    check_fonts(font_dir, glyphs)
    check_screen(out, glyphs, font_dir)
    check_sound(out)
    check_card(out)
    print("demo outputs: " + ("all checks passed" if not failures else f"{len(failures)} checks failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
