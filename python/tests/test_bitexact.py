# SPDX-License-Identifier: Apache-2.0
"""Streams through the package equal, byte for byte, the same streams through the C interface."""

import array

import pytest

import dcr
from conftest import RATE_OF_PATH, WIDTH_OF_PATH, reference, stream

PATHS = ("16", "first-order", "high-precision")


def containers(samples, channels):
    """The same samples in every form the package accepts, with a way back to bytes."""
    forms = {"array": samples, "bytes": samples.tobytes(), "bytearray": bytearray(samples.tobytes())}
    if dcr._np is not None:
        np = dcr._np
        flat = np.frombuffer(samples.tobytes(), dtype=np.int16 if samples.itemsize == 2 else np.int32)
        forms["numpy-1d"] = flat.copy()
        forms["numpy-2d"] = flat.reshape(-1, channels).copy()
    return forms


def as_bytes(result):
    return result.tobytes() if hasattr(result, "tobytes") else bytes(result)


@pytest.mark.parametrize("channels", (1, 2))
@pytest.mark.parametrize("path", PATHS)
def test_process_blocks_matches_the_c_interface_in_every_container(path, channels):
    rate = RATE_OF_PATH[path]
    samples = stream(PATHS.index(path) * 2 + channels, 100000, channels, WIDTH_OF_PATH[path])
    for block in (480, 441, 1000):
        expected = reference(path, channels, rate, [block], samples)
        for name, data in containers(samples, channels).items():
            got = dcr.Filter(channels, rate, path).process_blocks(data, block)
            assert type(got) is type(data), name
            if hasattr(data, "shape"):
                assert got.shape == data.shape and got.dtype == data.dtype, name
            assert as_bytes(got) == expected, "%s, blocks of %d frames" % (name, block)


@pytest.mark.parametrize("channels", (1, 2))
@pytest.mark.parametrize("path", PATHS)
def test_uneven_block_splits_through_process_match(path, channels):
    """Blocks of changing length, one process() call each; short blocks (1, 7 frames) keep the
    tail's hold and fade running across many calls."""
    rate = RATE_OF_PATH[path]
    samples = stream(7 + channels, 12000, channels, WIDTH_OF_PATH[path])
    cuts = [1, 7, 480, 1000, 3, 2049, 64]
    expected = reference(path, channels, rate, cuts, samples)
    f = dcr.Filter(channels, rate, path)
    out, at, i = bytearray(), 0, 0
    while at < len(samples):
        n = min(cuts[i % len(cuts)] * channels, len(samples) - at)
        out += f.process(samples[at:at + n]).tobytes()
        at, i = at + n, i + 1
    assert bytes(out) == expected


@pytest.mark.parametrize("path", PATHS)
def test_whole_stream_in_one_call_and_frame_by_frame(path):
    rate = RATE_OF_PATH[path]
    samples = stream(3, 6000, 2, WIDTH_OF_PATH[path])
    assert dcr.Filter(2, rate, path).process(samples).tobytes() == \
        reference(path, 2, rate, [len(samples)], samples)
    assert dcr.Filter(2, rate, path).process_blocks(samples, 1).tobytes() == \
        reference(path, 2, rate, [1], samples)


@pytest.mark.parametrize("rate, width, chosen", [
    (48000, 2, "16"), (8000, 2, "16"),
    (48000, 4, "first-order"), (11025, 4, "first-order"),
    (48001, 4, "high-precision"), (96000, 4, "high-precision"), (192000, 4, "high-precision")])
def test_auto_chooses_as_dcr_filter_does(rate, width, chosen):
    # int16 samples above 48000 Hz are widened into high-precision: test_against_tool.py.
    samples = stream(rate + width, 8000, 2, width)
    f = dcr.Filter(2, rate)
    assert f.path == "auto" and f.resolved_path is None
    got = f.process_blocks(samples, dcr.block_frames(rate, 10))
    assert f.resolved_path == chosen
    assert got.tobytes() == reference(chosen, 2, rate, [dcr.block_frames(rate, 10)], samples)


def test_reconfigure_starts_over_like_a_new_instance():
    first = stream(11, 5000, 1, 2)
    second = stream(12, 5000, 2, 4)
    f = dcr.Filter(1, 48000)
    f.process_blocks(first, 480)
    assert f.resolved_path == "16"
    f.reconfigure(channels=2, rate=96000)  # "auto" chooses again: high-precision for int32
    assert (f.channels, f.rate, f.resolved_path) == (2, 96000, None)
    assert f.process_blocks(second, 960).tobytes() == reference("high-precision", 2, 96000, [960], second)

    # The same settings again still clears the history and the silence tail.
    f.reconfigure()
    assert f.process_blocks(second, 960).tobytes() == reference("high-precision", 2, 96000, [960], second)

    f.reconfigure(path="first-order")
    assert f.process_blocks(second, 960).tobytes() == reference("first-order", 2, 96000, [960], second)


def test_empty_input_gives_empty_output_of_the_same_kind():
    f = dcr.Filter(2, 48000, "16")
    assert f.process(b"") == b""
    assert f.process_blocks(bytearray(), 10) == bytearray()
    assert f.process(array.array("h")) == array.array("h")
    if dcr._np is not None:
        out = f.process(dcr._np.zeros((0, 2), dcr._np.int16))
        assert out.shape == (0, 2) and out.dtype == dcr._np.int16


def test_input_is_left_untouched():
    samples = stream(5, 3000, 2, 4)
    before = samples.tobytes()
    for data in containers(samples, 2).values():
        snapshot = as_bytes(data)
        dcr.Filter(2, 48000, "first-order").process_blocks(data, 100)
        assert as_bytes(data) == snapshot
    assert samples.tobytes() == before


def test_tail_tables_are_the_librarys():
    import subprocess
    from conftest import driver_path
    rows = subprocess.run([driver_path(), "--tables"], stdout=subprocess.PIPE, check=True).stdout.split(b"\n")
    table = dcr.tail_table()
    assert [row[1:] for row in table] == [tuple(map(int, r.split())) for r in rows if r]
    assert table[2][0] == 48000 and table[-1][0] is None


def test_block_frames_rounds_as_dcr_filter():
    assert dcr.block_frames(48000) == 480
    assert dcr.block_frames(22050, 10) == 220   # 220.5: a half rounds to the even frame count
    assert dcr.block_frames(3000, 0.5) == 2     # 1.5
    assert dcr.block_frames(11025, 10) == 110   # 110.25
    assert dcr.block_frames(44100, 2.5) == 110  # 110.25
    with pytest.raises(ValueError, match="shorter than one frame"):
        dcr.block_frames(8000, 0.01)


def test_numpy_is_hidden_when_asked():
    """The run with DCR_TEST_NO_NUMPY=1 must really take the code without numpy."""
    import os
    assert (dcr._np is None) == (os.environ.get("DCR_TEST_NO_NUMPY") == "1")
