# SPDX-License-Identifier: Apache-2.0
"""DC-offset removal with the dcr library's own fixed-point code, from Python.

    import numpy as np, dcr
    f = dcr.Filter(channels=2, rate=48000)          # path "auto"
    y = f.process_blocks(x, dcr.block_frames(48000, 10.0))   # x: int16 or int32, frames x 2

Every call goes to libdcr through ctypes: the output is the library's, bit for bit. numpy arrays
(int16/int32, 1-D interleaved or frames x channels, C-contiguous), array.array ('h' or a 4-byte
signed code such as 'i'), bytes and bytearray are accepted; the output has the input's type and
shape. numpy is optional: without it, array.array, bytes and bytearray work the same.
"""

import array
import ctypes
import threading

from . import _library

try:
    import numpy as _np
except ImportError:
    _np = None

__version__ = "1.0.0"
__all__ = ["Filter", "Error", "PATHS", "block_frames", "tail_table", "library_path",
           "INSTANCE_BYTES", "MAX_CHANNELS"]

_lib, library_path = _library.load()

_size = ctypes.c_int32(0)
_lib.DCR_GetBufferSize(ctypes.byref(_size))
INSTANCE_BYTES = _size.value
"""Bytes of memory each instance takes, as the library reports it."""

# One call takes at most this many bytes; a longer block would be cut by the library.
_MAX_BLOCK_BYTES = 0x7FFFFFF8

MAX_CHANNELS = 8
"""The most channels a Filter takes: 1 and 2 run on one instance, 3 and more on one mono instance
per channel, as dcr-filter and the plugins run them."""

PATHS = ("auto", "16", "first-order", "high-precision")
"""The processing paths: "16" is DCR_Process on int16 samples, "first-order" DCR_Process_24 and
"high-precision" DCR_Process_24_High_Precision on int32 words. "auto" takes the call dcr-filter
takes: for int16 samples "16" up to 48000 Hz, and above that the samples widened to words
(s * 65536) through "high-precision" and narrowed back as dcr-filter narrows them,
clamp16(floor((y + 32768) / 65536)); for int32 words "first-order" up to 48000 Hz and
"high-precision" above."""

_CALLS = {"16": _lib.DCR_Process, "first-order": _lib.DCR_Process_24,
          "high-precision": _lib.DCR_Process_24_High_Precision}
_WIDTH = {"16": 2, "first-order": 4, "high-precision": 4}
_CTYPE = {2: ctypes.c_int16, 4: ctypes.c_int32}
# memoryview formats of those widths, to gather and scatter one channel of interleaved samples.
_FORMAT = {2: "h", 4: "i" if ctypes.sizeof(ctypes.c_int) == 4 else "l"}

# Tail-table rows, in the library's order; the last is the fallback for every other rate.
_TABLE_RATES = (192000, 96000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, None)


class Error(RuntimeError):
    """The library refused a call."""


def block_frames(rate, block_ms=10.0):
    """Frames in a block of block_ms milliseconds at rate Hz, rounded as dcr-filter rounds: to
    the nearest whole frame, a half to the even one (220.5 frames are 220)."""
    whole = round(float(rate) * float(block_ms) / 1000.0)
    if whole < 1:
        raise ValueError("a block of %g ms is shorter than one frame at %s Hz" % (block_ms, rate))
    return whole


def tail_table():
    """The silence-tail settings, one row per rate: (rate or None for the fallback row, hold
    frames, fade frames, Q15 gain step per fade frame)."""
    rows = len(_TABLE_RATES)
    columns = [(ctypes.c_int32 * rows).in_dll(_lib, name) for name in (
        "DC_Removal_Hold_Sample_Count_Table", "DC_Removal_Ramp_Sample_Count_Table",
        "DC_Removal_Gain_Step_Table")]
    return [(_TABLE_RATES[row],) + tuple(column[row] for column in columns)
            for row in range(rows)]


def _integer(name, value, low, high):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__))
    value = value.__index__()
    if not low <= value <= high:
        raise ValueError("%s must be between %d and %d, not %d" % (name, low, high, value))
    return value


