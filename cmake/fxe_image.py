#!/usr/bin/env python3
"""Turns the cross-built game (an ELF file) into the plain program image
that Stampwright packs into an FXE file:

    fxe_image.py GAME.elf MEMORY.bin OUT.bin

MEMORY.bin is the ELF's memory image (arm-none-eabi-objcopy -O binary): the
code and constant sections from the link address on, then the initialised
data. OUT.bin is that image behind a seven-word header that names the two
regions, the layout Stampwright reads:

    w0  a branch over the header to the image's first instruction
    w1  load address of the header (link address - 28)
    w2  end of the code region = start of the data region
    w3  start of the data region
    w4  start of the zero-initialised data
    w5  end of the data region
    w6  end of the zero-initialised data

so the code region (w2 - w1 bytes) is the header and the code, and the data
region (w5 - w3 bytes) the initialised data. The console's program loader
places the header 28 bytes before the link address.
"""
import struct
import sys

HEADER = 28


def sections(elf):
    """{name: (address, size)} of an ELF32 little-endian file."""
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 1:
        raise SystemExit("not a 32-bit little-endian ELF file")
    shoff, = struct.unpack_from("<I", elf, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 0x2E)
    heads = [struct.unpack_from("<IIIIIIIIII", elf, shoff + i * shentsize) for i in range(shnum)]
    names = heads[shstrndx][4]
    out = {}
    for h in heads:
        end = elf.index(b"\0", names + h[0])
        out[elf[names + h[0]:end].decode()] = (h[3], h[5])
    return out


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        sec = sections(f.read())
    with open(argv[2], "rb") as f:
        image = f.read()
    base = sec[".text"][0]
    data, data_size = sec[".data"]
    bss, bss_size = sec.get(".bss", (data + data_size, 0))
    if data_size == 0 or data + data_size - base != len(image):
        raise SystemExit("the memory image does not end with the data section")
    branch = 0xEA000000 | ((HEADER - 8) // 4)
    words = (branch, base - HEADER, data, data, bss, data + data_size, bss + bss_size)
    with open(argv[3], "wb") as f:
        f.write(struct.pack("<7I", *words) + image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
