#!/usr/bin/env python3
"""Builds the kit's two default raw bitmap fonts from GNU Unifont.

    unifont_to_raw.py UNIFONT.hex ENG.fnt KOR.hft

ENG.fnt: the English font, 256 glyphs of 8 x 16 (one glyph per byte value;
the printable ASCII characters 0x20 to 0x7E come from Unifont, every other
byte value is a blank cell).

KOR.hft: the Korean jaso font, 344 glyphs of 16 x 16 in the order the text
output composes syllables from: 8 sets of the 19 initial consonants, 4 sets
of the 21 vowels, 4 sets of the 27 final consonants. Unifont has no such
positional letters, only whole syllables (U+AC00 .. U+D7A3); jaso_fit.py
derives the letters from them, so that a syllable composed from the sets
the text output picks looks like Unifont's own glyph for it.

Both files are in the raw layout the font exporter reads: glyph after glyph,
each glyph its rows from the top, a row (width + 7) / 8 bytes with the most
significant bit of its first byte the leftmost pixel. That is exactly the
bit order of a Unifont hex line, so a glyph is its hex digits as bytes.
"""
import sys

import jaso_fit

ENG_W, ENG_H = 8, 16
KOR_W, KOR_H = 16, 16


def read_hex(path):
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            code, sep, digits = line.partition(":")
            if not sep:
                raise SystemExit(f"{path}:{number}: not a Unifont hex line")
            glyphs[int(code, 16)] = bytes.fromhex(digits)
    return glyphs


def glyph(glyphs, code, width, height):
    """The raw bytes of one glyph of the given cell size, or an error."""
    data = glyphs.get(code)
    size = (width + 7) // 8 * height
    if data is None or len(data) != size:
        raise SystemExit(f"Unifont has no {width} x {height} glyph for U+{code:04X}")
    return data


def english_font(glyphs):
    blank = bytes((ENG_W + 7) // 8 * ENG_H)
    return b"".join(glyph(glyphs, v, ENG_W, ENG_H) if 0x20 <= v <= 0x7E else blank
                    for v in range(256))


def korean_font(glyphs):
    needed = list(range(0xAC00, 0xD7A4)) + list(range(0x1100, 0x1113)) \
        + list(range(0x1161, 0x1176)) + list(range(0x11A8, 0x11C3))
    source = {code: glyph(glyphs, code, KOR_W, KOR_H) for code in needed}
    return b"".join(jaso_fit.fit(source))


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    glyphs = read_hex(argv[1])
    with open(argv[2], "wb") as f:
        f.write(english_font(glyphs))
    with open(argv[3], "wb") as f:
        f.write(korean_font(glyphs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
