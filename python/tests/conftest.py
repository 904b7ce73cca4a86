# SPDX-License-Identifier: Apache-2.0
"""Shared pieces of the Python package's tests.

DCR_LIBRARY names the library under test; DCR_TEST_DRIVER the C program that drives the same
library directly (python/tests/driver.c, built as dcr_py_driver). DCR_TEST_NO_NUMPY=1 hides numpy
from the package, so that the array.array and bytes code runs as on a machine without it.
"""

import array
import math
import os
import random
import subprocess
import sys

import pytest

if os.environ.get("DCR_TEST_NO_NUMPY") == "1":
    sys.modules["numpy"] = None  # any "import numpy" now raises ImportError

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_ROOT = os.path.dirname(PYTHON_DIR)
sys.path.insert(0, PYTHON_DIR)

RATE_OF_PATH = {"16": 48000, "first-order": 44100, "high-precision": 96000}
WIDTH_OF_PATH = {"16": 2, "first-order": 4, "high-precision": 4}
TYPECODE = {2: "h", 4: "i"}


def built_program(variable, *parts):
    """The program the environment names in `variable`, else the host preset's build of it at
    build/host/<parts>, else None."""
    named = os.environ.get(variable)
    if named:
        return named
    built = os.path.join(SOURCE_ROOT, "build", "host", *parts)
    return built if os.path.exists(built) else None


def driver_path():
    found = built_program("DCR_TEST_DRIVER", "python", "dcr_py_driver")
    if found:
        return found
    pytest.fail("no C driver: set DCR_TEST_DRIVER to dcr_py_driver (built with the host preset)")


def reference(path, channels, rate, blocks, data):
    """The bytes the C interface produces for `data` cut into blocks of the listed frame counts,
    taken in turn (the last block takes what is left)."""
    run = subprocess.run([driver_path(), path, str(channels), str(rate),
                          ",".join(str(b) for b in blocks)],
                         input=bytes(data), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 0, run.stderr.decode()
    return run.stdout


def stream(seed, frames, channels, width):
    """A random stream as array.array: runs of digital silence (and, for 32-bit words, of
    near-silence inside and just outside the silent band), tones on an offset, full-scale noise
    and the extreme values, each run long enough to let the silence tail finish."""
    rng = random.Random(seed)
    top = (1 << (8 * width - 1)) - 1
    bottom = -top - 1
    quiet = 0 if width == 2 else 65535
    samples = array.array(TYPECODE[width])
    total = frames * channels
    while len(samples) < total:
        kind = rng.choice(("silence", "quiet", "edge", "tone", "noise", "extremes"))
        n = rng.randint(1, 5000) * channels
        if kind == "silence":
            samples.extend([0] * n)
        elif kind == "quiet":
            samples.extend(rng.randint(-quiet - 1, quiet) if quiet else 0 for _ in range(n))
        elif kind == "edge":
            samples.extend(rng.choice((-quiet - 2, -quiet - 1, quiet, quiet + 1)) for _ in range(n))
        elif kind == "tone":
            offset = rng.randint(bottom // 2, top // 2)
            amplitude = rng.randint(0, top // 2)
            step = rng.uniform(0.001, 0.5)
            samples.extend(max(bottom, min(top, int(offset + amplitude * math.sin(i // channels * step))))
                           for i in range(n))
        elif kind == "noise":
            samples.extend(rng.randint(bottom, top) for _ in range(n))
        else:
            samples.extend(rng.choice((bottom, top, 0, -1, 1)) for _ in range(n))
    del samples[total:]
    return samples
