#!/usr/bin/env python3
"""Build steps of the kit's asset rules (YX40Functions.cmake):

    yx40_assets.py wav-fit IN.wav OUT.wav RATE|- CHANNELS|-
        OUT.wav is IN.wav with the declared rate and channels: the same
        bytes when it has them already, else resampled (linear) and mixed
        down (or spread to both sides). PCM of 8 or 16 bits only.
    yx40_assets.py sound-header SOUND.sef FITTED.wav OUT.h
    yx40_assets.py image-header PICTURE.yxg SOURCE.bmp|.pcx OUT.h FRAME_W|- FRAME_H|- COUNT|-
        A C header with the asset's numbers, named after OUT.h (picture.h
        gives PICTURE_WIDTH, ...). The image numbers are checked against
        the size of the file the exporter wrote.

Errors go to stderr with exit status 1; success prints nothing.
"""
import array
import os
import re
import struct
import sys
import wave


class Refused(Exception):
    pass


def read_wav(path):
    try:
        with wave.open(path, "rb") as w:
            return w.getnchannels(), w.getsampwidth(), w.getframerate(), w.readframes(w.getnframes())
    except (wave.Error, EOFError) as e:
        raise Refused(f"{path}: not a PCM WAV file of 8 or 16 bits the build can convert ({e})")


