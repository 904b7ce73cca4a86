#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the built library into a fresh prefix, then builds and runs the consumer in
# consumer/ against it twice: through find_package(dcr CONFIG) and through pkg-config.
# Usage: consume.sh BUILD_DIR WORK_DIR C_COMPILER C_FLAGS [TOOLCHAIN_FILE] [EMULATOR...]
set -euo pipefail
build=$1 work=$2 cc=$3 cflags=$4 toolchain=${5:-} emulator=${6:-}
emulator=${emulator//;/ }  # a CMake list: the emulator and its arguments
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libdcr.so.1' | head -n 1)")
# shellcheck disable=SC2086  # the emulator is a command with its arguments
run() { LD_LIBRARY_PATH=$libdir $emulator "$@"; }
if [ -n "$emulator" ]; then
  # qemu-user takes the library path from its own environment variable.
  run() { QEMU_SET_ENV=LD_LIBRARY_PATH=$libdir $emulator "$@"; }
fi

echo "-- find_package(dcr CONFIG)"
args=(-S "$here/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc")
# A cross toolchain re-roots package searches into its sysroot; point at the package directly.
[ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Ddcr_DIR="$libdir/cmake/dcr")
cmake "${args[@]}" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
run "$work/cmake-build/consumer"

echo "-- pkg-config dcr"
pcflags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config --cflags --libs dcr)
# shellcheck disable=SC2086
"$cc" $cflags -o "$work/consumer-pc" "$here/consumer/main.c" $pcflags
run "$work/consumer-pc"
