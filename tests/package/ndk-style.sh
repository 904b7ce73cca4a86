#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the NDK command of docs/android.md with the NDK's flags emulated on the host compiler
# (ndk-style.cmake in place of the NDK's toolchain file, which is not on this machine), then checks
# that only the library and the Android effect library were built and what they need.
# Usage: ndk-style.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd) work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
# The options are those of docs/android.md.
cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/ndk-style.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_EXAMPLES=OFF -DDCR_BUILD_BENCH=OFF -DDCR_BUILD_TOOLS=OFF \
  -DDCR_BUILD_CONFORMANCE=OFF >/dev/null
cmake --build "$work" -v >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
grep -q -- '-nostdinc++' "$work/build.log" || fail "the compile lines lack -nostdinc++"
grep -q -- '--no-undefined' "$work/build.log" || fail "the link line lacks --no-undefined"
built=$(cd "$work" && find . -path '*/CMakeFiles' -prune -o -type f \( -name '*.a' -o -name '*.so*' -o -perm -u+x \) -print |
  sed 's|^\./||' | sort | tr '\n' ' ')
[ "$built" = "android/libdcr_effect.so libdcr.so.1.0.0 " ] ||
  fail "built [$built], expected the library and the Android effect library alone"
needed=$(readelf -d "$work/libdcr.so" | awk '/\(NEEDED\)/ {print $5}' | tr '\n' ' ')
[ "$needed" = "[libc.so.6] " ] || fail "the library needs [$needed], expected libc alone"
echo "built: $built; needs: $needed; imports: $(nm -D --undefined-only "$work/libdcr.so" | awk '{print $NF}' | tr '\n' ' ')"
# The effect library: AELI alone, libc alone.
"$src/plugins/android/tests/check-module.sh" nm readelf "$work/android/libdcr_effect.so"
