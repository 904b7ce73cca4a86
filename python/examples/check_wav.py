#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks a WAV file's filtered output against an expected WAV, sample for sample.

    check_wav.py INPUT.wav EXPECTED.wav [--block-ms 10] [--path auto] [--write OUT.wav]

INPUT is filtered by the dcr library in blocks of --block-ms milliseconds, as dcr-filter does by
default (16-bit PCM through the 16-bit path, 32-bit PCM first-order up to 48000 Hz and
high-precision above), and compared with EXPECTED: a device capture, a golden vector or an earlier
run. 16-bit and 32-bit integer PCM are read. Exit status 0 when every sample matches, 1 when some
differ, 2 when the files cannot be compared.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The package from the source tree when it is not installed.
sys.path.append(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wavfile  # noqa: E402

import dcr  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input")
    parser.add_argument("expected")
    parser.add_argument("--block-ms", type=float, default=10.0)
    parser.add_argument("--path", choices=dcr.PATHS, default="auto")
    parser.add_argument("--write", metavar="OUT.wav", help="also write the filtered output")
    args = parser.parse_args()

    try:
        sound, expected = wavfile.read(args.input), wavfile.read(args.expected)
        f = dcr.Filter(sound.channels, sound.rate, args.path)
        got = f.process_blocks(sound.samples, dcr.block_frames(sound.rate, args.block_ms))
    except (ValueError, TypeError, OSError) as error:
        print("check_wav: %s" % error, file=sys.stderr)
        return 2
    if args.write:
        wavfile.write(args.write, wavfile.Sound(got, sound.channels, sound.rate))

    described = "%d frames, %d Hz, %d channel(s), %d-bit, %s path, blocks of %g ms" % (
        sound.frames, sound.rate, sound.channels, 8 * sound.width, f.resolved_path, args.block_ms)
    shape = (expected.channels, expected.rate, expected.width, len(expected.samples))
    if shape != (sound.channels, sound.rate, sound.width, len(got)):
        print("check_wav: %s holds %d frames, %d Hz, %d channel(s), %d-bit; the output is %s"
              % (args.expected, expected.frames, expected.rate, expected.channels,
                 8 * expected.width, described), file=sys.stderr)
        return 2

    differ = [i for i, (a, b) in enumerate(zip(got, expected.samples)) if a != b]
    if not differ:
        print("match: %s" % described)
        return 0
    first = differ[0]
    print("MISMATCH: %d of %d samples differ (%s); first at frame %d, channel %d: output %d, "
          "expected %d" % (len(differ), len(got), described, first // sound.channels,
                           first % sound.channels, got[first], expected.samples[first]))
    return 1


if __name__ == "__main__":
    sys.exit(main())
