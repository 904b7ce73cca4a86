# SPDX-License-Identifier: Apache-2.0
"""pip installs the package, with the library under test beside it, into a fresh virtual
environment without any network; the installed copy works from anywhere."""

import os
import shutil
import subprocess
import sys

import pytest

import dcr
from conftest import PYTHON_DIR, reference, stream


@pytest.mark.skipif(os.environ.get("DCR_TEST_NO_NUMPY") == "1", reason="run once, with numpy")
def test_pip_install_into_a_venv(tmp_path):
    source = tmp_path / "src"
    shutil.copytree(PYTHON_DIR, str(source), ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__", "libdcr.so*"))
    venv = tmp_path / "venv"
    # Debian's pip, setuptools and wheel come from the system site packages.
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", "--system-site-packages",
                    str(venv)], check=True)
    python = str(venv / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if k not in ("DCR_LIBRARY", "PYTHONPATH")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1", PYTHONDONTWRITEBYTECODE="1")
    install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                              "--no-deps", str(source)], env=dict(env, DCR_LIBRARY=dcr.library_path),
                             cwd=str(tmp_path), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
    assert install.returncode == 0, install.stdout

    samples = stream(21, 3000, 2, 4)
    script = ("import sys, array, dcr\n"
              "print(dcr.__file__)\nprint(dcr.library_path)\n"
              "x = array.array('i', sys.stdin.buffer.read())\n"
              "sys.stdout.flush()\n"
              "sys.stdout.buffer.write(dcr.Filter(2, 96000).process_blocks(x, 960).tobytes())\n")
    run = subprocess.run([python, "-c", script], input=samples.tobytes(), env=env, cwd=str(tmp_path),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 0, run.stderr.decode()
    module, library, output = run.stdout.split(b"\n", 2)
    package = os.path.dirname(module.decode())
    assert package.startswith(str(venv))
    assert os.path.dirname(library.decode()) == package
    assert output == reference("high-precision", 2, 96000, [960], samples)


@pytest.mark.skipif(os.environ.get("DCR_TEST_NO_NUMPY") == "1", reason="run once, with numpy")
@pytest.mark.parametrize("bundled", [True, False], ids=["with-library", "without-library"])
def test_wheel_is_any_python_and_carries_the_licence(tmp_path, bundled):
    import sysconfig
    import zipfile
    source = tmp_path / "src"
    shutil.copytree(PYTHON_DIR, str(source), ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__", "libdcr.so*"))
    env = {k: v for k, v in os.environ.items() if k not in ("DCR_LIBRARY", "PYTHONPATH")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1", PYTHONDONTWRITEBYTECODE="1")
    if bundled:
        env["DCR_LIBRARY"] = dcr.library_path
    wheels = tmp_path / "wheels"
    build = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-index",
                            "--no-deps", "-w", str(wheels), str(source)], env=env, cwd=str(tmp_path),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    assert build.returncode == 0, build.stdout
    (wheel,) = os.listdir(str(wheels))
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_") if bundled else "any"
    assert wheel == "dcr-1.0.0-py3-none-%s.whl" % platform
    with zipfile.ZipFile(str(wheels / wheel)) as z:
        names = z.namelist()
        info = [n for n in names if n.split("/")[0] == "dcr-1.0.0.dist-info"]
        for licence in ("LICENSE", "NOTICE"):
            found = [n for n in info if n.rsplit("/", 1)[-1] == licence]
            assert found, "%s missing from %s" % (licence, info)
            with open(os.path.join(PYTHON_DIR, "..", licence), "rb") as f:
                assert z.read(found[0]) == f.read()
        assert any(n.startswith("dcr/libdcr.so") for n in names) == bundled
