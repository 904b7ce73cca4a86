# SPDX-License-Identifier: Apache-2.0
"""Beyond stereo each channel has a mono instance of its own: every channel of a 3..8-channel
Filter's output equals a mono Filter's output for that channel over the same blocks."""

import array

import pytest

import dcr
from conftest import RATE_OF_PATH, TYPECODE, WIDTH_OF_PATH, stream
from test_bitexact import as_bytes, containers

PATHS = ("16", "first-order", "high-precision")


def interleaved(channels, frames, width, seed):
    """Channels drawn apart (each its own runs of silence, tones and noise), interleaved, so
    that each channel's silence tail starts and ends in other blocks than its neighbours'."""
    planes = [stream(seed * 10 + c, frames, 1, width) for c in range(channels)]
    samples = array.array(TYPECODE[width], bytes(channels * frames * width))
    for c, plane in enumerate(planes):
        samples[c::channels] = plane
    return samples, planes


def channel_of(result, c, channels, typecode):
    return array.array(typecode, as_bytes(result))[c::channels]


@pytest.mark.parametrize("path", PATHS)
@pytest.mark.parametrize("channels", range(3, dcr.MAX_CHANNELS + 1))
def test_each_channel_is_a_mono_filter_of_it(path, channels):
    rate, width = RATE_OF_PATH[path], WIDTH_OF_PATH[path]
    samples, planes = interleaved(channels, 6000, width, channels)
    block = 441
    wanted = [dcr.Filter(1, rate, path).process_blocks(plane, block) for plane in planes]
    assert any(w != p for w, p in zip(wanted, planes)), "nothing was filtered"
    for name, data in containers(samples, channels).items():
        got = dcr.Filter(channels, rate, path).process_blocks(data, block)
        assert type(got) is type(data), name
        if hasattr(data, "shape"):
            assert got.shape == data.shape and got.dtype == data.dtype, name
        for c in range(channels):
            assert channel_of(got, c, channels, samples.typecode) == wanted[c], "%s, channel %d" % (name, c)


@pytest.mark.parametrize("path", PATHS)
def test_uneven_blocks_through_process(path):
    """One process() call per block of changing length, 1 and 7 frames among them."""
    rate, width, channels = RATE_OF_PATH[path], WIDTH_OF_PATH[path], 5
    samples, planes = interleaved(channels, 9000, width, 3)
    cuts = [1, 7, 480, 1000, 3, 2049, 64]
    f = dcr.Filter(channels, rate, path)
    monos = [dcr.Filter(1, rate, path) for _ in range(channels)]
    at, i = 0, 0
    while at < len(planes[0]):
        n = min(cuts[i % len(cuts)], len(planes[0]) - at)
        got = f.process(samples[at * channels:(at + n) * channels])
        for c in range(channels):
            assert got[c::channels] == monos[c].process(planes[c][at:at + n]), "frame %d, channel %d" % (at, c)
        at, i = at + n, i + 1


def test_reconfigure_between_channel_counts_starts_over():
    samples, planes = interleaved(6, 3000, 2, 4)
    f = dcr.Filter(2, 48000, "16")
    f.process_blocks(samples[:2000], 480)
    for channels in (6, 1, 8, 3):
        f.reconfigure(channels=channels)
        data = samples[:len(samples) // channels * channels]
        want = dcr.Filter(channels, 48000, "16").process_blocks(data, 480)
        assert f.process_blocks(data, 480) == want, channels
        assert f.channels == channels


@pytest.mark.parametrize("channels", range(3, dcr.MAX_CHANNELS + 1))
@pytest.mark.parametrize("first, then", [("16", "first-order"), ("high-precision", "16"),
                                         ("auto", "auto")])
def test_reconfigure_between_widths_beyond_stereo(channels, first, then):
    # The per-channel plane is kept between blocks; a block of the other width after a
    # reconfigure must get a plane of its own width, longer blocks included.
    wide, _ = interleaved(channels, 900, 4, channels)
    narrow, _ = interleaved(channels, 1500, 2, channels + 1)
    order = (narrow, wide) if first in ("16", "auto") else (wide, narrow)
    f = dcr.Filter(channels, 48000, first)
    f.process_blocks(order[0], 480)
    f.reconfigure(path=then)
    then_path = then if then != "auto" else ("first-order" if order[1] is wide else "16")
    assert f.process_blocks(order[1], 480) == dcr.Filter(channels, 48000, then_path).process_blocks(order[1], 480)
    f.reconfigure(path=first)
    assert f.process_blocks(order[0], 700) == dcr.Filter(channels, 48000, first).process_blocks(order[0], 700)
