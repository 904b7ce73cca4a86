# SPDX-License-Identifier: Apache-2.0
"""Where the package finds libdcr: DCR_LIBRARY, beside the package, the build tree, the system
loader, in that order, and one ImportError naming every place when none works."""

import ctypes.util
import os
import shutil
import subprocess
import sys

import pytest

import dcr
from conftest import PYTHON_DIR, SOURCE_ROOT


def run_import(package_parent, env_changes, cwd):
    env = {k: v for k, v in os.environ.items() if k not in ("DCR_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(env_changes, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=package_parent)
    return subprocess.run([sys.executable, "-c", "import dcr; print(dcr.library_path)"],
                          env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True)


@pytest.fixture
def copied_package(tmp_path):
    """The package alone, outside any source tree."""
    shutil.copytree(os.path.join(PYTHON_DIR, "dcr"), str(tmp_path / "dcr"),
                    ignore=shutil.ignore_patterns("__pycache__", "libdcr.so*"))
    return tmp_path


def test_dcr_library_is_used_and_is_the_only_place_looked_at(copied_package, tmp_path):
    shutil.copyfile(dcr.library_path, str(copied_package / "dcr" / "libdcr.so"))
    run = run_import(str(copied_package), {"DCR_LIBRARY": dcr.library_path}, str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert os.path.samefile(run.stdout.strip(), dcr.library_path)

    missing = str(tmp_path / "nowhere" / "libdcr.so")
    run = run_import(str(copied_package), {"DCR_LIBRARY": missing}, str(tmp_path))
    assert run.returncode != 0
    assert "ImportError: dcr: cannot load libdcr. Looked in:\n  DCR_LIBRARY=%s (" % missing in run.stderr
    assert "beside the package" not in run.stderr  # a named library is not silently replaced


def test_a_library_that_is_not_dcr_is_passed_over(copied_package, tmp_path):
    libc = ctypes.util.find_library("c")
    run = run_import(str(copied_package), {"DCR_LIBRARY": libc}, str(tmp_path))
    assert run.returncode != 0
    assert "(not the dcr library: no DCR_GetBufferSize, DCR_Open" in run.stderr


def test_a_library_beside_the_package_is_found(copied_package, tmp_path):
    bundled = copied_package / "dcr" / "libdcr.so.1.0.0"
    shutil.copyfile(dcr.library_path, str(bundled))
    run = run_import(str(copied_package), {}, str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(bundled)


@pytest.mark.skipif(ctypes.util.find_library("dcr") is not None,
                    reason="a libdcr is installed on this system, so the loader finds one")
def test_nothing_found_names_every_place(copied_package, tmp_path):
    run = run_import(str(copied_package), {}, str(tmp_path))
    assert run.returncode != 0
    assert "ImportError: dcr: cannot load libdcr. Looked in:\n" \
           "  beside the package: no libdcr.so* in %s\n" \
           "  the system loader: libdcr.so.1 (" % (copied_package / "dcr") in run.stderr
    assert "Set DCR_LIBRARY to the library's path" in run.stderr


def test_the_source_tree_uses_its_host_build(tmp_path):
    built = os.path.join(SOURCE_ROOT, "build", "host", "libdcr.so")
    if not os.path.exists(built):
        pytest.skip("no host build in this source tree")
    if any(name.startswith("libdcr.so") for name in os.listdir(os.path.join(PYTHON_DIR, "dcr"))):
        pytest.skip("a library sits beside the package in the source tree")
    run = run_import(PYTHON_DIR, {}, str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert os.path.samefile(run.stdout.strip(), built)


def test_version_is_the_headers():
    header = os.path.join(SOURCE_ROOT, "include", "dcr.h")
    fields = {}
    with open(header) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "#define" and parts[1].startswith("DCR_VERSION_"):
                fields[parts[1]] = parts[2]
    assert dcr.__version__ == "%s.%s.%s" % (fields["DCR_VERSION_MAJOR"], fields["DCR_VERSION_MINOR"],
                                            fields["DCR_VERSION_PATCH"])
    with open(os.path.join(PYTHON_DIR, "pyproject.toml")) as f:
        assert 'version = "%s"\n' % dcr.__version__ in f.read()
