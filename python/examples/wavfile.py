# SPDX-License-Identifier: Apache-2.0
"""16-bit and 32-bit integer PCM WAV files as array.array, for the examples.

Plain PCM files go through the standard library's wave module; files in the extensible layout
(which many tools write for 32-bit or multichannel PCM, and which wave does not read) through a
small RIFF reader here.
"""

import array
import struct
import sys
import wave

WAVE_FORMAT_PCM = 1
WAVE_FORMAT_EXTENSIBLE = 0xFFFE
# The sub-format GUID of integer PCM in the extensible layout, as stored in the file.
PCM_SUBFORMAT = b"\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"


class Sound:
    """Interleaved samples (array 'h' for 16-bit, 'i' for 32-bit), channels and rate."""

    def __init__(self, samples, channels, rate):
        self.samples, self.channels, self.rate = samples, channels, rate

    @property
    def width(self):
        return self.samples.itemsize

    @property
    def frames(self):
        return len(self.samples) // self.channels


def _samples(data, width, name):
    if width not in (2, 4):
        raise ValueError("%s: %d-bit samples; only 16-bit and 32-bit PCM are read" % (name, 8 * width))
    samples = array.array("h" if width == 2 else "i")
    if len(data) % width:
        data = data[:len(data) - len(data) % width]
    samples.frombytes(data)
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def read(path):
    try:
        with wave.open(path, "rb") as w:
            data = w.readframes(w.getnframes())
            return Sound(_samples(data, w.getsampwidth(), path), w.getnchannels(), w.getframerate())
    except wave.Error as error:
        if "unknown format: %d" % WAVE_FORMAT_EXTENSIBLE not in str(error):
            raise ValueError("%s: %s" % (path, error))
    return _read_extensible(path)


def _read_extensible(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s: not a RIFF WAVE file" % path)
    at, fmt, data = 12, None, None
    while at + 8 <= len(blob):
        kind, size = blob[at:at + 4], struct.unpack_from("<I", blob, at + 4)[0]
        body = blob[at + 8:at + 8 + size]
        if kind == b"fmt ":
            fmt = body
        elif kind == b"data":
            data = body
        at += 8 + size + (size & 1)
    if fmt is None or data is None or len(fmt) < 40:
        raise ValueError("%s: no usable fmt and data chunks" % path)
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    valid_bits, subformat = struct.unpack_from("<H", fmt, 18)[0], fmt[24:40]
    if tag != WAVE_FORMAT_EXTENSIBLE or subformat != PCM_SUBFORMAT:
        raise ValueError("%s: not integer PCM" % path)
    if valid_bits not in (0, bits):
        raise ValueError("%s: %d valid bits in %d-bit containers are not read" % (path, valid_bits, bits))
    return Sound(_samples(data, bits // 8, path), channels, rate)


def write(path, sound):
    """Plain PCM through the wave module (which writes the non-extensible header)."""
    samples = sound.samples
    if sys.byteorder == "big":
        samples = array.array(samples.typecode, samples)
        samples.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(sound.channels)
        w.setsampwidth(sound.width)
        w.setframerate(sound.rate)
        w.writeframes(samples.tobytes())