def _check_path(path):
    if path not in PATHS:
        raise ValueError("path must be one of %s, not %r" % (", ".join(map(repr, PATHS)), path))
    return path


class _Samples:
    """One input, taken apart: sample width, addresses of input and output, sample count, and
    how to hand the output back."""
    __slots__ = ("width", "source", "target", "count", "result", "keep")


class Filter:
    """A dcr filter for 1 to MAX_CHANNELS interleaved channels, its instances in 8-byte aligned
    memory this object owns.

    channels: 1 (mono) and 2 (interleaved stereo) run on one library instance; 3 to 8 on one mono
    instance per channel, each channel gathered out of the block, processed by one library call
    and put back, so that every channel comes out as a mono Filter over the same blocks gives it
    (its silence tail and bypass are its own). rate: sample
    rate in Hz (11025 ... 192000 have settings of their own, others a fallback). path: see PATHS; with
    "auto" the path (and, for int16 samples above 48000 Hz, their widening) is fixed by the sample
    type of the first block processed, until the next reconfigure(). An instance is driven through
    one path and one sample width only, so a block of the other sample width is refused with
    TypeError.

    Calls on one Filter are serialised by a lock, as the library requires; different Filters
    run in parallel.
    """

    def __init__(self, channels, rate, path="auto"):
        self._channels = _integer("channels", channels, 1, MAX_CHANNELS)
        self._rate = _integer("rate", rate, 1, 0xFFFFFFFF)
        self._path = _check_path(path)
        self._settle_path(path)
        self._lock = threading.Lock()
        self._memory = []
        self._handles = []
        self._open_instances(self._channels, self._rate)
        self._handle = self._handles[0]
        self._plane = None  # one channel's samples of a block, beyond stereo

    def _open_instances(self, channels, rate):
        """One instance for 1 and 2 channels, one mono instance per channel beyond; blocks
        already held are opened again (DCR_ReConfig), new ones opened."""
        count, each = (1, channels) if channels <= 2 else (channels, 1)
        while len(self._memory) < count:
            self._memory.append((ctypes.c_uint64 * ((INSTANCE_BYTES + 7) // 8))())
        del self._memory[count:]
        handles = []
        for i, memory in enumerate(self._memory):
            if i < len(self._handles) and self._handles[i] is not None:
                handle = _lib.DCR_ReConfig(self._handles[i], each, rate, 0)
            else:
                handle = _lib.DCR_Open(memory, each, rate, 0)
            if handle != ctypes.addressof(memory):
                raise Error("the library did not open the instance in its block")
            handles.append(handle)
        self._handles = handles

    @property
    def channels(self):
        return self._channels

    @property
    def rate(self):
        return self._rate

    @property
    def path(self):
        """The path as asked for ("auto" stays "auto")."""
        return self._path

    @property
    def resolved_path(self):
        """The path in use: the one asked for, or what "auto" chose; None while "auto" has not
        seen a block yet."""
        return self._resolved

    def __repr__(self):
        return "dcr.Filter(channels=%d, rate=%d, path=%r)" % (self._channels, self._rate,
                                                              self._path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Closes the instance; the Filter cannot process afterwards."""
        with self._lock:
            if self._handle is not None:
                for handle in self._handles:
                    _lib.DCR_Close(handle)
                self._handle = None

    def reconfigure(self, channels=None, rate=None, path=None):
        """Changes channel count, rate or path (None keeps each) and clears the instance as a new
        one: filter history, silence tail and idle state. With path "auto" the path is chosen
        again by the next block."""
        channels = (self._channels if channels is None
                    else _integer("channels", channels, 1, MAX_CHANNELS))
        rate = self._rate if rate is None else _integer("rate", rate, 1, 0xFFFFFFFF)
        path = self._path if path is None else _check_path(path)
        with self._lock:
            self._require_open()
            self._open_instances(channels, rate)
            self._handle = self._handles[0]
            self._channels, self._rate, self._path = channels, rate, path
            self._settle_path(path)

    def process(self, samples):
        """Filters one block with one library call; returns the output, same type and shape."""
        with self._lock:
            s = self._take(samples)
            self._call(s, 0, s.count)
            return s.result()

    def process_blocks(self, samples, block_frames):
        """Filters samples as consecutive blocks of block_frames frames (the last may be
        shorter), one library call each, as dcr-filter does; returns the output like process."""
        block_frames = _integer("block_frames", block_frames, 1, _MAX_BLOCK_BYTES)
        with self._lock:
            s = self._take(samples)
            step = block_frames * self._channels
            for first in range(0, s.count, step):
                self._call(s, first, min(step, s.count - first))
            return s.result()

    def _require_open(self):
        if self._handle is None:
            raise ValueError("the filter is closed")

    def _call(self, s, first, count):
        """One block of `count` samples from sample `first` on: one library call per instance."""
        n = self._channels
        nbytes = count * s.width if n <= 2 else count // n * s.width  # bytes of one call
        if nbytes > _MAX_BLOCK_BYTES:
            raise ValueError("a block of %d bytes is more than one library call takes (%d); "
                             "use process_blocks" % (nbytes, _MAX_BLOCK_BYTES))
        offset = first * s.width
        if n <= 2:
            self._run(self._handle, s.source + offset, s.target + offset, nbytes)
            return
        # Beyond stereo: each channel into a plane of its own, processed there, and back.
        frames = count // n
        if (self._plane is None or len(self._plane) < frames
                or ctypes.sizeof(self._plane) != len(self._plane) * s.width):
            self._plane = (_CTYPE[s.width] * max(frames, 1))()
        fmt = _FORMAT[s.width]
        source = memoryview((_CTYPE[s.width] * count).from_address(s.source + offset)).cast("B").cast(fmt)
        target = memoryview((_CTYPE[s.width] * count).from_address(s.target + offset)).cast("B").cast(fmt)
        plane = memoryview(self._plane).cast("B").cast(fmt)[:frames]
        address = ctypes.addressof(self._plane)
        for c, handle in enumerate(self._handles):
            plane[:] = source[c::n]
            self._run(handle, address, address, nbytes)
            target[c::n] = plane

    def _run(self, handle, source, target, nbytes):
        in_bytes = ctypes.c_uint32(nbytes)
        out_bytes = ctypes.c_uint32(nbytes)
        done = _CALLS[self._resolved](handle, source, ctypes.byref(in_bytes), target,
                                      ctypes.byref(out_bytes))
        if done != nbytes or out_bytes.value != nbytes or in_bytes.value != 0:
            raise Error("the library refused a block of %d bytes on the %s path (returned %d)"
                        % (nbytes, self._resolved, done))

    def _settle_path(self, path):
        """The path and sample width as asked for; "auto" leaves both to the first block."""
        self._resolved = None if path == "auto" else path
        self._width = None if path == "auto" else _WIDTH[path]

    def _settle_width(self, width, what):
        """Fixes the path for "auto" by the sample width, or checks the width against it."""
        if self._resolved is None:
            high = self._rate > 48000
            if width == 2:
                self._resolved = "high-precision" if high else "16"
            else:
                self._resolved = "high-precision" if high else "first-order"
            self._width = width
        elif self._width != width:
            wanted = "int16 samples" if self._width == 2 else "int32 words"
            raise TypeError("the %s path takes %s, not %s" % (self._resolved, wanted, what))

    def _widen(self, s):
        """int16 samples on a 32-bit call (auto above 48000 Hz): the call runs on words
        s * 65536 in a buffer of their own, and the output is narrowed back into the int16
        target when the result is taken, clamp16(floor((y + 32768) / 65536))."""
        count, target, result = s.count, s.target, s.result
        words = (ctypes.c_int32 * max(count, 1))()
        source = memoryview((ctypes.c_int16 * count).from_address(s.source)).cast("B").cast("h")
        view = memoryview(words).cast("B").cast(_FORMAT[4])
        if _np is not None:
            _np.frombuffer(view, _np.int32)[:count] = _np.frombuffer(source, _np.int16).astype(_np.int32) << 16
        else:
            for i, v in enumerate(source):
                view[i] = v << 16

        def narrowed():
            out = memoryview((ctypes.c_int16 * count).from_address(target)).cast("B").cast("h")
            if _np is not None:
                y = _np.frombuffer(view, _np.int32)[:count].astype(_np.int64)
                _np.frombuffer(out, _np.int16)[:] = _np.minimum((y + 32768) >> 16, 32767)
            else:
                for i in range(count):
                    out[i] = min((view[i] + 32768) >> 16, 32767)
            return result()

        s.width, s.source, s.target = 4, ctypes.addressof(words), ctypes.addressof(words)
        s.keep, s.result = (s.keep, words), narrowed
        return s

    def _check_count(self, count, what):
        if count % self._channels:
            raise ValueError("%s holds %d samples, not whole frames of %d channels"
                             % (what, count, self._channels))

    def _take(self, samples):
        s = self._take_samples(samples)
        return self._widen(s) if s.width == 2 and self._resolved != "16" else s

    def _take_samples(self, samples):
        self._require_open()
        if _np is not None and isinstance(samples, _np.ndarray):
            return self._take_ndarray(samples)
        if isinstance(samples, array.array):
            return self._take_array(samples)
        if isinstance(samples, (bytes, bytearray)):
            return self._take_bytes(samples)
        raise TypeError("samples must be a numpy int16/int32 array, an array.array, bytes or "
                        "bytearray, not %s" % type(samples).__name__)

    def _take_ndarray(self, x):
        dtype = x.dtype
        if dtype.kind != "i" or dtype.itemsize not in (2, 4):
            raise TypeError("numpy samples must be int16 or int32, not %s" % dtype)
        if not dtype.isnative:
            raise TypeError("numpy samples must be in native byte order, not %s" % dtype.str)
        if x.ndim == 2:
            if x.shape[1] != self._channels:
                raise ValueError("a frames x channels array for %d channel%s needs %d column%s, "
                                 "not %d" % (self._channels, "" if self._channels == 1 else "s",
                                             self._channels, "" if self._channels == 1 else "s",
                                             x.shape[1]))
        elif x.ndim == 1:
            self._check_count(x.size, "the array")
        else:
            raise ValueError("numpy samples must be 1-D (interleaved) or frames x channels, not "
                             "%d-D" % x.ndim)
        if not x.flags.c_contiguous:
            raise ValueError("numpy samples must be C-contiguous (use numpy.ascontiguousarray)")
        if not x.flags.aligned:
            raise ValueError("numpy samples must be aligned to their sample size")
        self._settle_width(dtype.itemsize, str(dtype))
        out = _np.empty_like(x, order="C")
        s = _Samples()
        s.width, s.count = dtype.itemsize, x.size
        s.source, s.target = x.ctypes.data, out.ctypes.data
        s.keep = x
        s.result = lambda: out
        return s

    def _take_array(self, x):
        if x.typecode not in "hilq" or x.itemsize not in (2, 4):
            raise TypeError("array.array samples must be signed 16-bit ('h') or 32-bit (%s), "
                            "not %r" % (" or ".join(repr(c) for c in "il"
                                                    if array.array(c).itemsize == 4),
                                        x.typecode))
        self._check_count(len(x), "the array")
        self._settle_width(x.itemsize, "array('%s')" % x.typecode)
        out = array.array(x.typecode, bytes(len(x) * x.itemsize))
        s = _Samples()
        s.width, s.count = x.itemsize, len(x)
        s.source, s.target = x.buffer_info()[0], out.buffer_info()[0]
        s.keep = x
        s.result = lambda: out
        return s

    def _take_bytes(self, x):
        kind = type(x).__name__
        if self._resolved is None:
            raise TypeError("%s carries no sample width: give the filter path '16', "
                            "'first-order' or 'high-precision', or process a typed block first"
                            % kind)
        width = self._width
        if len(x) % width:
            raise ValueError("%s of %d bytes is not whole %d-byte samples" % (kind, len(x), width))
        count = len(x) // width
        self._check_count(count, kind)
        # A ctypes array is aligned to its element type; the copy is processed in place.
        buffer = (_CTYPE[width] * count).from_buffer_copy(x)
        s = _Samples()
        s.width, s.count = width, count
        s.source = s.target = ctypes.addressof(buffer)
        s.keep = buffer
        s.result = lambda: type(x)(buffer)
        return s
