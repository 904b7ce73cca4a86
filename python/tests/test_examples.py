# SPDX-License-Identifier: Apache-2.0
"""The example scripts on generated WAV files: the checker accepts the library's output and
points at a changed sample, in 16-bit plain and 32-bit extensible files; the plotter runs."""

import array
import os
import struct
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, reference, stream

EXAMPLES = os.path.join(PYTHON_DIR, "examples")
sys.path.insert(0, EXAMPLES)
import wavfile  # noqa: E402


def write_extensible(path, samples, channels, rate):
    """A 32-bit PCM WAV in the extensible layout, which the wave module does not read."""
    data = samples.tobytes() if sys.byteorder == "little" else _swapped(samples)
    fmt = struct.pack("<HHIIHHHHI", wavfile.WAVE_FORMAT_EXTENSIBLE, channels, rate,
                      rate * channels * 4, channels * 4, 32, 22, 32, 3) + wavfile.PCM_SUBFORMAT
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + \
        b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def _swapped(samples):
    copy = array.array(samples.typecode, samples)
    copy.byteswap()
    return copy.tobytes()


def run(script, *args):
    env = {k: v for k, v in os.environ.items() if k != "MPLBACKEND"}
    env["PYTHONPATH"] = PYTHON_DIR
    return subprocess.run([sys.executable, os.path.join(EXAMPLES, script)] + list(args),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                          env=env)


@pytest.mark.parametrize("width, channels, rate, path, extensible", [
    (2, 2, 48000, "16", False),
    (4, 1, 44100, "first-order", False),
    (4, 2, 96000, "high-precision", True),
])
def test_check_wav(tmp_path, width, channels, rate, path, extensible):
    samples = stream(width + channels, 20000, channels, width)
    expected = array.array(samples.typecode, reference(path, channels, rate, [rate // 100], samples))
    source, golden = str(tmp_path / "in.wav"), str(tmp_path / "expected.wav")
    if extensible:
        write_extensible(source, samples, channels, rate)
        write_extensible(golden, expected, channels, rate)
    else:
        wavfile.write(source, wavfile.Sound(samples, channels, rate))
        wavfile.write(golden, wavfile.Sound(expected, channels, rate))

    good = run("check_wav.py", source, golden, "--write", str(tmp_path / "out.wav"))
    assert good.returncode == 0, good.stdout + good.stderr
    assert good.stdout.startswith("match: 20000 frames, %d Hz, %d channel(s), %d-bit, %s path, "
                                  "blocks of 10 ms" % (rate, channels, 8 * width, path))
    assert wavfile.read(str(tmp_path / "out.wav")).samples == expected

    index = 12345 * channels + channels - 1
    expected[index] ^= 1
    if extensible:
        write_extensible(golden, expected, channels, rate)
    else:
        wavfile.write(golden, wavfile.Sound(expected, channels, rate))
    bad = run("check_wav.py", source, golden)
    assert bad.returncode == 1
    assert "MISMATCH: 1 of %d samples differ" % (20000 * channels) in bad.stdout
    assert "first at frame 12345, channel %d: output %d, expected %d" % (
        channels - 1, expected[index] ^ 1, expected[index]) in bad.stdout


def test_check_wav_refuses_what_it_cannot_compare(tmp_path):
    a = str(tmp_path / "a.wav")
    b = str(tmp_path / "b.wav")
    wavfile.write(a, wavfile.Sound(array.array("h", [1, 2, 3, 4]), 2, 48000))
    wavfile.write(b, wavfile.Sound(array.array("h", [1, 2, 3, 4]), 1, 48000))
    run_ = run("check_wav.py", a, b)
    assert run_.returncode == 2 and "holds 4 frames, 48000 Hz, 1 channel(s)" in run_.stderr
    eight = str(tmp_path / "eight.wav")
    import wave
    with wave.open(eight, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(8000)
        w.writeframes(b"\x80" * 8)
    run_ = run("check_wav.py", eight, eight)
    assert run_.returncode == 2 and "8-bit samples; only 16-bit and 32-bit PCM are read" in run_.stderr


def test_plot_capture(tmp_path):
    samples = stream(9, 48000, 2, 2)
    capture = str(tmp_path / "capture.wav")
    wavfile.write(capture, wavfile.Sound(samples, 2, 48000))
    image = tmp_path / "plot.png"
    done = run("plot_capture.py", capture, "--output", str(image))
    assert done.returncode == 0, done.stderr
    assert "48000 frames, 48000 Hz, 2 channel(s), 16-bit, 16 path" in done.stdout
    assert done.stdout.count("before,") == 2
    if subprocess.run([sys.executable, "-c", "import matplotlib"], stderr=subprocess.DEVNULL).returncode:
        assert "matplotlib is not installed: no plot" in done.stdout
    else:
        assert image.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
