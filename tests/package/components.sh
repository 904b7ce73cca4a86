#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build's components one at a time into fresh prefixes, as a distribution splits them
# into packages: Runtime holds what a system needs to run programs and hosts on the library (the
# shared library, the tools and their manual pages, the ALSA module with its configuration snippet,
# the LV2 bundle, the licence), Development what building against it needs (the header, the
# development link, the CMake package, the pkg-config file); together they are the whole install,
# and neither holds a file of the other.
# Usage: components.sh BUILD_DIR WORK_DIR   (the directories are read from the build's cache)
set -euo pipefail
build=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir=$(cached CMAKE_INSTALL_LIBDIR) alsa_plugins=$(cached DCR_ALSA_PLUGIN_DIR)
alsa_conf=$(cached DCR_ALSA_CONF_DIR) lv2=$(cached DCR_LV2_INSTALL_DIR)
for d in "$libdir" "$alsa_plugins" "$alsa_conf" "$lv2"; do
  case $d in /*) echo "$d is an absolute install directory: not installed by a test"; exit 77 ;; esac
done
rm -rf "$work"
mkdir -p "$work"
listing() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }
for c in Runtime Development all; do
  if [ $c = all ]; then
    cmake --install "$build" --prefix "$work/$c" >/dev/null
  else
    cmake --install "$build" --prefix "$work/$c" --component $c >/dev/null
  fi
  listing "$work/$c" >"$work/$c.list"
done

# has COMPONENT FILE...: each file is in the component's install
has() {
  local c=$1
  shift
  for f in "$@"; do
    grep -qxF "$f" "$work/$c.list" || fail "$c does not install $f: it holds $(tr '\n' ' ' <"$work/$c.list")"
  done
}
has Runtime "$libdir/libdcr.so.1" share/doc/dcr/LICENSE share/doc/dcr/NOTICE
has Development include/dcr.h "$libdir/libdcr.so" "$libdir/pkgconfig/dcr.pc" "$libdir/cmake/dcr/dcrConfig.cmake"
# (the plugins and tools this build has: those the whole install holds)
if grep -qxF "$alsa_plugins/libasound_module_pcm_dcr.so" "$work/all.list"; then
  has Runtime "$alsa_plugins/libasound_module_pcm_dcr.so" "$alsa_conf/50-dcr.conf"
else
  alsa_plugins=""
fi
if grep -qxF "$lv2/dcr.lv2/dcr.so" "$work/all.list"; then
  has Runtime "$lv2/dcr.lv2/dcr.so" "$lv2/dcr.lv2/manifest.ttl" "$lv2/dcr.lv2/dcr.ttl"
fi
for tool in dcr-filter dcr-response dcr-conformance; do
  if grep -qxF "bin/$tool" "$work/all.list"; then
    has Runtime "bin/$tool" "share/man/man1/$tool.1"
  fi
done

both=$(comm -12 "$work/Runtime.list" "$work/Development.list")
[ -z "$both" ] || fail "in both components: $both"
missing=$(comm -23 "$work/all.list" <(sort -u "$work/Runtime.list" "$work/Development.list"))
[ -z "$missing" ] || fail "installed by no component: $missing"
# The snippet names the module where the component's install put it.
if [ -n "$alsa_plugins" ]; then
  grep -qF "\"$work/Runtime/$alsa_plugins/libasound_module_pcm_dcr.so\"" "$work/Runtime/$alsa_conf/50-dcr.conf" ||
    fail "the Runtime snippet does not name its module: $(cat "$work/Runtime/$alsa_conf/50-dcr.conf")"
fi
echo "Runtime: $(wc -l <"$work/Runtime.list") files, Development: $(wc -l <"$work/Development.list") files, no file in both or in neither"
