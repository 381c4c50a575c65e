#!/usr/bin/env python3
"""What the sample game played against its music alone:

    sound_over_music.py PLAYED.wav MUSIC.wav BLIP.sef [COUNT]

PLAYED.wav must be MUSIC.wav (the same game run without its keys) with the
catch sound of BLIP.sef added COUNT times (default 2), sample for sample,
saturating, and the music alone everywhere else; the music must sound.
The files are true to time from the game's first YxPcmInit; the music
starts a little later, after a different time on each port, so both are
taken from their first sounding sample on. The runs end at different
moments, so their last chunk is left out.
Exits 1 with the reason when it does not hold.
"""
import struct
import sys
import wave

CHUNK = 96  # frames a sound chunk


def read_mono16(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != 11025:
            raise ValueError(f"{path} is not 16-bit mono 11025 Hz")
        data = w.readframes(w.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def read_blip(path):
    sef = open(path, "rb").read()
    count, = struct.unpack_from("<I", sef, 4)
    return [(s - 128) * 256 for s in sef[8:8 + count]]


def from_first_sound(samples):
    first = next((i for i, v in enumerate(samples) if v), len(samples))
    return samples[first:]


def problem(played, music, blip, times=2):
    """None when PLAYED is MUSIC with BLIP added TIMES times, else why not."""
    played, music = from_first_sound(played), from_first_sound(music)
    head = music[:11025 // 4]
    if len(head) < 11025 // 4 or sum(v * v for v in head) / len(head) < 500 ** 2:
        return "the music does not sound from the start"
    n = min(len(played), len(music)) - CHUNK
    at, placed = 0, 0
    while True:
        while at < n and played[at] == music[at]:
            at += 1
        if at >= n:
            break
        mixed = [max(-32768, min(32767, m + b)) for m, b in zip(music[at:at + len(blip)], blip)]
        if played[at:at + len(blip)] != mixed:
            return f"frame {at} on is neither the music alone nor the music with the catch sound"
        placed += 1
        at += len(blip)
    if placed != times:
        return f"the catch sound is over the music {placed} times, not {times}"
    return None


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    why = problem(read_mono16(argv[1]), read_mono16(argv[2]), read_blip(argv[3]), int(argv[4]) if len(argv) == 5 else 2)
    if why:
        print(f"{argv[1]}: {why}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
