#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the tree as a distribution does: the tracked sources copied into WORK_DIR, a minimal
# debian/ directory written beside them (the tree ships none), `dpkg-buildpackage -us -uc -b`
# with a plain `dh $@` (dh's defaults: CMAKE_INSTALL_PREFIX=/usr, the multiarch library directory,
# CMAKE_BUILD_TYPE=None, the hardening flags, parallel make and ctest with every test), then
# lintian on the result with no error and no warning. (Lintian finds nothing at those levels that
# is only this throwaway debian/ directory's doing, so it carries no overrides: a tag that is
# belongs in a debian/PACKAGE.lintian-overrides written here, with its reason.)
# Usage: debian.sh SOURCE_DIR WORK_DIR [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd) work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
tree=$work/dcr-1.0.0
"$here/tracked-sources.sh" "$src" "$tree"
version=$(sed -n 's/^project(dcr VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
# The copyright holders as the tree names them.
notice=$(grep -m1 '^Copyright ' "$tree/NOTICE") || fail "NOTICE names no copyright holder"

d=$tree/debian
mkdir -p "$d/source"
echo "3.0 (native)" >"$d/source/format"
cat >"$d/changelog" <<CL
dcr ($version) unstable; urgency=medium

  * Package built by the project's packaging test.

 -- dcr packaging test <dcr@example.org>  Fri, 01 Jan 2027 00:00:00 +0000
CL
cat >"$d/control" <<'CONTROL'
Source: dcr
Section: sound
Priority: optional
Maintainer: dcr packaging test <dcr@example.org>
Build-Depends: debhelper-compat (= 13), cmake, pkg-config, googletest, libgtest-dev,
 libsndfile1-dev, libasound2-dev, alsa-utils, lv2-dev, lilv-utils, sordi, python3,
 python3-pytest, python3-numpy, python3-setuptools, python3-venv, man-db, groff-base
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: libdcr1
Section: libs
Architecture: any
Multi-Arch: same
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: DC-offset removal for 16-bit and 32-bit PCM (library)
 A small fixed-point library that removes the DC offset from PCM audio.

Package: libdcr-dev
Section: libdevel
Architecture: any
Multi-Arch: same
Depends: libdcr1 (= ${binary:Version}), ${misc:Depends}
Description: DC-offset removal for 16-bit and 32-bit PCM (development files)
 The header, the CMake package and the pkg-config file of the dcr library.

Package: dcr-tools
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: DC-offset removal for 16-bit and 32-bit PCM (tools)
 dcr-filter filters WAV, AIFF and raw files; dcr-response prints the filters'
 response; dcr-conformance checks the library against its expected values.

Package: libasound2-plugin-dcr
Architecture: any
Multi-Arch: same
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: DC-offset removal for 16-bit and 32-bit PCM (ALSA plugin)
 The ALSA PCM plugin type dcr and its configuration snippet.

Package: dcr-lv2
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: DC-offset removal for 16-bit and 32-bit PCM (LV2 plugins)
 The dcr.lv2 bundle: mono and stereo LV2 plugins.
CONTROL
cat >"$d/copyright" <<CR
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dcr

Files: *
Copyright: ${notice#Copyright }
License: Apache-2.0
 On Debian systems the full text of the Apache License, Version 2.0 is in
 /usr/share/common-licenses/Apache-2.0.
CR
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$d/rules"
chmod +x "$d/rules"
M=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
printf 'usr/lib/*/libdcr.so.*\n' >"$d/libdcr1.install"
printf 'usr/include\nusr/lib/*/libdcr.so\nusr/lib/*/pkgconfig\nusr/lib/*/cmake\n' >"$d/libdcr-dev.install"
printf 'usr/bin\nusr/share/man/man1\n' >"$d/dcr-tools.install"
printf 'usr/lib/*/alsa-lib\nusr/share/alsa\n' >"$d/libasound2-plugin-dcr.install"
printf 'usr/lib/*/lv2\n' >"$d/dcr-lv2.install"
# The upstream tree installs its licence and notice into /usr/share/doc/dcr; the packages carry
# them as debian/copyright does.
printf 'usr/share/doc/dcr\n' >"$d/not-installed"
# dh builds and tests in parallel; JOBS caps it (the machine may be shared).
export DEB_BUILD_OPTIONS="parallel=${3:-$(nproc)}"
echo "building the package (dpkg-buildpackage -us -uc -b, dh \$@, $DEB_BUILD_OPTIONS)"
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; fail "dpkg-buildpackage fails (log: $work/build.log)"; }
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$work/build.log" || fail "dh ran no tests"
grep -q '100% tests passed' "$work/build.log" || fail "not every test passed under dh"
grep -qE 'dh_auto_configure|cmake .*-DCMAKE_INSTALL_PREFIX=/usr' "$work/build.log" ||
  fail "the log shows no dh_auto_configure"
for deb in "$work"/*.deb; do echo "$(basename "$deb"):"; dpkg-deb -c "$deb" | awk '{print "  " $6}' | grep -v '/$'; done
dpkg-deb -c "$work"/libdcr1_*.deb | grep -q "usr/lib/$M/libdcr.so.1" || fail "libdcr1 lacks usr/lib/$M/libdcr.so.1"
dpkg-deb -c "$work"/libasound2-plugin-dcr_*.deb | grep -q "usr/lib/$M/alsa-lib/libasound_module_pcm_dcr.so" ||
  fail "the ALSA module is not in usr/lib/$M/alsa-lib"

changes=$(ls "$work"/dcr_*.changes)
echo "lintian $(basename "$changes")"
lintian --fail-on error,warning --display-level '>=warning' --info "$changes" | tee "$work/lintian.log" ||
  fail "lintian reports errors or warnings"
echo "lintian: no error, no warning"
