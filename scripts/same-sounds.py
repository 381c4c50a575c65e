#!/usr/bin/env python3
"""Compares the sounds of two WAV files written by the runners, leaving the
silences between them aside: the same format and the same samples in the
same order once every silent (zero) sample is taken out. A time-true file
starts at the program's first sound format, so two runs whose programs
reach their sounds after different times (the sample game loads from its
card for longer on the console's processor) differ in their silences only.

    same-sounds.py A.wav B.wav

Exit status 0 when the sounds are the same, 1 when not (what differs is
printed), 2 when a file cannot be read as a WAV file."""
import array
import sys
import wave


def sounds(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise wave.Error("not 16-bit samples")
        frames = w.readframes(w.getnframes())
        fmt = (w.getnchannels(), w.getframerate())
    samples = array.array("h", frames)
    if sys.byteorder == "big":
        samples.byteswap()
    return fmt, array.array("h", (v for v in samples if v)), len(samples)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        (fa, sa, na), (fb, sb, nb) = sounds(argv[1]), sounds(argv[2])
    except (OSError, EOFError, wave.Error) as e:
        print(f"same-sounds: {e}", file=sys.stderr)
        return 2
    if fa != fb:
        print(f"formats differ: {fa} and {fb} (channels, rate)")
        return 1
    if sa != sb:
        print(f"the sounds differ: {len(sa)} and {len(sb)} sounding samples")
        return 1
    print(f"the same sounds ({len(sa)} sounding samples); {na} and {nb} samples with the silences")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
