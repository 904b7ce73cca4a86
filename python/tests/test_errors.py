# SPDX-License-Identifier: Apache-2.0
"""Wrong arguments raise TypeError or ValueError with a message that names the problem, and the
library's refusals raise instead of returning zeros."""

import array
import ctypes

import pytest

import dcr


@pytest.mark.parametrize("args, error, message", [
    ((0, 48000), ValueError, "channels must be between 1 and 8, not 0"),
    ((9, 48000), ValueError, "channels must be between 1 and 8, not 9"),
    ((1.0, 48000), TypeError, "channels must be an integer, not float"),
    ((True, 48000), TypeError, "channels must be an integer, not bool"),
    ((1, 0), ValueError, "rate must be between 1 and 4294967295, not 0"),
    ((1, 1 << 32), ValueError, "rate must be between 1 and 4294967295"),
    ((1, "48000"), TypeError, "rate must be an integer, not str"),
    ((1, 48000, "24"), ValueError, "path must be one of 'auto', '16', 'first-order', 'high-precision', not '24'"),
])
def test_bad_settings(args, error, message):
    with pytest.raises(error, match="^" + message.replace("(", r"\(")):
        dcr.Filter(*args)
    f = dcr.Filter(1, 48000)
    with pytest.raises(error):
        f.reconfigure(*args)
    assert (f.channels, f.rate, f.path) == (1, 48000, "auto")  # a refused reconfigure changes nothing


def numpy_cases():
    np = dcr._np
    if np is None:
        return []
    stereo = np.zeros((8, 2), np.int16)
    raw = np.zeros(20, np.uint8)
    return [
        ("float", 2, "auto", np.zeros(8), TypeError, "numpy samples must be int16 or int32, not float64"),
        ("unsigned", 2, "auto", np.zeros(8, np.uint16), TypeError, "must be int16 or int32, not uint16"),
        ("int64", 2, "auto", np.zeros(8, np.int64), TypeError, "must be int16 or int32, not int64"),
        ("byte-swapped", 2, "auto", np.zeros(8, ">i2" if np.little_endian else "<i2"), TypeError,
         "native byte order"),
        ("int32 on 16", 2, "16", np.zeros(8, np.int32), TypeError, "the 16 path takes int16 samples, not int32"),
        ("int16 on first-order", 2, "first-order", stereo, TypeError,
         "the first-order path takes int32 words, not int16"),
        ("int16 on high-precision", 1, "high-precision", np.zeros(8, np.int16), TypeError,
         "the high-precision path takes int32 words"),
        ("columns", 2, "auto", np.zeros((8, 1), np.int16), ValueError,
         "a frames x channels array for 2 channels needs 2 columns, not 1"),
        ("mono columns", 1, "auto", stereo, ValueError, "for 1 channel needs 1 column, not 2"),
        ("odd interleaved", 2, "auto", np.zeros(7, np.int16), ValueError,
         "the array holds 7 samples, not whole frames of 2 channels"),
        ("3-D", 2, "auto", np.zeros((2, 2, 2), np.int16), ValueError, "not 3-D"),
        ("0-D", 1, "auto", np.array(3, np.int16), ValueError, "not 0-D"),
        ("strided", 1, "auto", np.zeros(16, np.int16)[::2], ValueError, "C-contiguous"),
        ("fortran", 2, "auto", np.asfortranarray(np.zeros((8, 2), np.int16)), ValueError, "C-contiguous"),
        ("misaligned", 1, "auto", raw[1:17].view(np.int16), ValueError, "aligned"),
    ]


def plain_cases():
    return [
        ("list", 1, "auto", [1, 2, 3], TypeError,
         "samples must be a numpy int16/int32 array, an array.array, bytes or bytearray, not list"),
        ("memoryview", 1, "16", memoryview(b"\0\0"), TypeError, "not memoryview"),
        ("array H", 1, "auto", array.array("H", [1]), TypeError, "signed 16-bit ('h') or 32-bit"),
        ("array f", 1, "auto", array.array("f", [1]), TypeError, "not 'f'"),
        ("array q", 1, "auto", array.array("q", [1]), TypeError, "not 'q'"),
        ("array i on 16", 1, "16", array.array("i", [1]), TypeError, "the 16 path takes int16 samples, not array('i')"),
        ("array odd stereo", 2, "auto", array.array("h", [1, 2, 3]), ValueError, "3 samples, not whole frames"),
        ("bytes on auto", 1, "auto", b"\0\0", TypeError, "bytes carries no sample width"),
        ("bytes half sample", 1, "first-order", b"\0\0\0\0\0\0", ValueError,
         "bytes of 6 bytes is not whole 4-byte samples"),
        ("bytearray half frame", 2, "16", bytearray(6), ValueError, "bytearray holds 3 samples, not whole frames"),
    ]


@pytest.mark.parametrize("name, channels, path, samples, error, message",
                         numpy_cases() + plain_cases(), ids=lambda v: v if isinstance(v, str) else "")
def test_bad_samples(name, channels, path, samples, error, message):
    f = dcr.Filter(channels, 48000, path)
    for call in (f.process, lambda s: f.process_blocks(s, 4)):
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            call(samples)
    # Nothing was processed, so "auto" has not settled on a path.
    assert f.resolved_path == (None if path == "auto" else path)


def test_auto_keeps_the_path_it_chose():
    f = dcr.Filter(2, 48000)
    f.process(array.array("h", [5, 6]))
    with pytest.raises(TypeError, match="the 16 path takes int16 samples, not array\\('i'\\)"):
        f.process(array.array("i", [5, 6]))
    # bytes now take the chosen width: 4 bytes are one stereo frame of int16 samples
    out = f.process(bytes(4))
    assert type(out) is bytes and len(out) == 4


def test_bad_block_lengths():
    f = dcr.Filter(1, 48000, "16")
    for frames, error in ((0, ValueError), (-1, ValueError), (1.5, TypeError), (None, TypeError)):
        with pytest.raises(error, match="block_frames"):
            f.process_blocks(b"\0\0", frames)


def test_closed_filter_refuses_work():
    with dcr.Filter(1, 48000, "16") as f:
        pass
    with pytest.raises(ValueError, match="the filter is closed"):
        f.process(b"\0\0")
    with pytest.raises(ValueError, match="the filter is closed"):
        f.reconfigure()
    f.close()  # closing twice is harmless


def test_a_library_refusal_raises_and_returns_nothing():
    """The library refuses an instance with a channel count other than 1 or 2 and writes
    nothing; that must surface as dcr.Error, not as an output of whatever the buffer held."""
    f = dcr.Filter(1, 48000, "first-order")
    dcr._lib.DCR_ReConfig(f._handle, 3, 48000, 0)
    for call in (f.process, lambda s: f.process_blocks(s, 1)):
        with pytest.raises(dcr.Error, match=r"the library refused a block of (12|4) bytes on the first-order path \(returned 0\)"):
            call(array.array("i", [1 << 20, -(1 << 20), 7]))


def test_instance_memory_is_owned_and_aligned():
    for channels, instances in ((2, 1), (6, 6)):
        f = dcr.Filter(channels, 48000)
        assert len(f._memory) == len(f._handles) == instances
        for memory, handle in zip(f._memory, f._handles):
            assert ctypes.sizeof(memory) >= dcr.INSTANCE_BYTES == 128
            assert handle == ctypes.addressof(memory) and handle % 8 == 0
