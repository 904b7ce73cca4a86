#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs the host suite as a Debian package build does: the flags of
# `dpkg-buildflags --export=sh` with DEB_BUILD_MAINT_OPTIONS=hardening=+all (CPPFLAGS added to the
# compile flags, as debhelper does for CMake, which does not read them), CMAKE_BUILD_TYPE=None,
# warnings as errors (DCR_WERROR, on at top level). Then checks that DCR_WERROR=OFF takes -Werror
# off every compile line. CC and CXX choose the compilers (a distribution builds with clang too,
# whose warnings differ from gcc's); the default is the system's cc and c++.
# Usage: distro-flags.sh SOURCE_DIR WORK_DIR JOBS [CC CXX]
set -euo pipefail
src=$(cd "$1" && pwd) work=$2 jobs=${3:-2} cc=${4:-cc} cxx=${5:-c++}
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
eval "$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
echo "CXXFLAGS=$CXXFLAGS"
echo "LDFLAGS=$LDFLAGS"
compilers=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
echo "compilers: $("$cc" --version | head -n 1); $("$cxx" --version | head -n 1)"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=None "${compilers[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "does not configure"; }
for f in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror=format-security; do
  grep -q -- " $f" <(ninja -C "$work/build" -t commands dcr_objects) || fail "the library's compile lines lack $f"
done
grep -q -- '-z,now' <(ninja -C "$work/build" -t commands dcr) || fail "the library's link line lacks -Wl,-z,now"
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; fail "does not build"; }
(cd "$work/build" && ctest -j "$jobs" --output-on-failure) || fail "the suite fails under the distribution's flags"

# DCR_WERROR: every compile line carries -Werror when on, none when off (a parent's or a
# distribution's extra warnings then stay warnings).
count_werror() { ninja -C "$1" -t commands | grep -c -- ' -Werror\( \|$\)' || true; }
on=$(count_werror "$work/build")
[ "$on" -gt 0 ] || fail "DCR_WERROR=ON: no compile line has -Werror"
cmake -S "$src" -B "$work/no-werror" -G Ninja -DCMAKE_BUILD_TYPE=None -DDCR_WERROR=OFF "${compilers[@]}" >/dev/null
off=$(count_werror "$work/no-werror")
[ "$off" = 0 ] || fail "DCR_WERROR=OFF: $off compile lines still have -Werror: $(ninja -C "$work/no-werror" -t commands | grep -- ' -Werror\( \|$\)' | head -n 1)"
echo "DCR_WERROR: -Werror on $on commands when on, on none when off"
