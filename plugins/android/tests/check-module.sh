#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks what libdcr_effect.so shows the platform's loader: the data symbol AELI and nothing else
# defined, libc as the only needed library (the library's core is inside), nothing imported but
# memory, string and allocation routines (allocation only at create and SET_CONFIG) and the
# loader's hooks; on AArch64 every LOAD segment aligned to 16 KB.
# Usage: check-module.sh NM READELF MODULE
set -euo pipefail
nm=$1 readelf=$2 lib=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

defined=$("$nm" -D --defined-only "$lib" | awk '$2 != "A" {sub(/@.*/, "", $3); print $2, $3}' | tr '\n' ' ' | sed 's/ $//')
case "$defined" in
  "D AELI" | "R AELI") ;;
  *) fail "defined symbols are [$defined], expected the data symbol AELI alone" ;;
esac
needed=$("$readelf" -d "$lib" | awk '/\(NEEDED\)/ {gsub(/[\[\]]/, "", $5); print $5}' | tr '\n' ' ' | sed 's/ $//')
[[ "$needed" =~ ^libc\.so(\.6)?$ ]] || fail "needed libraries are [$needed], expected libc alone"
allowed='^(calloc|free|memchr|memcmp|memcpy|memmove|memset|strcmp|strlen|__(memcpy|memmove|memset)_chk|__aeabi_mem(cpy|cpy4|cpy8|move|move4|move8|set|set4|set8|clr|clr4|clr8)|__stack_chk_fail|__stack_chk_guard|__cxa_finalize|__gmon_start__|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$'
imports=$("$nm" -D --undefined-only "$lib" | awk '{sub(/@.*/, "", $NF); print $NF}')
# 32-bit ARM has no division instruction in every core: the runner's bounds checks divide through
# libgcc's __udivsi3, whose division-by-zero handler (never reached: the divisors are constants
# of the stream, 2 to 16) calls raise.
if [ "$("$readelf" -h "$lib" | awk -F: '/Machine:/ {gsub(/^ +/, "", $2); print $2}')" = "ARM" ]; then
  allowed="${allowed%)\$}|raise)\$"
fi
bad=$(echo "$imports" | grep -Ev "$allowed" || true)
[ -z "$bad" ] || fail "imports beyond memory, string and allocation routines: $(echo $bad)"
machine=$(LC_ALL=C "$readelf" -h "$lib" | awk -F: '/Machine:/ {gsub(/^ +/, "", $2); print $2}')
if [ "$machine" = "AArch64" ]; then
  for a in $(LC_ALL=C "$readelf" -lW "$lib" | awk '$1 == "LOAD" {print $NF}'); do
    [ $((a)) -ge 16384 ] || fail "a LOAD segment is aligned to $a, less than 16 KB"
  done
fi
echo "exports: AELI; needs: $needed; imports: $(echo $imports)"
