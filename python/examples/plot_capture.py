#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Plots a capture before and after the dcr library, and prints its DC offset both ways.

    plot_capture.py CAPTURE.wav [--output plot.png] [--block-ms 10] [--path auto] [--seconds S]

The capture (16-bit or 32-bit integer PCM WAV) is filtered in blocks as dcr-filter does. The DC
offset of each channel (the mean of its last second, in full-scale units) is printed before and
after. With matplotlib installed, the waveforms are plotted, on screen or into --output; without
it, only the figures are printed.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The package from the source tree when it is not installed.
sys.path.append(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wavfile  # noqa: E402

import dcr  # noqa: E402


def channel(samples, channels, c):
    return samples[c::channels]


def dc(values, rate, full_scale):
    tail = values[-rate:] if len(values) > rate else values
    return sum(tail) / len(tail) / full_scale if len(tail) else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("capture")
    parser.add_argument("--output", help="image file to write instead of showing a window")
    parser.add_argument("--block-ms", type=float, default=10.0)
    parser.add_argument("--path", choices=dcr.PATHS, default="auto")
    parser.add_argument("--seconds", type=float, help="plot only the first S seconds")
    args = parser.parse_args()

    sound = wavfile.read(args.capture)
    f = dcr.Filter(sound.channels, sound.rate, args.path)
    after = f.process_blocks(sound.samples, dcr.block_frames(sound.rate, args.block_ms))
    full_scale = float(1 << (8 * sound.width - 1))
    print("%s: %d frames, %d Hz, %d channel(s), %d-bit, %s path"
          % (args.capture, sound.frames, sound.rate, sound.channels, 8 * sound.width,
             f.resolved_path))
    for c in range(sound.channels):
        print("channel %d: DC %+.6f before, %+.6f after (full scale 1)"
              % (c, dc(channel(sound.samples, sound.channels, c), sound.rate, full_scale),
                 dc(channel(after, sound.channels, c), sound.rate, full_scale)))

    try:
        import matplotlib
        if args.output:
            matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no plot")
        return 0
    frames = sound.frames
    if args.seconds is not None:
        frames = min(frames, int(args.seconds * sound.rate))
    # Every n-th frame is enough for a picture of a long capture.
    step = max(1, frames // 20000)
    t = [i / sound.rate for i in range(0, frames, step)]
    figure, axes = plt.subplots(sound.channels, 1, sharex=True, squeeze=False,
                                figsize=(10, 3 * sound.channels))
    for c in range(sound.channels):
        ax = axes[c][0]
        for samples, label in ((sound.samples, "before"), (after, "after")):
            values = channel(samples, sound.channels, c)[:frames:step]
            ax.plot(t, [v / full_scale for v in values], linewidth=0.6, label=label)
        ax.set_ylabel("channel %d" % c)
        ax.legend(loc="upper right")
    axes[-1][0].set_xlabel("seconds")
    figure.suptitle(os.path.basename(args.capture))
    if args.output:
        figure.savefig(args.output, dpi=100)
        print("wrote %s" % args.output)
    else:
        plt.show()
    return 0


if __name__ == "__main__":
    sys.exit(main())
