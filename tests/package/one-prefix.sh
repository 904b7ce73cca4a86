#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs a shared and a static build of the library into one prefix, as a distribution's
# packages do, and checks that consumers get each:
#   - find_package(dcr): dcr::dcr is the shared library by default, the archive with
#     dcr_SHARED_LIBS=OFF or COMPONENTS static; dcr::dcr_shared and dcr::dcr_static name each;
#     a component that is not installed fails the find;
#   - pkg-config: -ldcr links the shared library, and with -Wl,-Bstatic the archive;
# then, with an absolute CMAKE_INSTALL_LIBDIR, that dcr.pc names the directories the install used
# (the prefix given to cmake --install, the absolute libdir) and a consumer builds from it.
# Usage: one-prefix.sh SOURCE_DIR WORK_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 work=$2 cc=$3 cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
lib_only=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
  -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_EXAMPLES=OFF -DDCR_BUILD_BENCH=OFF -DDCR_BUILD_TOOLS=OFF
  -DDCR_BUILD_LV2=OFF -DDCR_BUILD_CONFORMANCE=OFF)
for shared in ON OFF; do
  cmake -S "$src" -B "$work/build-$shared" "${lib_only[@]}" -DBUILD_SHARED_LIBS=$shared >/dev/null
  cmake --build "$work/build-$shared" >/dev/null
  cmake --install "$work/build-$shared" --prefix "$prefix" >/dev/null
done
for f in libdcr.so.1.0.0 libdcr.a cmake/dcr/dcrSharedTargets-release.cmake cmake/dcr/dcrStaticTargets-release.cmake; do
  [ -e "$prefix/lib/$f" ] || fail "the prefix lacks lib/$f"
done

needs_libdcr() { LC_ALL=C readelf -d "$1" | grep -q 'NEEDED.*libdcr\.so\.1'; }
# consumer NAME EXPECT(shared|static) CMAKE_ARGS...
consumer() {
  local name=$1 expect=$2
  shift 2
  local b=$work/consumer-$name
  cmake -S "$here/consumer" -B "$b" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
    >"$b.log" 2>&1 || { cat "$b.log" >&2; fail "$name: the consumer does not configure"; }
  cmake --build "$b" >>"$b.log" 2>&1 || { cat "$b.log" >&2; fail "$name: the consumer does not build"; }
  if needs_libdcr "$b/consumer"; then
    [ "$expect" = shared ] || fail "$name: linked the shared library, expected the archive"
  else
    [ "$expect" = static ] || fail "$name: linked the archive, expected the shared library"
  fi
  LD_LIBRARY_PATH=$prefix/lib "$b/consumer" >/dev/null || fail "$name: the consumer does not run"
  echo "find_package, $name: $expect"
}
consumer default shared
consumer dcr_SHARED_LIBS=ON shared -Ddcr_SHARED_LIBS=ON
consumer dcr_SHARED_LIBS=OFF static -Ddcr_SHARED_LIBS=OFF
consumer "COMPONENTS static" static -DDCR_CONSUMER_COMPONENTS=static
consumer dcr::dcr_static static -DDCR_CONSUMER_TARGET=dcr::dcr_static
consumer dcr::dcr_shared shared -DDCR_CONSUMER_TARGET=dcr::dcr_shared

# A prefix with the archive alone: dcr::dcr is the archive, and asking for the shared one fails.
alone=$work/static-alone
cmake --install "$work/build-OFF" --prefix "$alone" >/dev/null
prefix=$alone consumer "archive alone" static
if cmake -S "$here/consumer" -B "$work/consumer-missing" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$alone" -DDCR_CONSUMER_COMPONENTS=shared >"$work/missing.log" 2>&1; then
  fail "find_package(dcr COMPONENTS shared) succeeded where only the archive is installed"
fi
echo "find_package(dcr COMPONENTS shared) without the shared library: refused"

pc() { PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$1" pkg-config "${@:2}"; }
# shellcheck disable=SC2046  # pkg-config's output is a list of flags
"$cc" -o "$work/pc-shared" "$here/consumer/main.c" $(pc "$prefix/lib/pkgconfig" --cflags --libs dcr)
needs_libdcr "$work/pc-shared" || fail "pkg-config --libs dcr did not link the shared library"
LD_LIBRARY_PATH=$prefix/lib "$work/pc-shared" >/dev/null
# shellcheck disable=SC2046
"$cc" -o "$work/pc-static" "$here/consumer/main.c" $(pc "$prefix/lib/pkgconfig" --cflags dcr) \
  -Wl,-Bstatic $(pc "$prefix/lib/pkgconfig" --static --libs dcr) -Wl,-Bdynamic
needs_libdcr "$work/pc-static" && fail "-Wl,-Bstatic \$(pkg-config --static --libs dcr) linked the shared library"
"$work/pc-static" >/dev/null
echo "pkg-config: -ldcr gives the shared library, -Wl,-Bstatic the archive"

# An absolute libdir: the .pc file names it, and the include directory below the install's prefix.
abs=/opt/dcr-test/lib/multiarch dest=$work/destdir
cmake -S "$src" -B "$work/build-abs" "${lib_only[@]}" -DCMAKE_INSTALL_PREFIX=/opt/dcr-test \
  -DCMAKE_INSTALL_LIBDIR=$abs >/dev/null
cmake --build "$work/build-abs" >/dev/null
for p in /opt/dcr-test /opt/dcr-elsewhere; do
  rm -rf "$dest"
  DESTDIR=$dest cmake --install "$work/build-abs" --prefix "$p" >/dev/null
  [ -f "$dest$p/include/dcr.h" ] || fail "absolute libdir: no $p/include/dcr.h"
  pcdir=$dest$abs/pkgconfig
  [ "$(pc "$pcdir" --variable=includedir dcr)" = "$p/include" ] ||
    fail "absolute libdir, prefix $p: dcr.pc says includedir=$(pc "$pcdir" --variable=includedir dcr)"
  [ "$(pc "$pcdir" --variable=libdir dcr)" = "$abs" ] ||
    fail "absolute libdir: dcr.pc says libdir=$(pc "$pcdir" --variable=libdir dcr)"
  # shellcheck disable=SC2046
  "$cc" -o "$work/pc-abs" "$here/consumer/main.c" $(PKG_CONFIG_SYSROOT_DIR=$dest pc "$pcdir" --cflags --libs dcr)
  LD_LIBRARY_PATH=$dest$abs "$work/pc-abs" >/dev/null
  echo "absolute libdir $abs, prefix $p: dcr.pc includedir=$p/include, a consumer builds from it"
done
