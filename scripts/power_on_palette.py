#!/usr/bin/env python3
"""Writes the console's power-on palette as a palette file (.act):

    power_on_palette.py OUT.act

768 bytes, 256 red, green, blue triples. Index i holds 3 bits of red
(bits 7-5), 3 of green (bits 4-2) and 2 of blue (bits 1-0), scaled to the
LCD's 5 bits a component and widened to 8 bits as the LCD shows them, so a
picture converted against this palette shows its own colours on a console
that never loads a palette.
"""
import sys


def widen5(v):
    return (v << 3) | (v >> 2)


def entry(i):
    r = (i >> 5) * 31 // 7
    g = ((i >> 2) & 7) * 31 // 7
    b = (i & 3) * 31 // 3
    return bytes((widen5(r), widen5(g), widen5(b)))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "wb") as f:
        f.write(b"".join(entry(i) for i in range(256)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
