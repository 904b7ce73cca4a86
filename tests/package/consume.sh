#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the built library (shared or static) into a fresh prefix, then builds and runs the
# consumer in consumer/ against it twice: through find_package(dcr CONFIG) and through pkg-config
# (--static for the archive). A consumer of the archive must not need libdcr.so at run time.
# Usage: consume.sh BUILD_DIR WORK_DIR C_COMPILER C_FLAGS [TOOLCHAIN_FILE] [EMULATOR...]
set -euo pipefail
build=$1 work=$2 cc=$3 cflags=$4 toolchain=${5:-} emulator=${6:-}
emulator=${emulator//;/ }  # a CMake list: the emulator and its arguments
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in LICENSE NOTICE; do
  [ -s "$prefix/share/doc/dcr/$f" ] || fail "the installed package has no share/doc/dcr/$f"
done
lib=$(find "$prefix" -name 'libdcr.so.1' -o -name 'libdcr.a' | head -n 1)
[ -n "$lib" ] || fail "no libdcr.so.1 or libdcr.a installed"
libdir=$(dirname "$lib")
static=
case $lib in *.a) static=--static ;; esac
# shellcheck disable=SC2086  # the emulator is a command with its arguments
run() { LD_LIBRARY_PATH=$libdir $emulator "$@"; }
if [ -n "$emulator" ]; then
  # qemu-user takes the library path from its own environment variable.
  run() { QEMU_SET_ENV=LD_LIBRARY_PATH=$libdir $emulator "$@"; }
fi
# With the archive, the program holds the library itself: no libdcr.so may be needed or found.
check_linkage() {
  local needed
  needed=$(LC_ALL=C readelf -d "$1" | awk '/\(NEEDED\)/ {print $5}' | tr '\n' ' ')
  if [ -n "$static" ]; then
    case $needed in *libdcr*) fail "$1 links the archive but needs [$needed]" ;; esac
    run() { $emulator "$@"; }
  else
    case $needed in *libdcr.so.1*) ;; *) fail "$1 does not need libdcr.so.1: [$needed]" ;; esac
  fi
}

echo "-- find_package(dcr CONFIG) ($lib)"
args=(-S "$here/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc")
# A cross toolchain re-roots package searches into its sysroot; point at the package directly.
[ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Ddcr_DIR="$libdir/cmake/dcr")
cmake "${args[@]}" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
check_linkage "$work/cmake-build/consumer"
(run "$work/cmake-build/consumer")

echo "-- pkg-config $static dcr"
pcflags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config $static --cflags --libs dcr)
# shellcheck disable=SC2086
"$cc" $cflags -o "$work/consumer-pc" "$here/consumer/main.c" $pcflags
check_linkage "$work/consumer-pc"
(run "$work/consumer-pc")
