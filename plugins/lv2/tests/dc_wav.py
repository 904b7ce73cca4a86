#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Test signals for the LV2 plugin in real hosts, and the measurements on what the hosts give back.

  dc_wav.py make OUT.wav [--amp A,..] [--freq F,..] [--dc D,..]
      writes a 32-bit float WAV at 48000 Hz, one channel per entry of --amp: 0.5 s of digital
      silence, 3 s of a sine on a DC offset, 1 s of digital silence.
  dc_wav.py check OUT.wav [--amp A,..] [--dc D,..]
      finds the tone in a host's output (the host may add silence before it, so it starts at the
      first non-zero frame) and checks it: the DC measured over its fourth 1 s window, after the
      filter has settled, is below 1e-3 of full scale on every channel; the tone itself passes
      (RMS within 2% of the sine's, so neither a silent nor a swapped output passes); nothing
      reaches full scale; and everything from 150 ms after the tone's end (the last block the host
      cut with sound in it, then the silence tail's 10 ms hold and 10.7 ms fade) to the end of the
      file, at least 0.5 s of it, is exactly zero (the filter's own decay would last seconds). Prints the DC before (the input's) and after.

The windows hold whole periods of every frequency used (500 and 1000 Hz at 48000 Hz), so a sine
adds nothing to the measured mean.
"""
import argparse
import math
import struct
import sys

RATE = 48000
LEAD, TONE, TAIL = 0.5, 3.0, 1.0
SETTLE = 0.15
FLOAT_GUID_TAIL = b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"


def floats(text):
    return [float(v) for v in text.split(",")]


def write_wav(path, channels, frames):
    data = struct.pack("<%df" % (len(frames) * channels), *[s for f in frames for s in f])
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """Returns (rate, channels, frames) of a PCM (16/32-bit) or float (32-bit) WAV."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            # A recorder stopped by a signal may leave the size unset.
            data = raw[pos + 8:] if size in (0, 0xFFFFFFFF) else body
            break
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        sys.exit(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        sub = fmt[24:40]
        tag = struct.unpack("<H", sub[:2])[0] if sub[2:] == FLOAT_GUID_TAIL else -1
    if tag == 3 and bits == 32:
        code, scale = "f", 1.0
    elif tag == 1 and bits == 16:
        code, scale = "h", 1.0 / 32768
    elif tag == 1 and bits == 32:
        code, scale = "i", 1.0 / 2147483648
    else:
        sys.exit(f"{path}: unsupported format {tag}, {bits} bits")
    width = bits // 8
    count = len(data) // (width * channels) * channels
    samples = struct.unpack("<%d%s" % (count, code), data[:count * width])
    frames = [tuple(s * scale for s in samples[i:i + channels]) for i in range(0, count, channels)]
    return rate, channels, frames


def make(args):
    amp, freq, dc = floats(args.amp), floats(args.freq), floats(args.dc)
    n = len(amp)
    frames = [(0.0,) * n] * int(LEAD * RATE)
    for i in range(int(TONE * RATE)):
        frames.append(tuple(dc[c] + amp[c] * math.sin(2 * math.pi * freq[c] * i / RATE)
                            for c in range(n)))
    frames += [(0.0,) * n] * int(TAIL * RATE)
    write_wav(args.wav, n, frames)


def check(args):
    amp, dc = floats(args.amp), floats(args.dc)
    rate, channels, frames = read_wav(args.wav)
    problems = []
    if rate != RATE or channels != len(amp):
        sys.exit(f"{args.wav}: {rate} Hz, {channels} channels; expected {RATE} Hz, {len(amp)}")
    nonzero = [i for i, f in enumerate(frames) if any(f)]
    if not nonzero:
        sys.exit(f"{args.wav}: only zeros")
    start, end = nonzero[0], nonzero[-1] + 1
    window = frames[start + 3 * RATE // 2: start + 5 * RATE // 2]
    if len(window) < RATE:
        sys.exit(f"{args.wav}: the tone is cut short ({(end - start) / RATE:.3f} s)")
    for c in range(channels):
        mean = sum(f[c] for f in window) / len(window)
        rms = math.sqrt(sum((f[c] - mean) ** 2 for f in window) / len(window))
        print(f"channel {c}: DC {dc[c]:+.6f} before, {mean:+.6f} after; "
              f"tone RMS {rms:.4f} (sine {amp[c] / math.sqrt(2):.4f})")
        if abs(mean) >= 1e-3:
            problems.append(f"channel {c}: DC {mean:+.6f} left")
        if abs(rms / (amp[c] / math.sqrt(2)) - 1) > 0.02:
            problems.append(f"channel {c}: tone RMS {rms:.4f}, expected {amp[c] / math.sqrt(2):.4f}")
    peak = max(abs(s) for f in frames for s in f)
    print(f"peak {peak:.4f}; tone from {start / RATE:.3f} s, {(end - start) / RATE:.3f} s long; "
          f"{(len(frames) - end) / RATE:.3f} s of zeros after it")
    if peak >= 1.0:
        problems.append(f"the output reaches full scale ({peak:.4f})")
    if not TONE <= (end - start) / RATE <= TONE + SETTLE:
        problems.append(f"non-zero output for {(end - start) / RATE:.3f} s, not the tone's "
                        f"{TONE} s and the silence tail's fade")
    if len(frames) - (start + int((TONE + SETTLE) * RATE)) < RATE // 2:
        problems.append("less than 0.5 s of output after the tone")
    for p in problems:
        print("FAIL:", p, file=sys.stderr)
    return 1 if problems else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=["make", "check"])
    ap.add_argument("wav")
    ap.add_argument("--amp", default="0.4,0.3")
    ap.add_argument("--freq", default="500,1000")
    ap.add_argument("--dc", default="0.1,-0.05")
    args = ap.parse_args()
    if args.what == "make":
        make(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
