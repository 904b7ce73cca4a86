#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the built dcr.lv2 bundle as hosts see it: lv2_validate (when sord_validate is there)
# accepts its metadata, lv2info reads both plugins without a complaint, and the module exports
# lv2_descriptor alone, needs nothing beside libc and libm and imports only memory, string and
# rounding routines.
# Usage: check-bundle.sh LV2_DIR NM READELF
set -euo pipefail
dir=$1 nm=$2 readelf=$3
bundle=$dir/dcr.lv2
fail() { echo "FAIL: $*" >&2; exit 1; }

if command -v lv2_validate >/dev/null && command -v sord_validate >/dev/null; then
  out=$(lv2_validate "$bundle/manifest.ttl" "$bundle/dcr.ttl" 2>&1) || fail "lv2_validate: $out"
  grep -q 'Found 0 errors' <<<"$out" || fail "lv2_validate: $out"
  echo "lv2_validate: $(grep -o 'Found.*)' <<<"$out")"
else
  echo "lv2_validate or sord_validate is missing: metadata validation skipped"
fi

command -v lv2info >/dev/null || fail "lv2info (lilv-utils) is not installed"
# The bundle alone, and beside the system's LV2 bundles (/usr/lib/lv2) as hosts usually see it.
for path in "$dir" "$dir:/usr/lib/lv2"; do
  for uri in urn:dcr:lv2:mono urn:dcr:lv2:stereo; do
    err=$(LV2_PATH=$path lv2info "$uri" 2>&1 >/dev/null) || fail "lv2info $uri failed: $err"
    [ -z "$err" ] || fail "lv2info $uri complained: $err"
    info=$(LV2_PATH=$path lv2info "$uri")
    grep -q 'Has latency: *no' <<<"$info" || fail "$uri: lv2info reports a latency"
    grep -q 'hardRTCapable' <<<"$info" || fail "$uri: not marked hard real-time capable"
    grep -q 'Symbol: *path' <<<"$info" || fail "$uri: no path control"
  done
done
if [ -f /usr/lib/lv2/core.lv2/manifest.ttl ]; then
  LV2_PATH=$dir:/usr/lib/lv2 lv2info urn:dcr:lv2:mono | grep -q 'Class: *Highpass' ||
    fail "lv2info does not see the plugins as highpass filters"
fi
# The stereo pairs as port groups, each channel designated, so hosts that map groups to streams
# (GStreamer) see one stereo input and one stereo output.
groups=$(LV2_PATH=$dir lv2info urn:dcr:lv2:stereo |
  awk '/Symbol:/{s=$2} /Group:/{g[s]=$2} /Designation:/{d[s]=$2}
       END{for (p in g) print p, g[p], d[p]}' | sort | tr '\n' ' ')
pg=http://lv2plug.in/ns/ext/port-groups
want="in_l urn:dcr:lv2:stereo#in $pg#left in_r urn:dcr:lv2:stereo#in $pg#right out_l urn:dcr:lv2:stereo#out $pg#left out_r urn:dcr:lv2:stereo#out $pg#right "
[ "$groups" = "$want" ] || fail "the stereo plugin's port groups: $groups"
echo "lv2info: both plugins read cleanly, the stereo pairs grouped"

exports=$("$nm" -D --defined-only "$bundle/dcr.so" | awk '{print $3}')
[ "$exports" = "lv2_descriptor" ] || fail "the module exports: $exports"
needed=$("$readelf" -d "$bundle/dcr.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case "$needed" in
  "libc.so.6 " | "libc.so.6 libm.so.6 ") ;;
  *) fail "the module needs: $needed" ;;
esac
# What it calls outside itself: memory, string comparison and rounding, nothing that locks,
# blocks or needs the C++ runtime.
allowed=" calloc free llround malloc memcpy memmove memset round strcmp __cxa_finalize __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __stack_chk_fail "
imports=$("$nm" -D --undefined-only "$bundle/dcr.so" | awk '{print $2}' | sed 's/@.*//')
for sym in $imports; do
  [[ "$allowed" == *" $sym "* ]] || fail "the module imports $sym"
done
echo "module: exports lv2_descriptor only, needs $needed, imports" $imports
