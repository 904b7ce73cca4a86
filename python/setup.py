# SPDX-License-Identifier: Apache-2.0
"""Build step of the dcr package: copies libdcr beside the package when one is at hand.

The library comes from DCR_LIBRARY if that is set (an error if it names no file), otherwise from
the host build of the source tree this directory belongs to (../build/host/libdcr.so). With
neither, the package is installed without a library and finds the system's at import.
The wheel carries the project's LICENSE and NOTICE (linked into this directory) in its metadata.
"""

import glob
import os
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))


def bundled_library():
    named = os.environ.get("DCR_LIBRARY")
    if named:
        if not os.path.isfile(named):
            raise SystemExit("DCR_LIBRARY=%s: no such file" % named)
        return named
    built = os.path.join(os.path.dirname(HERE), "build", "host", "libdcr.so")
    return built if os.path.isfile(built) else None


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = bundled_library()
        target = os.path.join(self.build_lib, "dcr")
        # A library left in the build directory by an earlier install must not ship again.
        for stale in glob.glob(os.path.join(target, "libdcr.so*")):
            os.remove(stale)
        if library is None:
            print("dcr: no libdcr to bundle; the installed package will use the system's")
            return
        real = os.path.realpath(library)
        # Under its own file name (libdcr.so.1.0.0): the package finds libdcr.so* beside it.
        shutil.copyfile(real, os.path.join(target, os.path.basename(real)))
        print("dcr: bundled %s" % real)


class MaybeBinary(Distribution):
    """With a bundled library the wheel is for this platform only."""

    def has_ext_modules(self):
        return bundled_library() is not None


try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70: the wheel package's
    from wheel.bdist_wheel import bdist_wheel


class AnyPython(bdist_wheel):
    """The package is Python alone over ctypes: any Python 3 and no Python ABI (py3-none). The
    platform is the bundled library's, or any without one."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform if bundled_library() is not None else "any"


setup(cmdclass={"build_py": BuildWithLibrary, "bdist_wheel": AnyPython}, distclass=MaybeBinary)
