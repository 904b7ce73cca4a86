# SPDX-License-Identifier: Apache-2.0
"""Finds libdcr and declares its C interface to ctypes."""

import ctypes
import ctypes.util
import glob
import os

ENVIRONMENT = "DCR_LIBRARY"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
# When the package is imported from the source tree (python/dcr), the host build sits beside it.
_SOURCE_ROOT = os.path.dirname(os.path.dirname(_PACKAGE_DIR))

_NAMES = ("DCR_GetBufferSize", "DCR_Open", "DCR_ReConfig", "DCR_Close", "DCR_Process",
          "DCR_Process_24", "DCR_Process_24_High_Precision",
          "DC_Removal_Hold_Sample_Count_Table", "DC_Removal_Ramp_Sample_Count_Table",
          "DC_Removal_Gain_Step_Table")


def _candidates():
    """(description, path or name) in the order they are tried. DCR_LIBRARY, when set, is the
    only candidate: a library named on purpose must not be replaced by another one silently."""
    named = os.environ.get(ENVIRONMENT)
    if named:
        yield "%s=%s" % (ENVIRONMENT, named), named
        return
    bundled = sorted(glob.glob(os.path.join(_PACKAGE_DIR, "libdcr.so*")), key=len)
    if bundled:
        for path in bundled:
            yield "beside the package: %s" % path, path
    else:
        yield "beside the package: no libdcr.so* in %s" % _PACKAGE_DIR, None
    if os.path.isfile(os.path.join(_SOURCE_ROOT, "CMakeLists.txt")) and \
            os.path.isdir(os.path.join(_SOURCE_ROOT, "python", "dcr")):
        built = os.path.join(_SOURCE_ROOT, "build", "host", "libdcr.so")
        if os.path.exists(built):
            yield "the build tree: %s" % built, built
        else:
            yield "the build tree: no %s" % built, None
    found = ctypes.util.find_library("dcr")
    if found:
        yield "the system loader: %s" % found, found
    yield "the system loader: libdcr.so.1", "libdcr.so.1"


def _declare(lib):
    c_u32_p = ctypes.POINTER(ctypes.c_uint32)
    lib.DCR_GetBufferSize.argtypes = [ctypes.POINTER(ctypes.c_int32)]
    lib.DCR_GetBufferSize.restype = None
    lib.DCR_Open.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int32]
    lib.DCR_Open.restype = ctypes.c_void_p
    lib.DCR_ReConfig.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int32]
    lib.DCR_ReConfig.restype = ctypes.c_void_p
    lib.DCR_Close.argtypes = [ctypes.c_void_p]
    lib.DCR_Close.restype = None
    for name in ("DCR_Process", "DCR_Process_24", "DCR_Process_24_High_Precision"):
        function = getattr(lib, name)
        function.argtypes = [ctypes.c_void_p, ctypes.c_void_p, c_u32_p, ctypes.c_void_p, c_u32_p]
        function.restype = ctypes.c_int32


def load():
    """Returns (ctypes.CDLL, path it was loaded from). Raises ImportError naming every place
    tried when none gives a usable library."""
    tried = []
    for where, target in _candidates():
        if target is None:
            tried.append(where)
            continue
        try:
            lib = ctypes.CDLL(target)
        except OSError as error:
            tried.append("%s (%s)" % (where, error))
            continue
        missing = [name for name in _NAMES if not hasattr(lib, name)]
        if missing:
            tried.append("%s (not the dcr library: no %s)" % (where, ", ".join(missing)))
            continue
        _declare(lib)
        return lib, _loaded_path(lib, target)
    raise ImportError("dcr: cannot load libdcr. Looked in:\n  " + "\n  ".join(tried) +
                      "\nSet %s to the library's path, or install the library (cmake --install)."
                      % ENVIRONMENT)


def _loaded_path(lib, target):
    """The file the loader actually opened, where it says; otherwise what was asked for."""
    try:
        libdl = ctypes.CDLL(None)
        dladdr = libdl.dladdr
    except (OSError, AttributeError):
        return target

    class DlInfo(ctypes.Structure):
        _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                    ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]

    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(DlInfo)]
    dladdr.restype = ctypes.c_int
    info = DlInfo()
    address = ctypes.cast(lib.DCR_Open, ctypes.c_void_p)
    if dladdr(address, ctypes.byref(info)) and info.dli_fname:
        return os.fsdecode(info.dli_fname)
    return target
