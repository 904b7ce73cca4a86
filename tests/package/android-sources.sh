#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Android.bp builds libdcr from the same sources as CMake: its common list is the library's C++
# sources, its arm and arm64 lists the assembly under src/*/armv7 and src/*/aarch64, and the
# assembly CMake hands to an ARM build is the two together.
# Usage: android-sources.sh SOURCE_DIR CMAKE_SOURCES_FILE
set -eu
src=$1 listed=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Android.bp's srcs lists, by the block they sit in: common, arm, arm64.
awk '
  /^ *arm: *\{/ { block = "arm" } /^ *arm64: *\{/ { block = "arm64" }
  /"src\/[^"]*\.(cpp|S)"/ { match($0, /"src\/[^"]*\.(cpp|S)"/); print (block == "" ? "common" : block), substr($0, RSTART + 1, RLENGTH - 2) }
' "$src/Android.bp" >"$tmp/bp"
pick() { awk -v b="$1" '$1 == b { print $2 }' "$tmp/bp" | sort; }
# CMake's list: absolute or relative to the source tree, one a line.
sed "s#^$src/##" "$listed" | tr ';' '\n' | sed "s#^$src/##" | grep . | sort -u >"$tmp/cmake"
grep -v '\.S$' "$tmp/cmake" >"$tmp/cmake-cpp" || true
grep '\.S$' "$tmp/cmake" >"$tmp/cmake-asm" || true
(cd "$src" && find src -name '*.S' -path '*/armv7/*' | sort) >"$tmp/armv7"
(cd "$src" && find src -name '*.S' -path '*/aarch64/*' | sort) >"$tmp/aarch64"
(cd "$src" && find src -name '*.S' | sort) >"$tmp/all-asm"
fail=0
same() {  # WHAT EXPECTED ACTUAL
  if ! cmp -s "$2" "$3"; then
    echo "FAIL: $1" >&2
    diff "$2" "$3" >&2 || true
    fail=1
  fi
}
pick common >"$tmp/bp-common"; pick arm >"$tmp/bp-arm"; pick arm64 >"$tmp/bp-arm64"
same "Android.bp's common sources are not the library's C++ sources in CMake" "$tmp/cmake-cpp" "$tmp/bp-common"
same "Android.bp's arm sources are not the assembly under src/*/armv7" "$tmp/armv7" "$tmp/bp-arm"
same "Android.bp's arm64 sources are not the assembly under src/*/aarch64" "$tmp/aarch64" "$tmp/bp-arm64"
cat "$tmp/armv7" "$tmp/aarch64" | sort >"$tmp/family"
same "some assembly under src/ is in neither architecture's folder" "$tmp/all-asm" "$tmp/family"
if [ -s "$tmp/cmake-asm" ]; then
  same "CMake's assembly for this ARM build is not Android.bp's arm and arm64 lists" "$tmp/family" "$tmp/cmake-asm"
fi
[ "$fail" = 0 ] && echo "Android.bp lists the sources CMake builds"
exit "$fail"
