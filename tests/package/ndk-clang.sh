#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library's sources, its ARM kernels included, with clang for ARMv7-A (Thumb-2, NEON,
# softfp: armeabi-v7a) and for AArch64 (arm64-v8a) as the NDK's compiler does (clang's integrated
# assembler, no C++ headers: -nostdinc++), links dcr-conformance against them and runs it under
# qemu; and compiles the Android effect library's sources (plugins/android) the same way, with the
# warnings its CMake build uses. What it cannot check: the NDK's own sysroot, bionic and a device.
# Usage: ndk-clang.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd) work=$2
rm -rf "$work"
run() {  # TRIPLE QEMU FLAGS...
  local triple=$1 qemu=$2
  shift 2
  "$src/conformance/build-direct" "$src" "$work/$triple" "clang --target=$triple" \
    "clang++ --target=$triple -nostdinc++" "-O2 -Wall -Wextra -Werror $*"
  grep -q '\.S$' "$work/$triple/sources" || { echo "FAIL: no ARM kernels were built for $triple" >&2; exit 1; }
  printf '%s: ' "$triple"
  "$qemu" -L "/usr/$triple" "$work/$triple/dcr-conformance" | tail -n 1
  mkdir -p "$work/$triple/effect"
  for f in "$src"/plugins/android/*.cpp; do
    clang++ --target="$triple" -nostdinc++ -std=c++17 -fno-exceptions -fno-rtti -fvisibility=hidden -O2 \
      -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion "$@" -isystem "/usr/$triple/include" \
      -I"$src/include" -I"$src/host" -c "$f" -o "$work/$triple/effect/$(basename "$f" .cpp).o"
  done
  echo "$triple: the effect library's sources compile"
}
run arm-linux-gnueabi qemu-arm -march=armv7-a -mthumb -mfpu=neon -mfloat-abi=softfp
run aarch64-linux-gnu qemu-aarch64
