#!/usr/bin/env python3
"""Checks the template's screenshot against its source picture:

    check_screen.py SCREEN.png PICTURE.bmp

The picture (an 8-bit BMP in the power-on palette) must fill the middle of
the 320 x 240 LCD pixel for pixel in its own colours, every other pixel
black. Prints what differs and exits 1 when anything does.
"""
import struct
import subprocess
import sys

W, H = 320, 240


def read_bmp8(path):
    """(rows of (r, g, b), top first) of an 8-bit BMP."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    header, w, h = struct.unpack_from("<Iii", data, 14)
    table = 14 + header
    pal = [tuple(data[table + 4 * i:table + 4 * i + 3][::-1]) for i in range(256)]
    stride = (w + 3) & ~3
    rows = [[pal[i] for i in data[offset + r * stride:offset + r * stride + w]] for r in range(h)]
    return rows[::-1]


def read_screen(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    if len(raw) != W * H * 3:
        raise SystemExit(f"{path}: not a {W} x {H} picture")
    return lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    px = read_screen(argv[1])
    picture = read_bmp8(argv[2])
    ph, pw = len(picture), len(picture[0])
    x0, y0 = (W - pw) // 2, (H - ph) // 2
    wrong = []
    for y in range(H):
        for x in range(W):
            inside = x0 <= x < x0 + pw and y0 <= y < y0 + ph
            want = picture[y - y0][x - x0] if inside else (0, 0, 0)
            if px(x, y) != want:
                wrong.append((x, y, px(x, y), want))
    if wrong:
        print(f"FAIL: {len(wrong)} pixels differ from the picture, first {wrong[:3]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