def samples_of(data, width):
    if width == 1:
        return [b - 128 << 8 for b in data]
    a = array.array("h")
    a.frombytes(data[: len(data) // 2 * 2])
    if sys.byteorder == "big":
        a.byteswap()
    return list(a)


def bytes_of(values, width):
    if width == 1:
        return bytes(max(0, min(255, (v >> 8) + 128)) for v in values)
    a = array.array("h", (max(-32768, min(32767, v)) for v in values))
    if sys.byteorder == "big":
        a.byteswap()
    return a.tobytes()


def convert(frames, channels, rate, want_channels, want_rate):
    """frames: list of per-channel lists. Mix or spread, then resample."""
    if want_channels != channels:
        if want_channels == 1:
            frames = [[sum(f) // len(f)] for f in frames]
        else:
            frames = [[f[0], f[0]] for f in frames]
    if want_rate != rate and frames:
        n = len(frames)
        out_n = max(1, n * want_rate // rate)
        out = []
        for i in range(out_n):
            pos = i * rate / want_rate
            k = int(pos)
            t = pos - k
            a = frames[min(k, n - 1)]
            b = frames[min(k + 1, n - 1)]
            out.append([int(round(x + (y - x) * t)) for x, y in zip(a, b)])
        frames = out
    return frames


def wav_fit(src, dst, rate, channels):
    ch, width, sr, data = read_wav(src)
    if width not in (1, 2):
        raise Refused(f"{src}: {8 * width}-bit samples; the console plays 8 or 16 bits")
    want_rate = sr if rate == "-" else int(rate)
    want_ch = ch if channels == "-" else int(channels)
    if want_ch not in (1, 2) or ch not in (1, 2):
        raise Refused(f"{src}: {ch} channels; the console plays 1 or 2")
    if (want_rate, want_ch) == (sr, ch):
        with open(src, "rb") as f, open(dst, "wb") as g:
            g.write(f.read())
        return
    flat = samples_of(data, width)
    frames = [flat[i : i + ch] for i in range(0, len(flat) - ch + 1, ch)]
    frames = convert(frames, ch, sr, want_ch, want_rate)
    with wave.open(dst, "wb") as w:
        w.setnchannels(want_ch)
        w.setsampwidth(width)
        w.setframerate(want_rate)
        w.writeframes(bytes_of([v for f in frames for v in f], width))


def prefix_of(header):
    stem = os.path.splitext(os.path.basename(header))[0]
    return re.sub(r"[^A-Za-z0-9]", "_", stem).upper()


def write_header(path, source, rule, rows):
    p = prefix_of(path)
    guard = p + "_H"
    lines = [f"/* {os.path.basename(path)}: the numbers of {os.path.basename(source)}, written by the build",
             f"   ({rule}); do not edit. */", f"#ifndef {guard}", f"#define {guard}", ""]
    width = max(len(p + "_" + n) for n, _, _ in rows)
    for name, value, note in rows:
        lines.append(f"#define {(p + '_' + name).ljust(width)} {value} /* {note} */")
    lines += ["", "#endif", ""]
    text = "\n".join(lines)
    if os.path.exists(path) and open(path, encoding="utf-8").read() == text:
        return  # unchanged: sources that include it need no new build
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def payload_bytes(path, magic):
    data = open(path, "rb").read()
    if len(data) < 8 or data[:4] != magic:
        raise Refused(f"{path}: not a {magic.decode().strip()} file")
    return struct.unpack_from("<I", data, 4)[0], len(data)


def sound_header(sef, wav, out):
    ch, width, rate, data = read_wav(wav)
    frames = len(data) // (ch * width)
    payload, size = payload_bytes(sef, b"sef ")
    formats = {11025: "11", 22050: "22", 44100: "44"}
    rows = [("RATE", rate, "samples a second"), ("BITS", 8 * width, "bits a sample"),
            ("CHANNELS", ch, "1 mono, 2 stereo"), ("FRAMES", frames, "samples of each channel"),
            ("MILLISECONDS", frames * 1000 // rate, "length"),
            ("BYTES", payload, "sample bytes after the 8-byte file header: YxPcmPlay's size"),
            ("FILE_BYTES", size, "bytes of the file on the card")]
    if rate in formats:
        rows.append(("PCM_FORMAT", f"PCM_{'M' if ch == 1 else 'S'}{formats[rate]}", "the output format it plays right at"))
        rows.append(("PCM_BITS", "PCM_8BIT" if width == 1 else "PCM_16BIT", "the sample width of that format"))
    write_header(out, sef, "yx_add_sound", rows)


def picture_size(path):
    data = open(path, "rb").read(128)
    if data[:2] == b"BM" and len(data) >= 26:
        w, h = struct.unpack_from("<ii", data, 18)
        return w, abs(h)
    if len(data) >= 12 and data[0] == 0x0A:
        x0, y0, x1, y1 = struct.unpack_from("<HHHH", data, 4)
        return x1 - x0 + 1, y1 - y0 + 1
    raise Refused(f"{path}: neither a BMP nor a PCX picture")


def image_header(yxg, source, out, fw, fh, count):
    w, h = picture_size(source)
    fw = w if fw == "-" else int(fw)
    fh = h if fh == "-" else int(fh)
    count = 1 if count == "-" else int(count)
    frame_bytes = fw * ((fh + 3) // 4 * 4)
    payload, size = payload_bytes(yxg, b"yxg ")
    if payload != frame_bytes * count:
        raise Refused(f"{yxg}: {payload} bytes of pixels, not the {count} x {frame_bytes} "
                      f"the frame size {fw} x {fh} gives")
    rows = [("WIDTH", fw, "pixels of a frame, left to right"), ("HEIGHT", fh, "pixels of a frame, top to bottom"),
            ("LINE_BYTES", (fh + 3) // 4 * 4, "bytes of one column: the height raised to a multiple of 4"),
            ("FRAME_BYTES", frame_bytes, "bytes of one frame: WIDTH x LINE_BYTES"),
            ("FRAMES", count, "frames, one after the other"),
            ("BYTES", payload, "pixel bytes after the 8-byte file header"),
            ("FILE_BYTES", size, "bytes of the file on the card"),
            ("SOURCE_WIDTH", w, "pixels of the source picture"), ("SOURCE_HEIGHT", h, "pixels of the source picture")]
    write_header(out, yxg, "yx_add_image", rows)


def main(argv):
    try:
        if len(argv) == 6 and argv[1] == "wav-fit":
            wav_fit(*argv[2:])
        elif len(argv) == 5 and argv[1] == "sound-header":
            sound_header(*argv[2:])
        elif len(argv) == 8 and argv[1] == "image-header":
            image_header(*argv[2:])
        else:
            sys.stderr.write(__doc__)
            return 2
    except Refused as e:
        sys.stderr.write(f"yx40 assets: {e}\n")
        return 1
    except OSError as e:
        sys.stderr.write(f"yx40 assets: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
