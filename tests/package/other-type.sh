#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library alone as the other library type than the enclosing build (the archive for a
# shared build, and the reverse), checks what it defines, installs it and builds the consumer
# against it (consume.sh).
# Usage: other-type.sh SOURCE_DIR WORK_DIR BUILD_SHARED_LIBS C_COMPILER CXX_COMPILER NM
set -euo pipefail
src=$1 work=$2 shared=$3 cc=$4 cxx=$5 nm=$6
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_SHARED_LIBS="$shared" \
  -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_EXAMPLES=OFF -DDCR_BUILD_BENCH=OFF -DDCR_BUILD_TOOLS=OFF \
  -DDCR_BUILD_LV2=OFF -DDCR_BUILD_CONFORMANCE=OFF >/dev/null
cmake --build "$work/build" >/dev/null

if [ "$shared" = OFF ]; then
  archive=$work/build/libdcr.a
  [ -f "$archive" ] || fail "BUILD_SHARED_LIBS=OFF built no libdcr.a"
  [ -z "$(find "$work/build" -name 'libdcr.so*')" ] || fail "BUILD_SHARED_LIBS=OFF built a libdcr.so too"
  # The public names are global in the archive, and beside them only names with the dcr prefix.
  counts=$("$here/archive-names.sh" "$nm" "$archive")
  read -r total public prefixed <<<"$counts"
  undefined=$("$nm" -u "$archive" | awk 'NF == 2 {print $2}' | sort -u | tr '\n' ' ')
  echo "archive defines $total global names ($public public, $prefixed with the dcr prefix); needs: $undefined"
  # The conformance kit linked against the archive itself, as an integrator links it.
  "$cc" -std=c99 -O2 -I "$src/include" "$src/conformance/dcr_conformance.c" "$src/conformance/streams.c" \
    "$archive" -o "$work/dcr-conformance-static"
  "$work/dcr-conformance-static" | tail -n 1
else
  "$here/../abi/check-library.sh" "$nm" readelf "$work/build/libdcr.so"
fi
"$here/consume.sh" "$work/build" "$work/consume" "$cc" ""
