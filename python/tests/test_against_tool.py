# SPDX-License-Identifier: Apache-2.0
"""dcr.Filter against dcr-filter itself: the same WAV through both, on a table of rates, sample
widths and paths, must give the same bytes (or both refuse), with blocks of dcr.block_frames.

DCR_FILTER names the built tool (the build sets it); without it the tests are skipped."""

import struct
import subprocess
import wave

import pytest

import dcr
from conftest import TYPECODE, built_program, stream


def tool():
    found = built_program("DCR_FILTER", "tools", "dcr-filter")
    if found:
        return found
    pytest.skip("no dcr-filter: set DCR_FILTER to the built tool")


def data_chunk(path):
    """The bytes of a WAV file's data chunk."""
    with open(path, "rb") as f:
        riff = f.read()
    assert riff[:4] == b"RIFF" and riff[8:12] == b"WAVE", riff[:12]
    at = 12
    while at + 8 <= len(riff):
        kind, size = riff[at:at + 4], struct.unpack("<I", riff[at + 4:at + 8])[0]
        if kind == b"data":
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk in %s" % path)


def through_tool(tmp_path, samples, channels, rate, width, path, block_ms):
    """dcr-filter's output for `samples` as a WAV; None when it refuses the run."""
    source, target = tmp_path / "in.wav", tmp_path / "out.wav"
    with wave.open(str(source), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())
    args = [tool(), "--quiet", "--block-ms", repr(block_ms)]
    if path != "auto":
        args += ["--path", path]
    run = subprocess.run(args + [str(source), str(target)], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if run.returncode != 0:
        return None
    return data_chunk(target)


def through_package(samples, channels, rate, path, block_ms):
    """dcr.Filter's output as bytes; None when it refuses the samples for the path."""
    f = dcr.Filter(channels, rate, path)
    try:
        return f.process_blocks(samples, dcr.block_frames(rate, block_ms)).tobytes()
    except TypeError:
        return None


# Rates on both sides of 48000 Hz, ones whose 10 ms block is a half frame (22050 Hz: 220.5,
# dcr-filter rounds it to the even 220) and a fallback rate.
RATES = (8000, 22050, 44100, 48000, 48001, 96000, 192000)


@pytest.mark.parametrize("rate", RATES)
@pytest.mark.parametrize("width", (2, 4))
@pytest.mark.parametrize("path", dcr.PATHS)
def test_package_gives_the_bytes_of_dcr_filter(tmp_path, rate, width, path):
    channels = 2
    samples = stream(rate // 7 + width, rate // 3, channels, width)
    assert samples.typecode == TYPECODE[width]
    want = through_tool(tmp_path, samples, channels, rate, width, path, 10.0)
    got = through_package(samples, channels, rate, path, 10.0)
    if path in ("first-order", "high-precision") and width == 2:
        # The tool widens 16-bit input on a path named for the 32-bit calls; the package keeps
        # each named path to the sample width of its call and refuses the others.
        assert want is not None and got is None
        return
    assert (got is None) == (want is None), "one refused, the other did not"
    if want is not None:
        assert got == want


@pytest.mark.parametrize("rate, block_ms", [(22050, 10.0), (44100, 2.5), (11025, 10.0), (48000, 0.5),
                                            (96000, 7.5), (88200, 12.5)])
def test_blocks_are_cut_where_dcr_filter_cuts_them(tmp_path, rate, block_ms):
    # A stream of 16-bit sound and silence, so that each block boundary moves the silence tail.
    samples = stream(block_ms * 10, rate // 4, 1, 2)
    want = through_tool(tmp_path, samples, 1, rate, 2, "16", block_ms)
    assert want is not None
    assert through_package(samples, 1, rate, "16", block_ms) == want
