# SPDX-License-Identifier: Apache-2.0
"""Build step of the dcr package: copies libdcr beside the package when one is at hand.

The library comes from DCR_LIBRARY if that is set (an error if it names no file), otherwise from
the host build of the source tree this directory belongs to (../build/host/libdcr.so). With
neither, the package is installed without a library and finds the system's at import.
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


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=MaybeBinary)
