#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Which ARM kernels a build takes follows what the compiler generates, whatever CMake is told of the
# processor: a Yocto-style toolchain (CMAKE_SYSTEM_PROCESSOR=arm or arm64, the instruction set and
# FPU in the flags) builds, links and passes dcr-conformance under qemu with Thumb-2, with ARM code
# (-marm), on ARMv8 in AArch32, and without NEON (then on the portable kernels, and the library
# holds none of the ARMv7 ones); the configure summary names the kernels taken.
# Usage: arm-kernels.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd) work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# name | triple | qemu | processor | flags | kernels | a symbol only those kernels define
cases=(
  "thumb|arm-linux-gnueabihf|qemu-arm|arm|-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mthumb -mfloat-abi=hard|armv7|dcr_fo16_run_stereo"
  "arm-code|arm-linux-gnueabihf|qemu-arm|arm|-march=armv7-a -mfpu=neon -marm -mfloat-abi=hard|armv7|dcr_fo16_run_stereo"
  "softfp|arm-linux-gnueabi|qemu-arm|armv7l|-march=armv7-a -mfpu=neon -mthumb -mfloat-abi=softfp|armv7|dcr_fo16_run_stereo"
  "armv8-aarch32|arm-linux-gnueabihf|qemu-arm|arm|-march=armv8-a -mfpu=neon-fp-armv8 -mfloat-abi=hard|armv7|dcr_fo16_run_stereo"
  "no-neon|arm-linux-gnueabihf|qemu-arm|arm|-march=armv7-a -mfpu=vfpv3-d16 -mthumb -mfloat-abi=hard|portable|"
  "arm64|aarch64-linux-gnu|qemu-aarch64|arm64|-march=armv8-a|aarch64|dcr_a64_scan16"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name triple qemu processor flags kernels symbol <<<"$c"
  b=$work/$name
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$processor" \
    -DCMAKE_C_COMPILER="$triple-gcc" -DCMAKE_CXX_COMPILER="$triple-g++" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_TYPE=Release \
    -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_TOOLS=OFF -DDCR_BUILD_BENCH=OFF -DDCR_BUILD_EXAMPLES=OFF \
    -DDCR_BUILD_LV2=OFF -DDCR_BUILD_ALSA=OFF >"$b.log" 2>&1 || { cat "$b.log"; fail "$name: configure"; }
  grep -q "^  kernels: $kernels\$" "$b.log" || fail "$name: the summary does not say $kernels: $(grep 'kernels:' "$b.log")"
  cmake --build "$b" >>"$b.log" 2>&1 || { tail -20 "$b.log"; fail "$name: build"; }
  syms=$("$triple-nm" "$b/libdcr.so")
  for s in dcr_fo16_run_stereo dcr_a64_scan16; do
    if [ "$s" = "$symbol" ]; then
      grep -q " $s\$" <<<"$syms" || fail "$name: libdcr.so lacks $s"
    else
      grep -q " $s\$" <<<"$syms" && fail "$name: libdcr.so holds $s, which these flags do not call"
    fi
  done
  verdict=$("$qemu" -L "/usr/$triple" -E LD_LIBRARY_PATH="$b" "$b/conformance/dcr-conformance" | tail -n 1)
  echo "$name ($kernels): $verdict"
done
