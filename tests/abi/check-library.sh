#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks what the built library shows the dynamic linker: exactly the public names defined, libc as
# the only needed library, and nothing imported but memory copy/fill routines, the loader's own
# hooks and, in hardened builds, the stack protector's abort (so no call can allocate, lock or do
# I/O); on AArch64, every LOAD segment aligned to 16 KB.
# Usage: check-library.sh NM READELF LIBRARY
set -euo pipefail
nm=$1 readelf=$2 lib=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

expected="DCR_Close DCR_GetBufferSize DCR_Open DCR_Process DCR_Process_24 DCR_Process_24_High_Precision DCR_ReConfig DC_Removal_Gain_Step_Table DC_Removal_Hold_Sample_Count_Table DC_Removal_Ramp_Sample_Count_Table dump_buf"
# Defined symbols, without the version node itself (an absolute symbol named after the version).
defined=$("$nm" -D --defined-only "$lib" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$defined" = "$expected" ] || fail "exported symbols are [$defined], expected [$expected]"

# Tables are read-only data, functions are code.
"$nm" -D --defined-only "$lib" | awk '$3 ~ /^DC_Removal_/ && $2 != "R" {bad=1} END {exit bad}' ||
  fail "a tail table is not read-only"

needed=$("$readelf" -d "$lib" | awk '/\(NEEDED\)/ {gsub(/[\[\]]/, "", $5); print $5}' | tr '\n' ' ' | sed 's/ $//')
[ "$needed" = "libc.so.6" ] || fail "needed libraries are [$needed], expected [libc.so.6]"

soname=$("$readelf" -d "$lib" | awk '/\(SONAME\)/ {gsub(/[\[\]]/, "", $5); print $5}')
[ "$soname" = "libdcr.so.1" ] || fail "SONAME is [$soname], expected [libdcr.so.1]"

# Hardened builds (distributions' -fstack-protector-strong, -D_FORTIFY_SOURCE) add the stack
# protector's abort path and the checked forms of the same copies.
allowed='^(memcpy|memmove|memset|__(memcpy|memmove|memset)_chk|__aeabi_mem(cpy|cpy4|cpy8|move|move4|move8|set|set4|set8|clr|clr4|clr8)|__stack_chk_fail|__stack_chk_guard|__cxa_finalize|__gmon_start__|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$'
imports=$("$nm" -D --undefined-only "$lib" | awk '{sub(/@.*/, "", $NF); print $NF}')
bad=$(echo "$imports" | grep -Ev "$allowed" || true)
[ -z "$bad" ] || fail "imports beyond memory copy/fill and loader hooks: $(echo $bad)"
# 64-bit ARM: Android devices may run 16 KB pages, which need every LOAD segment aligned to 16 KB.
machine=$(LC_ALL=C "$readelf" -h "$lib" | awk -F: '/Machine:/ {gsub(/^ +/, "", $2); print $2}')
if [ "$machine" = "AArch64" ]; then
  aligns=$(LC_ALL=C "$readelf" -lW "$lib" | awk '$1 == "LOAD" {print $NF}' | tr '\n' ' ')
  [ -n "$aligns" ] || fail "no LOAD segments found"
  for a in $aligns; do
    [ $((a)) -ge 16384 ] || fail "a LOAD segment is aligned to $a, less than 16 KB (all: $aligns)"
  done
  echo "LOAD alignment: $aligns"
fi
echo "exports: $defined"
echo "needed: $needed; imports: $(echo $imports)"
