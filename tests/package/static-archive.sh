#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds libdcr.a (BUILD_SHARED_LIBS=OFF) with each of the generators, toolchains and flag sets
# below, then, for each: counts its global names (archive-names.sh: the public ones plus names with
# the dcr prefix only), links dcr-conformance against it and runs it (every entry point, bit for
# bit), and links and runs a program that defines a dump_buf of its own. Prints a table.
#   make-j       Unix Makefiles, cmake --build -j 8
#   ninja        Ninja, the host compiler
#   clang-x86_64 clang through CMAKE_<LANG>_COMPILER_TARGET (--target) with lld and llvm-ar, as
#                the NDK's toolchain file sets it up, for x86_64-linux-gnu
#   clang-armv7  the same for arm-linux-gnueabihf (Thumb-2, NEON: the ARM kernels), run under qemu
#   gcc-lto      -O2 -g -flto=auto -ffat-lto-objects (distributions' flags), the consumers linked
#                with and without LTO
#   gcc-ipo      gcc with CMAKE_INTERPROCEDURAL_OPTIMIZATION=ON (slim LTO objects, gcc-ar)
#   clang-ipo    clang with CMAKE_INTERPROCEDURAL_OPTIMIZATION=ON (LLVM bitcode in the archive)
# Usage: static-archive.sh SOURCE_DIR WORK_DIR [CASE...]
set -euo pipefail
src=$(cd "$1" && pwd) work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(make-j ninja clang-x86_64 clang-armv7 gcc-lto gcc-ipo clang-ipo)
lib_only=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DDCR_BUILD_TESTS=OFF
  -DDCR_BUILD_EXAMPLES=OFF -DDCR_BUILD_BENCH=OFF -DDCR_BUILD_TOOLS=OFF -DDCR_BUILD_LV2=OFF
  -DDCR_BUILD_CONFORMANCE=OFF -DDCR_INSTALL=OFF)
lto="-O2 -g -flto=auto -ffat-lto-objects"
armv7="-march=armv7-a -mthumb -mfpu=neon -mfloat-abi=hard"
table=$work/table
failed=0

# one CASE: configure and build the archive, then check and link it.
one() {
  local name=$1 b=$work/$1 cc=cc nm=nm run="" cflags="-O2" lto_cflags="" config=()
  case $name in
    make-j) config=(-G "Unix Makefiles") ;;
    ninja) config=(-G Ninja) ;;
    clang-x86_64 | clang-armv7)
      local target=x86_64-linux-gnu processor=x86_64 flags=""
      if [ "$name" = clang-armv7 ]; then
        target=arm-linux-gnueabihf processor=armv7-a flags=$armv7 run="qemu-arm -L /usr/$target"
      fi
      config=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/static/clang-target.cmake"
        "-DDCR_CLANG_TARGET=$target" "-DDCR_CLANG_PROCESSOR=$processor" "-DDCR_CLANG_FLAGS=$flags")
      cc="clang --target=$target -fuse-ld=lld" cflags="-O2 $flags" nm=llvm-nm ;;
    gcc-lto)
      config=(-G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_C_FLAGS=$lto"
        "-DCMAKE_CXX_FLAGS=$lto" "-DCMAKE_EXE_LINKER_FLAGS=$lto")
      cc=gcc lto_cflags=$lto ;;
    gcc-ipo)
      config=(-G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
      cc=gcc cflags="-O2 -flto=auto" nm=gcc-nm ;;
    clang-ipo)
      config=(-G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
      cc="clang -fuse-ld=lld" cflags="-O2 -flto=thin" nm=llvm-nm ;;
    *) echo "unknown case $name" >&2; return 1 ;;
  esac
  local builds=no links=no names="-" log=$b.log
  {
    # shellcheck disable=SC2015
    cmake -S "$src" -B "$b" "${config[@]}" "${lib_only[@]}" >"$log" 2>&1 &&
      cmake --build "$b" -j 8 >>"$log" 2>&1 && [ -f "$b/libdcr.a" ] && builds=yes
  } || true
  if [ $builds = yes ]; then
    local counts
    if counts=$("$here/archive-names.sh" "$nm" "$b/libdcr.a" 2>>"$log"); then
      read -r total public prefixed <<<"$counts"
      names="$total ($public public + $prefixed dcr)"
    else
      names="FAIL (names outside the prefix)"
    fi
    links=yes
    local variants=("$cflags")
    [ -z "$lto_cflags" ] || variants+=("$lto_cflags")
    local v=0 flags
    for flags in "${variants[@]}"; do
      v=$((v + 1))
      # shellcheck disable=SC2086  # compilers and flags are words
      if ! { $cc -std=c99 $flags -I"$src/include" -o "$b/conformance$v" "$src/conformance/dcr_conformance.c" \
               "$src/conformance/streams.c" "$b/libdcr.a" &&
             $cc -std=c99 $flags -I"$src/include" -o "$b/own_dump_buf$v" "$here/static/own_dump_buf.c" "$b/libdcr.a" &&
             $run "$b/conformance$v" | tail -n 1 &&
             $run "$b/own_dump_buf$v"; } >>"$log" 2>&1; then
        links="no ($flags)"
      fi
    done
    readelf -d "$b/conformance1" 2>/dev/null | grep -q 'NEEDED.*libdcr' && links="no (needs libdcr.so)"
  fi
  printf '%-13s | %-6s | %-22s | %s\n' "$name" "$builds" "$links" "$names" >>"$table"
  if [ $builds != yes ] || [ "$links" != yes ] || [[ $names == FAIL* ]]; then
    echo "-- $name failed; its log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
}

printf '%-13s | %-6s | %-22s | %s\n' toolchain builds "links and runs" "global names" >"$table"
for c in "${cases[@]}"; do
  one "$c" || failed=1
done
cat "$table"
exit $failed
